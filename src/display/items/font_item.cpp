/*
 * Reads a font record and carries its name along: on the heap in a loose record, in the tail of a
 * flat copy.
 */
#include "display/items/font_item.h"

#include "display/items/item_font_name.h"
#include "display/items/item_reading.h"
#include "framework/archive.h"

namespace qmdl {

// Version gates, in the order the record reads them.
constexpr int kFontValue3From = 1327;
constexpr int kFontValue4From = 2016;

CString uoDisplayFont_c::getName() const { return uoTextOf(name, charCount); }

void uoDisplayFont_c::restore(CArchive& ar, int version) {
    ar >> height >> pointSize >> value1 >> value2 >> flags;
    CString stored;
    ar >> stored;
    if (stored.IsEmpty()) stored = uoGetStandInFontName();
    name = uoNewText(stored, charCount);
    // Version 1500 reads value3 but leaves value4 at its default 0.0.
    if (version >= kFontValue3From) ar >> value3;
    if (version >= kFontValue4From) ar >> value4;
}

std::size_t uoDisplayFont_c::partsSize() const { return uoTextPartsSize(charCount); }

void uoDisplayFont_c::copyFlat(uoDisplayFont_c& to, uoFlatTail& tail) const {
    // Has to place the same count that partsSize reports, since the tail is sized from it.
    to.name = tail.place(name, uoPartCount(charCount));
}

void uoDisplayFont_c::freeLooseParts() { uoFreeParts(name); }

}  // namespace qmdl
