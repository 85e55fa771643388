// The record of file-properties items (kinds 24 and 32).
#pragma once

#include <vector>

#include "foundation/geometry/vector.h"
#include "platform/export.h"

namespace qmdl {

class CArchive;
class uoDisplayItem_c;

struct QMDL_EXPORT uoDisplayFileProperties_c {
    mgPoint_c position;
    int value1 = -1;
    int value2 = 0;
    int value3 = 0;
    // Items that code attaches (the archive never fills it): the list is
    // owned, the items are not; freeing the record releases their heap
    // parts (destroyData) and deletes the list. A flat copy leaves it null.
    std::vector<uoDisplayItem_c*>* childItems = nullptr;

    void restore(CArchive& ar, int version);
    void copyFlat(uoDisplayFileProperties_c& to, class uoFlatTail& tail) const;
    void freeLooseParts();
};

}  // namespace qmdl
