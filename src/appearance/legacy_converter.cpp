/*
 * Keeps one library-wide table from lower-case names to entries and looks names up in it under a
 * lock.
 */
#include "appearance/legacy_converter.h"

#include "platform/library_global.h"

namespace qmdl {

namespace {

constinit suLibraryGlobal<moLegacyConverter> g_legacyConverter;

}  // namespace

moLegacyConverter& moLegacyConverter::instance() { return g_legacyConverter.get(); }

suOrderedGlobal& moLegacyConverter::instanceGlobal() { return g_legacyConverter; }

moLegacyConverter::~moLegacyConverter() {
    if (!m_map) return;
    // The map holds void pointers, so the cast is needed for an entry's strings to be destroyed;
    // RemoveAll then drops the dangling values.
    for (auto& entry : *m_map) delete static_cast<eltMap*>(entry.second);
    m_map->RemoveAll();
}

const moLegacyConverter::eltMap* moLegacyConverter::getFromLegacyName(const CString& name) {
    const std::lock_guard guard(m_lock);
    if (!m_map) m_map = std::make_unique<CMapStringToPtr>();
    CString key = name;
    key.MakeLower();
    void* found = nullptr;
    return m_map->Lookup(key, found) ? static_cast<const eltMap*>(found) : nullptr;
}

}  // namespace qmdl
