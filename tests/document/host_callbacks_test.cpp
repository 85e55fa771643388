/*
 * Checks the answers of the default callbacks, that an installed host replaces them, and that
 * installing null brings the same default object back.
 */
#include "document/host_callbacks.h"

#include <gtest/gtest.h>

#include <cwchar>

namespace qmdl {
namespace {

class OpenAnyway : public QMDL_Callbacks {
public:
    bool FutureVersion_OpenAnyway(int fileVersion, int latest) override {
        asked = fileVersion;
        latestSeen = latest;
        return true;
    }
    int asked = 0;
    int latestSeen = 0;
};

TEST(HostCallbacks, DefaultsAndInstallation) {
    // Kept from before the installation, so its address can be compared after the reset.
    QMDL_Callbacks& defaults = GetQMDL_Callbacks();
    EXPECT_FALSE(defaults.FutureVersion_OpenAnyway(8001, 8000));
    EXPECT_STREQ(defaults.GetJapaneseFontName(), L"Century Gothic");

    OpenAnyway host;
    SetQMDL_Callbacks(&host);
    EXPECT_EQ(&GetQMDL_Callbacks(), &host);
    EXPECT_TRUE(GetQMDL_Callbacks().FutureVersion_OpenAnyway(8001, 8000));
    EXPECT_EQ(host.asked, 8001);
    // The host doesn't override the font name, so the base class answers.
    EXPECT_STREQ(GetQMDL_Callbacks().GetJapaneseFontName(), L"Century Gothic");

    // The host is a local object and must be uninstalled before it goes out of scope.
    SetQMDL_Callbacks(nullptr);
    EXPECT_EQ(&GetQMDL_Callbacks(), &defaults);

    // No state to copy: a copy behaves like its source's class.
    QMDL_Callbacks copy(defaults);
    copy = defaults;
    EXPECT_FALSE(copy.FutureVersion_OpenAnyway(9000, 8000));
}

}  // namespace
}  // namespace qmdl
