// The record of group items (kind 29): the group's type and its entries,
// each a value with lists of ints, points and strings. The entries stay on
// the heap in flat copies; a copy gets entries of its own.
#pragma once

#include <vector>

#include "foundation/geometry/vector.h"
#include "framework/cstring.h"
#include "platform/export.h"

namespace qmdl {

class CArchive;
class uoFlatTail;

struct QMDL_EXPORT uoDisplayGroupEntry_c {
    int entryValue = 0;
    std::vector<int> values;
    std::vector<mgPoint_c> points;
    std::vector<CString> strings;
};

using uoDisplayGroupEntryList_c = std::vector<uoDisplayGroupEntry_c>;

struct QMDL_EXPORT uoDisplayGroup_c {
    int groupType = 199;
    int value1 = 0;
    uoDisplayGroupEntryList_c* entries = nullptr;  // owned, or null for none

    void restore(CArchive& ar, int version);
    void copyFlat(uoDisplayGroup_c& to, uoFlatTail& tail) const;
    void destroyData();
};

}  // namespace qmdl
