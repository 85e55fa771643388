// The library's serialisable object array. It does not own its elements
// unless DeleteAll is called or an owning read handed them over (as
// CObArray); otherwise its destructor leaves them alone.
#pragma once

#include "framework/collections.h"

namespace qmdl {

class suObArray : public CObArray {
    DECLARE_SERIAL(suObArray)

public:
    suObArray() = default;
    ~suObArray() override = default;

    // The index of p when the array holds it already, else appends it.
    int AddUnique(CObject* p);
    void AppendUnique(const suObArray& other);
    // Deletes every distinct element once (never the array itself, should it
    // hold itself), then empties the array. `prefetch`, when given, is called
    // for each element a few elements before it goes, to ask the processor
    // for what deleting it will touch (it must only look at the element).
    void DeleteAll(void (*prefetch)(const CObject*) = nullptr);
    // True when the array has no element or only null ones.
    bool isArrayEmpty() const;

    // On a loading archive: a DWORD present flag, then (non-zero) an array
    // that reads itself. On a storing archive nothing happens.
    static void su_loadObArray(CArchive& ar, suObArray*& out);
};

}  // namespace qmdl
