// The pen that a line annotation hands out: a line style and a name, read in
// place from a user-pen item (kind 12).
#pragma once

#include "api/api_string.h"
#include "platform/export.h"

namespace qmdl {

class uoDisplayItem_c;
struct uoDisplayUserPen_c;

// Every operation answers 1 when the pen has a record (the value is written)
// and 0, writing nothing, when it has none or the out-parameter is null.
class QMDL_EXPORT QMXIDLPen {
public:
    virtual ~QMXIDLPen() = default;
    virtual int GetStyle(int* style) = 0;
    virtual int GetName(QMXDLAPIString& name) = 0;
};

class QMDL_EXPORT QMXDLPen final : public QMXIDLPen {
public:
    // Keeps the item and its record only for a pen item; any other item (or
    // none) gives a pen without a record. Nothing is owned.
    explicit QMXDLPen(const uoDisplayItem_c* item);

    int GetStyle(int* style) override;
    int GetName(QMXDLAPIString& name) override;

    const uoDisplayItem_c* getItem() const { return m_item; }

private:
    const uoDisplayItem_c* m_item = nullptr;
    const uoDisplayUserPen_c* m_record = nullptr;
};

}  // namespace qmdl
