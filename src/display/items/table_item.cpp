/*
 * Reads, copies and frees the table record, whose two parts live differently. The name moves into
 * a flat record's block, while the cell array is duplicated on the heap. So partsSize counts only
 * the name, destroyData frees only the cells, for loose and flat records alike, and freeLooseParts
 * is left with the name of a loose record.
 */
#include "display/items/table_item.h"

#include <vector>

#include "display/items/item_reading.h"
#include "framework/archive.h"
#include "foundation/dynamic_array.h"

namespace qmdl {

// Version gates, in the order the record reads them.
constexpr int kTableValuesFrom = 4275;
constexpr int kTableCellsFrom = 4374;
constexpr int kTableValue3From = 7255;

CString uoDisplayGTableItem_c::getTableName() const { return uoTextOf(name, charCount); }

int uoDisplayGTableItem_c::getCellCount() const { return cellValues ? amDynamicArrayCount(cellValues) : 0; }

void uoDisplayGTableItem_c::restore(CArchive& ar, int version) {
    if (version >= kTableValuesFrom) ar >> value2 >> value1;
    if (version >= kTableCellsFrom) {
        int noCells;
        ar >> noCells;
        // Zero announces a count and the cell values; after any other number the name follows
        // directly.
        if (noCells == 0) {
            const std::size_t n = uoReadCount(ar);
            // The values arrive first; the array is made for what came.
            std::vector<DWORD> values;
            ar.ReadArray(values, n);
            destroyData();
            if (n) {
                // The cast loses nothing, since uoReadCount returns a value that came from a
                // non-negative int.
                void* cells = suDynArrayAllocSpecial(static_cast<UINT>(n), 16, 1, sizeof(DWORD));
                if (!cells) AfxThrowMemoryException();
                std::memcpy(cells, values.data(), n * sizeof(DWORD));
                cellValues = static_cast<DWORD*>(cells);
            }
        }
    }
    name = uoReadText(ar, charCount);
    if (version >= kTableValue3From) ar >> value3;
}

std::size_t uoDisplayGTableItem_c::partsSize() const {
    return uoTextPartsSize(charCount);
}

void uoDisplayGTableItem_c::copyFlat(uoDisplayGTableItem_c& to, uoFlatTail& tail) const {
    to.name = tail.place(name, uoPartCount(charCount));
    // The whole copy brought the source's pointer along. Were it still there when the duplication
    // fails, destroyData on the copy would free the source's array.
    to.cellValues = nullptr;
    if (cellValues) {
        to.cellValues = static_cast<DWORD*>(amDynamicArrayCopy(cellValues, 1));
        if (!to.cellValues) AfxThrowMemoryException();
    }
}

void uoDisplayGTableItem_c::destroyData() {
    amDynamicArrayFree(cellValues);
    cellValues = nullptr;
}

void uoDisplayGTableItem_c::freeLooseParts() { uoFreeParts(name); }

}  // namespace qmdl
