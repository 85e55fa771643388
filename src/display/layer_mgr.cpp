#include "display/layer_mgr.h"

#include "framework/archive.h"
#include "foundation/version_registry.h"

namespace qmdl {

IMPLEMENT_SERIAL_RECORD(uiLayerMgr_c, CObject, VERSIONABLE_SCHEMA | 1)

// Version gate: from here two ordered maps, before it two framework maps.
constexpr int kLayerOrderedMapsFrom = 7141;

namespace {

// The map-restore templates of the current form: one element hook per
// type, a pair as its key then its value, a map as an int count and that
// many pairs, inserted at the end (an id already present keeps its entry).
void restoreElement(CArchive& ar, int& value) { ar >> value; }
void restoreElement(CArchive& ar, CString& value) { ar >> value; }

template <class K, class V>
void restoreMap(CArchive& ar, std::map<K, V>& map) {
    int n;
    ar >> n;
    if (n < 0) AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
    for (; n > 0; --n) {
        K key{};
        V value{};
        restoreElement(ar, key);
        restoreElement(ar, value);
        map.emplace_hint(map.end(), key, std::move(value));
    }
}

// A framework map: the count form, then key and value per entry; a later
// equal key replaces the earlier value.
template <class V>
void restoreFrameworkMap(CArchive& ar, std::map<int, V>& map) {
    for (DWORD n = ar.ReadCount(); n > 0; --n) {
        int key;
        V value{};
        ar >> key;
        restoreElement(ar, value);
        map[key] = std::move(value);
    }
}

}  // namespace

int uiLayerMgr_c::getLayerName(int id, CString& name) const {
    const auto found = m_names.find(id);
    if (found == m_names.end()) return 0;
    name = found->second;
    return 1;
}

int uiLayerMgr_c::isLayerOn(int id) const {
    const auto found = m_states.find(id);
    return found != m_states.end() && (found->second & kLayerOn) ? 1 : 0;
}

void uiLayerMgr_c::Serialize(CArchive& ar) {
    if (ar.IsStoring()) return;
    if (getArchiveVersion(ar) >= kLayerOrderedMapsFrom)
        iRestoreCurrentForm(ar);
    else
        iRestoreOlderForm(ar);
}

void uiLayerMgr_c::iRestoreCurrentForm(CArchive& ar) {
    restoreMap(ar, m_names);
    restoreMap(ar, m_states);
}

void uiLayerMgr_c::iRestoreOlderForm(CArchive& ar) {
    // State of a converted layer that was on.
    constexpr int kConvertedOn = 3;
    std::map<int, CString> names;
    std::map<int, int> states;
    restoreFrameworkMap(ar, names);
    restoreFrameworkMap(ar, states);
    for (auto& [id, name] : names)
        if (!name.IsEmpty()) m_names.emplace(id, std::move(name));
    for (const auto& [id, value] : states)
        if (m_names.count(id)) m_states.emplace(id, value != 0 ? kConvertedOn : 0);
}

}  // namespace qmdl
