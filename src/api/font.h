// The font that a text annotation hands out: the typeface's name, its height
// and its style bits, read in place from a font item (kind 10).
#pragma once

#include "api/api_string.h"
#include "platform/export.h"

namespace qmdl {

class uoDisplayItem_c;
struct uoDisplayFont_c;

// Every operation answers 1 when the font has a record (the value is
// written) and 0, writing nothing, when it has none or the out-parameter is
// null.
class QMDL_EXPORT QMXIDLFont {
public:
    virtual ~QMXIDLFont() = default;
    virtual int GetName(QMXDLAPIString& name) = 0;
    // In metres: the stored height, or the point size's when the height is
    // given by it (-1.0).
    virtual int GetHeight(double* height) = 0;
    virtual int GetFlagBit3(int* value) = 0;
    virtual int GetFlagBit0(int* value) = 0;
    virtual int GetFlagBit1(int* value) = 0;
    virtual int GetFlagBit2(int* value) = 0;
    virtual int GetFlagBit4(int* value) = 0;
    virtual int GetFlagBit5(int* value) = 0;
    virtual int GetFlagBit6(int* value) = 0;
    // 1 when bit 8 is clear, else 0.
    virtual int IsFlagBit8Clear(int* value) = 0;
};

class QMDL_EXPORT QMXDLFont final : public QMXIDLFont {
public:
    // Keeps the item and its record only for a font item; any other item
    // (or none) gives a font without a record. Nothing is owned.
    explicit QMXDLFont(const uoDisplayItem_c* item);

    int GetName(QMXDLAPIString& name) override;
    int GetHeight(double* height) override;
    int GetFlagBit3(int* value) override { return flagBit(3, value); }
    int GetFlagBit0(int* value) override { return flagBit(0, value); }
    int GetFlagBit1(int* value) override { return flagBit(1, value); }
    int GetFlagBit2(int* value) override { return flagBit(2, value); }
    int GetFlagBit4(int* value) override { return flagBit(4, value); }
    int GetFlagBit5(int* value) override { return flagBit(5, value); }
    int GetFlagBit6(int* value) override { return flagBit(6, value); }
    int IsFlagBit8Clear(int* value) override;

    const uoDisplayItem_c* getItem() const { return m_item; }

private:
    int flagBit(int bit, int* value) const;

    const uoDisplayItem_c* m_item = nullptr;
    const uoDisplayFont_c* m_record = nullptr;
};

}  // namespace qmdl
