#include "foundation/object_array.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

namespace qmdl {

IMPLEMENT_SERIAL(suObArray, CObArray, 1)

int suObArray::AddUnique(CObject* p) {
    const auto found = std::find(m_data.begin(), m_data.end(), p);
    if (found != m_data.end()) return static_cast<int>(found - m_data.begin());
    return Add(p);
}

void suObArray::AppendUnique(const suObArray& other) {
    const std::vector<CObject*> items = other.m_data;  // other may be this array
    for (CObject* p : items) AddUnique(p);
}

void suObArray::DeleteAll() {
    std::vector<CObject*> items;
    items.swap(m_data);
    std::unordered_set<CObject*> seen;
    for (CObject* p : items) {
        if (!p || p == this || !seen.insert(p).second) continue;
        delete p;
    }
}

bool suObArray::isArrayEmpty() const {
    return std::all_of(m_data.begin(), m_data.end(), [](const CObject* p) { return p == nullptr; });
}

void suObArray::su_loadObArray(CArchive& ar, suObArray*& out) {
    if (!ar.IsLoading()) return;
    DWORD present;
    ar >> present;
    if (!present) {
        out = nullptr;
        return;
    }
    auto array = std::make_unique<suObArray>();
    try {
        array->Serialize(ar);
    } catch (...) {
        // Elements that the array took are freed with it; any others stay
        // the archive's.
        if (ar.GetCurrentTake() == CArchive::Take::owned) array->DeleteAll();
        throw;
    }
    out = array.release();
}

}  // namespace qmdl
