// The record of font items (kinds 10 and 14): the typeface's name, its
// height or point size, and its style bits.
#pragma once

#include <cstddef>

#include "display/items/item_parts.h"
#include "framework/cstring.h"
#include "platform/export.h"

namespace qmdl {

class CArchive;

struct QMDL_EXPORT uoDisplayFont_c {
    double height = -1.0;  // -1.0: the point size gives the height
    int pointSize = 0;
    double value1 = 0.0;
    double value2 = 0.0;
    int flags = 0;
    int charCount = 0;
    double value3 = 1.0;
    double value4 = 0.0;
    // Supplied by the reading context, not the archive; nothing reads it.
    int contextValue = 0;
    char16_t* name = nullptr;

    CString getName() const;
    // An empty stored name becomes the host's stand-in font name.
    void restore(CArchive& ar, int version);
    std::size_t partsSize() const;
    void copyFlat(uoDisplayFont_c& to, uoFlatTail& tail) const;
    void freeLooseParts();
};

}  // namespace qmdl
