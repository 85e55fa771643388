// The records of the display-item kinds that say how the next lines are
// drawn: line attributes (kind 9) and user pens (kind 12).
#pragma once

#include <cstddef>

#include "display/items/item_parts.h"
#include "display/styles/line_width.h"
#include "framework/cstring.h"
#include "platform/export.h"
#include "platform/types.h"

namespace qmdl {

class CArchive;
class moLineViz_c;

// Kind 9.
struct QMDL_EXPORT uoDisplayLineAttributes_c {
    int value1 = 0;
    int value2 = -1;
    DWORD word1 = 0;
    DWORD word2 = 0;
    utLineWidth_c width{qmLineWeight1};
    DWORD word3 = 0;
    DWORD word4 = 0;
    int value3 = 0;
    void restore(CArchive& ar, int version);
};

// Kind 12. A loose pen frees its name; a flat copy holds it behind the
// record.
// The pen's fields: the pen owns its name and so is not copied, but its flat
// copy takes these whole.
struct uoDisplayUserPenFields {
    DWORD style = 0;
    utLineWidth_c width{0.0f};
    int charCount = 0;
    int value1 = -1;
    int value2 = 0;
    char16_t* name = nullptr;
};

struct QMDL_EXPORT uoDisplayUserPen_c : uoDisplayUserPenFields {
    uoDisplayUserPen_c() = default;
    // A pen from a line visual: its style, width, flag (into value2) and
    // name, "CONTINUOUS" for an empty one; value1 from the argument.
    uoDisplayUserPen_c(const moLineViz_c* lineViz, int value);
    ~uoDisplayUserPen_c();
    uoDisplayUserPen_c(const uoDisplayUserPen_c&) = delete;
    uoDisplayUserPen_c& operator=(const uoDisplayUserPen_c&) = delete;

    CString getName() const;
    void restore(CArchive& ar, int version);
    std::size_t partsSize() const;
    void copyFlat(uoDisplayUserPen_c& to, uoFlatTail& tail) const;
};

}  // namespace qmdl
