#include "platform/user_name.h"

#include <gtest/gtest.h>

#include "platform/cstring.h"
#include "platform/kernel.h"

namespace qmdl {
namespace {

TEST(GetUserNameW, AnswersTheNameAndItsSize) {
    WCHAR buffer[256] = {};
    DWORD size = 256;
    ASSERT_TRUE(GetUserNameW(buffer, &size));
    const CString name(buffer);
    EXPECT_FALSE(name.IsEmpty());
    EXPECT_EQ(size, static_cast<DWORD>(name.GetLength() + 1));

    DWORD small = static_cast<DWORD>(name.GetLength());
    EXPECT_FALSE(GetUserNameW(buffer, &small));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(small, size) << "what is needed";
    EXPECT_FALSE(GetUserNameW(buffer, nullptr));
}

}  // namespace
}  // namespace qmdl
