#include "foundation/version_registry.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace qmdl
