#include "foundation/version_registry.h"

#include <unordered_map>

#include "framework/archive.h"

namespace qmdl {

namespace {

// Process-wide and unlocked: registrations, lookups and removals happen on
// the thread that reads the document.
std::unordered_map<const CArchive*, moArchiveHelperObject_c*>& HelperMap() {
    static std::unordered_map<const CArchive*, moArchiveHelperObject_c*> map;
    return map;
}

}  // namespace

void registerArchiveHelper(const CArchive* archive, moArchiveHelperObject_c* helper) {
    HelperMap()[archive] = helper;
}

moArchiveHelperObject_c::moArchiveHelperObject_c(const CArchive* archive)
    : m_archive(archive), m_archiveSerial(archive ? archive->GetSerial() : 0) {
    registerArchiveHelper(archive, this);
}

moArchiveHelperObject_c::~moArchiveHelperObject_c() {
    auto& map = HelperMap();
    const auto found = map.find(m_archive);
    if (found != map.end() && found->second == this) map.erase(found);
}

moArchiveHelperRef::moArchiveHelperRef(const CArchive* archive) : m_helper(nullptr) {
    if (!archive) return;
    auto& map = HelperMap();
    const auto found = map.find(archive);
    // An entry left by an archive destroyed before its helper is not this
    // archive's, even at the same address.
    if (found != map.end() && found->second->archiveSerial() == archive->GetSerial()) m_helper = found->second;
}

int moArchiveHelperRef::getVersion() const {
    if (!m_helper || m_helper->version() == 0) return kLatestSupportedVersion;
    return m_helper->version();
}

int getArchiveVersion(const CArchive& archive) { return moArchiveHelperRef(archive).getVersion(); }

}  // namespace qmdl
