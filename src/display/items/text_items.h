// The records of the display-item kinds that carry text: the text blocks of
// kinds 7 and 15, sketch texts (8), strings (11), texts (18) and symbols
// (19). A record's text holds charCount UTF-16 characters, the terminating
// zero included. Texts sit behind the fixed fields in a flat copy, except a
// symbol's, which stay on the heap; character values and transforms stay on
// the heap in flat copies too.
#pragma once

#include <cstddef>

#include "display/items/item_parts.h"
#include "foundation/geometry/vector.h"
#include "foundation/geometry/xform.h"
#include "framework/cstring.h"
#include "platform/export.h"
#include "platform/types.h"

namespace qmdl {

class CArchive;

// Kinds 7 and 15.
struct QMDL_EXPORT uoDisplayTextBlock_c {
    mgPoint_c position;
    double value1 = 0.0;
    double value2 = 0.0;
    DWORD word1 = 0;
    int value3 = 0;
    int charCount = 0;
    int value4 = 0;
    double value5 = 0.000001;
    double value6 = 0.000001;
    DWORD* charValues = nullptr;  // charCount entries, or null
    // value7 to value12 are not read, and a flat copy resets them.
    double value7 = -1.0;
    double value8 = -1.0;
    int value9 = 0;
    int value10 = 0;
    double value11 = 1.0;
    int value12 = 0;
    DWORD* charSlots = nullptr;  // charCount - 1 slots, zero-filled
    char16_t* text = nullptr;

    CString getText() const;
    void restore(CArchive& ar, int version);
    std::size_t partsSize() const;
    void copyFlat(uoDisplayTextBlock_c& to, uoFlatTail& tail) const;
    void destroyData();
    void freeLooseParts();
};

// Kind 8. The transform is held by value.
struct QMDL_EXPORT uoDisplaySketchText_c {
    mgPoint_c position;
    mgXform_c transform;
    int charCount = 0;
    double value1 = 1.0;
    char16_t* text = nullptr;

    CString getText() const;
    void restore(CArchive& ar, int version);
    std::size_t partsSize() const;
    void copyFlat(uoDisplaySketchText_c& to, uoFlatTail& tail) const;
    void freeLooseParts();
};

// Kind 11.
struct QMDL_EXPORT uoDisplayString_c {
    int charCount = 0;
    char16_t* text = nullptr;

    CString getText() const;
    void restore(CArchive& ar, int version);
    std::size_t partsSize() const;
    void copyFlat(uoDisplayString_c& to, uoFlatTail& tail) const;
    void freeLooseParts();
};

// Kind 18.
struct QMDL_EXPORT uoDisplayText_c {
    // Bits of flags that reading sets.
    static constexpr int kFlagBit0 = 0x1;
    static constexpr int kHasTransform = 0x4;

    mgPoint_c position;
    mgXform_c* transform = nullptr;  // owned, or null
    double value1 = 0.0;
    int flags = 0;
    int charCount = 0;
    DWORD* charValues = nullptr;  // charCount entries, or null
    BYTE byte1 = 0;
    float value2 = 1.0f;
    float value3 = 1.0f;
    float value4 = -1.0f;
    int value5 = 0;
    int value6 = 0;
    char16_t* text = nullptr;

    CString getText() const;
    void restore(CArchive& ar, int version);
    std::size_t partsSize() const;
    void copyFlat(uoDisplayText_c& to, uoFlatTail& tail) const;
    void destroyData();
    void freeLooseParts();
};

// Kind 19. Both texts stay on the heap in flat copies.
struct QMDL_EXPORT uoDisplaySymbol_c {
    mgPoint_c position;
    mgXform_c* transform = nullptr;  // owned, or null
    int hasTransform = 0;
    double value1 = 0.0;
    double value2 = 1.0;
    int charCount1 = 0;
    int charCount2 = 0;
    double value3 = 0.0;
    float value4 = -1.0f;
    int value5 = 0;
    int value6 = 0;
    char16_t* text1 = nullptr;
    char16_t* text2 = nullptr;

    CString getText1() const;
    CString getText2() const;
    void restore(CArchive& ar, int version);
    void copyFlat(uoDisplaySymbol_c& to, uoFlatTail& tail) const;
    void destroyData();
};

}  // namespace qmdl
