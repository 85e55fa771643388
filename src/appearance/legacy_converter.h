// The lookup from old material names to their current names. The library
// has one, made empty at load time; no entry was ever defined for it, so
// every lookup answers null.
#pragma once

#include <memory>
#include <mutex>

#include "framework/cstring.h"
#include "framework/maps.h"

namespace qmdl {

class suOrderedGlobal;

class moLegacyConverter {
public:
    struct eltMap {
        CString first;
        CString second;
    };

    moLegacyConverter() = default;
    ~moLegacyConverter();
    moLegacyConverter(const moLegacyConverter&) = delete;
    moLegacyConverter& operator=(const moLegacyConverter&) = delete;

    // The entry of the name, ignoring case; null when there is none. The
    // table is made on the first lookup, which may come from several
    // threads at once.
    const eltMap* getFromLegacyName(const CString& name);

    // The library's converter.
    static moLegacyConverter& instance();
    // Its storage, which the start-up unit builds and destroys.
    static suOrderedGlobal& instanceGlobal();

private:
    std::mutex m_lock;  // guards the making of m_map and its lookups
    std::unique_ptr<CMapStringToPtr> m_map;  // values: owned eltMap
};

}  // namespace qmdl
