// The record of table items (kind 23): the table's name, its kind and its
// cell values.
#pragma once

#include <cstddef>

#include "display/items/item_parts.h"
#include "framework/cstring.h"
#include "platform/export.h"
#include "platform/types.h"

namespace qmdl {

class CArchive;

struct QMDL_EXPORT uoDisplayGTableItem_c {
    // The cell values: a C dynamic array of 32-bit values, owned; null when
    // the table has none. It stays on the heap in flat copies.
    DWORD* cellValues = nullptr;
    int value1 = 1;
    int value2 = 0;
    int value3 = -1;
    int charCount = 0;
    char16_t* name = nullptr;

    CString getTableName() const;
    int getCellCount() const;

    void restore(CArchive& ar, int version);
    std::size_t partsSize() const;
    void copyFlat(uoDisplayGTableItem_c& to, uoFlatTail& tail) const;
    void destroyData();
    void freeLooseParts();
};

}  // namespace qmdl
