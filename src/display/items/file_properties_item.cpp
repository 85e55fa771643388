/*
 * Reads a file-properties record, gives flat copies no child list, and releases that list with the
 * loose record.
 */
#include "display/items/file_properties_item.h"

#include "display/items/display_item.h"
#include "display/items/item_parts.h"
#include "framework/archive.h"

namespace qmdl {

void uoDisplayFileProperties_c::restore(CArchive& ar, int) {
    // The int comes before the point.
    ar >> value1;
    position.restore(ar);
    ar >> value2 >> value3;
}

void uoDisplayFileProperties_c::copyFlat(uoDisplayFileProperties_c& to, uoFlatTail&) const {
    to.childItems = nullptr;
}

void uoDisplayFileProperties_c::freeLooseParts() {
    if (!childItems) return;
    // The list does not own its items: they give up their heap parts but are not deleted.
    for (uoDisplayItem_c* item : *childItems)
        if (item) item->destroyData();
    delete childItems;
    childItems = nullptr;
}

}  // namespace qmdl
