#include "foundation/version_registry.h"

#include <unordered_map>

#include "framework/archive.h"

namespace qmdl {

namespace {

// One map per thread: an archive belongs to the thread that reads it, and
// registrations, lookups and removals happen there, so documents read on
// two threads at once never meet in one unlocked map (nested reads on one
// thread share it).
std::unordered_map<const CArchive*, moArchiveHelperObject_c*>& HelperMap() {
    thread_local std::unordered_map<const CArchive*, moArchiveHelperObject_c*> map;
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
