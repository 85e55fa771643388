// Reading appearance records from fixture bytes under a registered file
// version.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "fixtures/bytes.h"
#include "fixtures/versioned_archive.h"
#include "foundation/version_registry.h"

namespace qmdl::test {

using fixtures::Bytes;

// Runs read(ar) over the bytes with the version registered for the archive;
// answers how many bytes were left unread.
template <class F>
std::size_t readAt(const Bytes& bytes, int version, F&& read) {
    fixtures::VersionedArchive archive(bytes, version);
    read(archive.ar());
    std::size_t left = 0;
    while (!archive.atEnd()) ++left;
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
