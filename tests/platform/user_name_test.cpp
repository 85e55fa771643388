/*
 * Checks that GetUserNameW reports a size that counts the terminator, on success and on failure.
 */
#include "platform/user_name.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/kernel.h"

namespace qmdl {
namespace {

TEST(GetUserNameW, AnswersTheNameAndItsSize) {
    WCHAR buffer[256] = {};
    DWORD size = 256;
    ASSERT_TRUE(GetUserNameW(buffer, &size));
    const std::u16string name(buffer);
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(size, static_cast<DWORD>(name.size() + 1));

    // One unit short: a five-letter name would get 5 here, although it needs 6 with its
    // terminator.
    DWORD small = static_cast<DWORD>(name.size());
    EXPECT_FALSE(GetUserNameW(buffer, &small));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(small, size) << "what is needed";
    EXPECT_FALSE(GetUserNameW(buffer, nullptr));
}

}  // namespace
}  // namespace qmdl
