// The pen that an annotation hands out with its lines: a line style and a
// name, read in place from a pen item (kind 12).
#pragma once

#include "api/api_string.h"
#include "platform/export.h"

namespace qmdl {

class uoDisplayItem_c;
struct uoDisplayUserPen_c;

// Every slot answers 1 when the pen has a record, else 0 and writes nothing.
class QMDL_EXPORT QMXIDLPen {
public:
    virtual ~QMXIDLPen() = default;
    virtual int GetStyle(int* style) = 0;
    virtual int GetName(QMXDLAPIString& name) = 0;
};

class QMDL_EXPORT QMXDLPen final : public QMXIDLPen {
public:
    // Keeps the item and its record only for a pen item.
    explicit QMXDLPen(const uoDisplayItem_c* item);

    int GetStyle(int* style) override;
    int GetName(QMXDLAPIString& name) override;

private:
    const uoDisplayItem_c* m_item = nullptr;
    const uoDisplayUserPen_c* m_record = nullptr;
};

}  // namespace qmdl
