// The font that an annotation hands out with its text: the typeface's name,
// its height and its style bits, read in place from a font item (kind 10).
#pragma once

#include "api/api_string.h"
#include "platform/export.h"

namespace qmdl {

struct uoDisplayFont_c;
class uoDisplayItem_c;

// Every slot with an out-parameter answers 1 when the font has a record,
// else 0 and writes nothing.
class QMDL_EXPORT QMXIDLFont {
public:
    virtual ~QMXIDLFont() = default;
    virtual int GetName(QMXDLAPIString& name) = 0;
    // The stored height, or for a height of -1 the point size in metres.
    virtual int GetHeight(double* height) = 0;
    virtual int GetFlagBit3(int* value) = 0;
    virtual int GetFlagBit0(int* value) = 0;
    virtual int GetFlagBit1(int* value) = 0;
    virtual int GetFlagBit2(int* value) = 0;
    virtual int GetFlagBit4(int* value) = 0;
    virtual int GetFlagBit5(int* value) = 0;
    virtual int GetFlagBit6(int* value) = 0;
    // 1 when bit 8 of the flags is clear.
    virtual int IsFlagBit8Clear(int* value) = 0;
};

class QMDL_EXPORT QMXDLFont final : public QMXIDLFont {
public:
    // Keeps the item and its record only for a font item; for anything
    // else (null included) the font has no record.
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

private:
    int flagBit(int bit, int* value) const;

    const uoDisplayItem_c* m_item = nullptr;
    const uoDisplayFont_c* m_record = nullptr;
};

}  // namespace qmdl
