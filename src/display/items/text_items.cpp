/*
 * Reads, flattens and frees the text-carrying records. Each restore follows the archive's field
 * order, with version gates deciding which fields are present, and reads a text before anything
 * sized by its charCount. For a flat copy, partsSize and copyFlat must list the same parts in the
 * same order, because the space is reserved from the first and filled by the second. Parts that
 * stay on the heap are duplicated by copyFlat and freed by destroyData; freeLooseParts frees only
 * what a flat copy keeps in its block.
 */
#include "display/items/text_items.h"

#include "display/items/item_reading.h"
#include "framework/archive.h"

namespace qmdl {

// Version gates, in the order the records read them.
constexpr int kTextBlockValues456From = 1835;   // kinds 7, 15
constexpr int kTextBlockCharValuesFrom = 2564;  // kinds 7, 15
constexpr int kSketchTextValue1From = 1326;     // kind 8
constexpr int kTextTransformFrom = 2933;        // kind 18
constexpr int kTextCharValuesLeadFrom = 2796;   // kind 18: an ignored int before the values
constexpr int kTextIgnoredIntFrom = 5192;       // kind 18
constexpr int kTextIgnoredIntBelow = 5194;      // kind 18
constexpr int kTextValue4From = 7173;           // kind 18
constexpr int kSymbolTransformFrom = 3006;      // kind 19

namespace {

// Character values: charCount entries of which the first charCount - 1 are
// copied and the last is zero.
DWORD* copyCharValues(const DWORD* values, int charCount) {
    // For charCount 6 this allocates 6 entries and copies 5; the sixth stays zero from the
    // allocation, whatever the source holds there.
    if (!values) return nullptr;
    const std::size_t entries = uoPartCount(charCount);
    DWORD* copy = uoAllocParts<DWORD>(entries);
    if (entries > 1) std::memcpy(copy, values, (entries - 1) * sizeof(DWORD));
    return copy;
}

mgXform_c* copyXform(const mgXform_c* transform) { return transform ? new mgXform_c(*transform) : nullptr; }

void freeXform(mgXform_c*& transform) {
    delete transform;
    transform = nullptr;
}

// The number of characters without the terminator. The test keeps a zero or negative count from
// wrapping to a huge size.
std::size_t charsBefore(int charCount) { return charCount > 0 ? static_cast<std::size_t>(charCount) - 1 : 0; }

}  // namespace

// Text blocks (kinds 7, 15).

CString uoDisplayTextBlock_c::getText() const { return uoTextOf(text, charCount); }

void uoDisplayTextBlock_c::restore(CArchive& ar, int version) {
    position.restore(ar);
    ar >> value1 >> value2 >> word1 >> value3;
    // Must come before the slots and the character values, since it sets the charCount that sizes
    // both.
    text = uoReadText(ar, charCount);
    // Nothing in the archive fills the slots; zeros rather than whatever
    // the heap held.
    charSlots = uoAllocParts<DWORD>(charsBefore(charCount));
    if (version >= kTextBlockValues456From) ar >> value4 >> value5 >> value6;
    if (version >= kTextBlockCharValuesFrom) {
        short hasValues;
        ar >> hasValues;
        // For the text "ABC", charCount is 4: three values are read into four entries, and the
        // last stays zero.
        if (hasValues != 0) charValues = uoReadWords(ar, charsBefore(charCount), uoPartCount(charCount));
    }
}

std::size_t uoDisplayTextBlock_c::partsSize() const {
    // The slots need 4-byte alignment, so padding may follow the text. For charCount 3 the text
    // takes 6 bytes, the two slots start at offset 8 and end at 16. copyFlat has to place the text
    // first and the slots second to match.
    return uoFlatSize().add<char16_t>(uoPartCount(charCount)).add<DWORD>(charsBefore(charCount)).bytes();
}

void uoDisplayTextBlock_c::copyFlat(uoDisplayTextBlock_c& to, uoFlatTail& tail) const {
    // The values behind the stored ones start over at their defaults.
    const uoDisplayTextBlock_c defaults;
    to.value7 = defaults.value7;
    to.value8 = defaults.value8;
    to.value9 = defaults.value9;
    to.value10 = defaults.value10;
    to.value11 = defaults.value11;
    to.value12 = defaults.value12;
    to.text = tail.place(text, uoPartCount(charCount));
    to.charSlots = tail.place(charSlots, charsBefore(charCount));
    // Drops the source's pointer before the allocation in the next line; if that throws,
    // destroyData runs on the copy and must not free the source's values.
    to.charValues = nullptr;
    to.charValues = copyCharValues(charValues, charCount);
}

void uoDisplayTextBlock_c::destroyData() { uoFreeParts(charValues); }

void uoDisplayTextBlock_c::freeLooseParts() {
    uoFreeParts(charSlots);
    uoFreeParts(text);
}

// Sketch texts (kind 8).

CString uoDisplaySketchText_c::getText() const { return uoTextOf(text, charCount); }

void uoDisplaySketchText_c::restore(CArchive& ar, int version) {
    position.restore(ar);
    transform.restore(ar);
    // Archives before version 1326 leave value1 at its default of 1.0.
    if (version >= kSketchTextValue1From) ar >> value1;
    text = uoReadText(ar, charCount);
}

std::size_t uoDisplaySketchText_c::partsSize() const {
    return uoTextPartsSize(charCount);
}

void uoDisplaySketchText_c::copyFlat(uoDisplaySketchText_c& to, uoFlatTail& tail) const {
    // The position and the transform already came with the whole copy of the record, so only the
    // text needs a new place.
    to.text = tail.place(text, uoPartCount(charCount));
}

void uoDisplaySketchText_c::freeLooseParts() { uoFreeParts(text); }

// Strings (kind 11).

CString uoDisplayString_c::getText() const { return uoTextOf(text, charCount); }

// The text is all that the archive holds for this kind, in every version.
void uoDisplayString_c::restore(CArchive& ar, int) { text = uoReadText(ar, charCount); }

std::size_t uoDisplayString_c::partsSize() const {
    return uoTextPartsSize(charCount);
}

void uoDisplayString_c::copyFlat(uoDisplayString_c& to, uoFlatTail& tail) const {
    to.text = tail.place(text, uoPartCount(charCount));
}

void uoDisplayString_c::freeLooseParts() { uoFreeParts(text); }

// Texts (kind 18).

CString uoDisplayText_c::getText() const { return uoTextOf(text, charCount); }

void uoDisplayText_c::restore(CArchive& ar, int version) {
    flags = 0;
    position.restore(ar);
    if (version >= kTextTransformFrom) {
        int hasTransform;
        ar >> hasTransform;
        if (hasTransform != 0) {
            flags |= kHasTransform;
            // The record holds the transform before its fields are read, so destroyData can free
            // it if the reading fails.
            transform = new mgXform_c;
            transform->restore(ar);
        }
    }
    ar >> value1;
    int bit0;
    ar >> bit0;
    // Changes only the lowest bit, so the transform bit set above survives: with a transform,
    // flags ends as 0x5 for a non-zero bit0 and 0x4 for zero.
    flags = bit0 != 0 ? flags | kFlagBit0 : flags & ~kFlagBit0;
    text = uoReadText(ar, charCount);
    short hasValues;
    ar >> hasValues;
    if (hasValues != 0) {
        if (version >= kTextCharValuesLeadFrom) {
            int ignored;
            // The number is dropped, but it has to be consumed or each character value would be
            // read one int too early.
            ar >> ignored;
        }
        const std::size_t length = charsBefore(charCount);
        // An empty text has length 0 and still gets one zero entry, so the array keeps charCount
        // entries.
        charValues = uoReadWords(ar, length, length + 1);
    }
    // Only versions 5192 and 5193 carry this int; it is read to keep the following field in step.
    if (version >= kTextIgnoredIntFrom && version < kTextIgnoredIntBelow) {
        int ignored;
        ar >> ignored;
    }
    value4 = -1.0f;
    if (version >= kTextValue4From) ar >> value4;
}

std::size_t uoDisplayText_c::partsSize() const {
    return uoTextPartsSize(charCount);
}

void uoDisplayText_c::copyFlat(uoDisplayText_c& to, uoFlatTail& tail) const {
    to.text = tail.place(text, uoPartCount(charCount));
    // Both pointers still refer to the source's parts. They are cleared together before the first
    // allocation, because a failure in copyXform would otherwise let destroyData free the source's
    // character values.
    to.transform = nullptr;
    to.charValues = nullptr;
    to.transform = copyXform(transform);
    to.charValues = copyCharValues(charValues, charCount);
}

void uoDisplayText_c::destroyData() {
    uoFreeParts(charValues);
    freeXform(transform);
    // Keeps flags in step with the null transform. A second run finds null pointers and changes
    // nothing.
    flags &= ~kHasTransform;
}

void uoDisplayText_c::freeLooseParts() { uoFreeParts(text); }

// Symbols (kind 19).

CString uoDisplaySymbol_c::getText1() const { return uoTextOf(text1, charCount1); }
CString uoDisplaySymbol_c::getText2() const { return uoTextOf(text2, charCount2); }

void uoDisplaySymbol_c::restore(CArchive& ar, int version) {
    position.restore(ar);
    if (version >= kSymbolTransformFrom) {
        int present;
        ar >> present;
        if (present != 0) {
            hasTransform = 1;
            transform = new mgXform_c;
            transform->restore(ar);
        }
    }
    ar >> value1 >> value2;
    // Each text is stored in the record as soon as it is read, so if the second read fails,
    // destroyData still frees the first.
    text1 = uoReadText(ar, charCount1);
    text2 = uoReadText(ar, charCount2);
}

void uoDisplaySymbol_c::copyFlat(uoDisplaySymbol_c& to, uoFlatTail&) const {
    // Nothing goes into the tail, and the record has no partsSize. With all three pointers cleared
    // first, a failure while copying text2 leaves only the copy's own text1 to be freed.
    to.text1 = nullptr;
    to.text2 = nullptr;
    to.transform = nullptr;
    to.text1 = uoCopyParts(text1, uoPartCount(charCount1));
    to.text2 = uoCopyParts(text2, uoPartCount(charCount2));
    to.transform = copyXform(transform);
}

// Frees all the parts for loose and flat symbols alike, which is why this record needs no
// freeLooseParts.
void uoDisplaySymbol_c::destroyData() {
    uoFreeParts(text1);
    uoFreeParts(text2);
    freeXform(transform);
    hasTransform = 0;
}

}  // namespace qmdl
