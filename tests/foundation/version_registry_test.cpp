#include "foundation/version_registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>

#include "framework/archive.h"

namespace qmdl {
namespace {

TEST(VersionRegistry, AnswersRegisteredVersionAndDefaults) {
    CMemFile file;
    CArchive ar(&file, CArchive::load);
    EXPECT_EQ(moArchiveHelperRef(ar).getVersion(), 8000) << "an archive without a helper answers 8000";
    {
        moArchiveHelperObject_c helper(&ar);
        EXPECT_EQ(moArchiveHelperRef(ar).getVersion(), 8000) << "an unset version answers 8000";
        helper.setVersion(3870);
        EXPECT_EQ(moArchiveHelperRef(ar).getVersion(), 3870);
        helper.setVersion(-4);
        EXPECT_EQ(moArchiveHelperRef(ar).getVersion(), -4) << "negative versions pass unchanged";
    }
    EXPECT_EQ(moArchiveHelperRef(ar).helper(), nullptr) << "the registration ends with the helper";
}

TEST(VersionRegistry, DestructorRemovesOnlyItsOwnEntry) {
    CMemFile file;
    CArchive ar(&file, CArchive::load);
    auto first = std::make_unique<moArchiveHelperObject_c>(&ar);
    first->setVersion(100);
    moArchiveHelperObject_c second(&ar);
    second.setVersion(200);
    first.reset();  // replaced already: must leave the second helper's entry alone
    EXPECT_EQ(moArchiveHelperRef(ar).getVersion(), 200);
}

TEST(VersionRegistry, EndsOnExceptionPaths) {
    CMemFile file;
    CArchive ar(&file, CArchive::load);
    try {
        moArchiveHelperObject_c helper(&ar);
        helper.setVersion(2070);
        throw CArchiveException(CArchiveException::endOfFile);
    } catch (const CArchiveException&) {
    }
    EXPECT_EQ(moArchiveHelperRef(ar).helper(), nullptr);
}

// A storage replaces a stream's archive when it attaches the next stream,
// while the code that registered the first may still hold its helper. A new
// archive at the same address must not find that stale version.
TEST(VersionRegistry, ALaterArchiveAtTheSameAddressFindsNoStaleVersion) {
    CMemFile file;
    alignas(CArchive) unsigned char room[sizeof(CArchive)];
    auto* first = new (room) CArchive(&file, CArchive::load);
    auto stale = std::make_unique<moArchiveHelperObject_c>(first);
    stale->setVersion(1900);
    EXPECT_EQ(getArchiveVersion(*first), 1900);
    first->~CArchive();
    auto* second = new (room) CArchive(&file, CArchive::load);
    ASSERT_EQ(static_cast<void*>(second), static_cast<void*>(first));
    EXPECT_EQ(moArchiveHelperRef(*second).helper(), nullptr);
    EXPECT_EQ(getArchiveVersion(*second), 8000);
    {
        // Its own registration works as ever, and the stale helper's end
        // leaves it alone.
        moArchiveHelperObject_c own(second);
        own.setVersion(3000);
        EXPECT_EQ(getArchiveVersion(*second), 3000);
        stale.reset();
        EXPECT_EQ(getArchiveVersion(*second), 3000);
    }
    EXPECT_EQ(getArchiveVersion(*second), 8000);
    second->~CArchive();
}

}  // namespace
}  // namespace qmdl
