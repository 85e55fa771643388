// Elements of the object arrays that the reader API walks. The records come
// from the file: an element is used only when it is of the expected class.
#pragma once

#include "framework/collections.h"
#include "framework/object.h"

namespace qmdl {

// Element i as a T, or null for a null element, a foreign class or an index
// out of range.
template <class T>
T* uoElementAs(const CObArray& array, int i) {
    if (i < 0 || i >= array.GetSize()) return nullptr;
    CObject* element = array.GetAt(i);
    return element && element->IsKindOf(RUNTIME_CLASS(T)) ? static_cast<T*>(element) : nullptr;
}

}  // namespace qmdl
