// Reading appearance records from fixture bytes under a registered file
// version.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "fixtures/bytes.h"
#include "foundation/version_registry.h"
#include "framework/archive.h"

namespace qmdl::test {

using fixtures::Bytes;

// Runs read(ar) over the bytes with the version registered for the archive;
// answers how many bytes were left unread.
template <class F>
std::size_t readAt(const Bytes& bytes, int version, F&& read) {
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    moArchiveHelperObject_c helper(&ar);
    helper.setVersion(version);
    read(ar);
    std::size_t left = 0;
    BYTE b;
    while (ar.Read(&b, 1) == 1) ++left;
    return left;
}

// The versions on both sides of each gate, and the newest.
inline std::vector<int> aroundGates(std::initializer_list<int> gates) {
    std::vector<int> versions{kLatestSupportedVersion};
    for (int g : gates) {
        versions.push_back(g - 1);
        versions.push_back(g);
    }
    std::sort(versions.begin(), versions.end());
    versions.erase(std::unique(versions.begin(), versions.end()), versions.end());
    return versions;
}

inline std::string versionName(int version) { return "at version " + std::to_string(version); }

}  // namespace qmdl::test
