/*
 * Fills the line attribute and pen records from the archive or, for a pen, from a line visual.
 * Fields newer than the archive's version are set to zero or keep what the record held, so restore
 * expects a fresh record. A pen owns its name, which a flat copy holds in its own block instead.
 */
#include "display/items/line_attribute_items.h"

#include "display/items/item_reading.h"
#include "display/styles/line_viz.h"
#include "framework/archive.h"

namespace qmdl {

// Version gates, in the order the records read them.
constexpr int kLineAttributesWord4From = 3238;   // kind 9
constexpr int kLineAttributesValue3From = 6234;  // kind 9
constexpr int kPenValue1From = 3160;             // kind 12
constexpr int kPenValue2From = 3238;             // kind 12

void uoDisplayLineAttributes_c::restore(CArchive& ar, int version) {
    ar >> value1 >> value2 >> word1 >> word2;
    width.Serialize(ar, utLineWidth_c::RestoreInt);
    ar >> word3;
    word4 = 0;
    if (version >= kLineAttributesWord4From) ar >> word4;
    // Version 5000, for example, reads word4 but leaves value3 at its default of 0.
    if (version >= kLineAttributesValue3From) ar >> value3;
}

uoDisplayUserPen_c::uoDisplayUserPen_c(const moLineViz_c* lineViz, int value) {
    value1 = value;
    CString penName;
    if (lineViz) {
        style = static_cast<DWORD>(lineViz->getStyle());
        width = lineViz->getWidth();
        value2 = lineViz->getFlag();
        penName = lineViz->getName();
    }
    // Covers a null visual as well as an unnamed one; charCount then becomes 11.
    if (penName.IsEmpty()) penName = CString(u"CONTINUOUS");
    name = uoNewText(penName, charCount);
}

// Loose pens only: the name of a flat copy is no allocation of its own and must not reach
// delete[].
uoDisplayUserPen_c::~uoDisplayUserPen_c() { uoFreeParts(name); }

CString uoDisplayUserPen_c::getName() const { return uoTextOf(name, charCount); }

void uoDisplayUserPen_c::restore(CArchive& ar, int version) {
    ar >> style;
    width.Serialize(ar, utLineWidth_c::RestoreInt);
    if (version >= kPenValue1From) ar >> value1;
    value2 = 0;
    if (version >= kPenValue2From) ar >> value2;
    // Leaves name null while the text is read, so a failure there cannot make the destructor free
    // the old block twice.
    uoFreeParts(name);
    name = uoReadText(ar, charCount);
}

std::size_t uoDisplayUserPen_c::partsSize() const { return uoTextPartsSize(charCount); }

void uoDisplayUserPen_c::copyFlat(uoDisplayUserPen_c& to, uoFlatTail& tail) const {
    // This also copies the source's name pointer, which the next line must replace.
    static_cast<uoDisplayUserPenFields&>(to) = *this;
    to.name = tail.place(name, uoPartCount(charCount));
}

}  // namespace qmdl
