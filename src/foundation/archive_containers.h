// The library's restore forms for standard containers. Their counts are
// plain DWORDs, not framework counts, and nothing is reserved from them: the
// containers grow as the elements really arrive.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "foundation/dword_array.h"
#include "framework/archive.h"

namespace qmdl {

// DWORD null flag; if it is not 0 nothing follows and the set is left as it
// was; if 0 the set is created when absent, then DWORD count and that many
// strings. A string already present is not inserted again.
void su_restoreOptionalStringSet(CArchive& ar, std::unique_ptr<std::set<CString>>& set);

// DWORD count, then pairs: a reference requiring H, then one requiring
// su_CDWordArray. Both members are taken: the vector's owner deletes them.
template <class H>
void su_restoreHolderArrayPairs(CArchive& ar, std::vector<std::pair<H*, su_CDWordArray*>>& out) {
    DWORD count;
    ar >> count;
    for (; count > 0; --count) {
        // Each slot before its object: once the archive has handed an object
        // over, storing it must not fail.
        out.emplace_back(nullptr, nullptr);
        out.back().first = static_cast<H*>(ar.ReadObject(RUNTIME_CLASS(H)));
        out.back().second = static_cast<su_CDWordArray*>(ar.ReadObject(RUNTIME_CLASS(su_CDWordArray)));
    }
}

// DWORD count, then pairs: DWORD key, a reference requiring H. A pair whose
// key is present already is not inserted, and its object is left to the
// archive, which deletes it.
template <class H>
void su_restoreIntHolderMap(CArchive& ar, std::map<int, H*>& out) {
    DWORD count;
    ar >> count;
    for (; count > 0; --count) {
        DWORD key;
        ar >> key;
        const int k = static_cast<int>(key);
        if (out.count(k)) {
            ar.ReadObject(RUNTIME_CLASS(H), CArchive::Take::none);
            continue;
        }
        // The entry before its object, as above (in one expression the
        // read would come first).
        H*& slot = out.emplace(k, nullptr).first->second;
        slot = static_cast<H*>(ar.ReadObject(RUNTIME_CLASS(H)));
    }
}

// DWORD count, then pairs: DWORD key, DWORD value; a present key keeps its value.
void su_restoreIntIntMap(CArchive& ar, std::map<int, int>& out);

}  // namespace qmdl
