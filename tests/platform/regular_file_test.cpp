// Regular files are opened without blocking, then handed out with blocking
// I/O back on. (The storage interfaces' names clash with <fcntl.h>; the
// refusals are tested in no_regular_file_test.cpp.)
#include "platform/regular_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "fixtures/bytes.h"

namespace qmdl {
namespace {

// A regular file is opened without blocking and then read as usual: the
// descriptor it answers blocks again.
TEST(RegularFile, IsOpenedWithBlockingIOBackOn) {
    fixtures::TempDir dir;
    const std::string path = dir.file("f.bin");
    ASSERT_TRUE(fixtures::WriteFileBytes(path, fixtures::Bytes{1, 2, 3}));
    for (const int flags : {O_RDONLY, O_RDWR}) {
        const int fd = OpenRegularFile(path, flags, 0600);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
        ::close(fd);
    }
    const int created = OpenRegularFile(dir.file("new.bin"), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(created, 0);
    EXPECT_EQ(::fcntl(created, F_GETFL) & O_NONBLOCK, 0);
    ::close(created);
}

}  // namespace
}  // namespace qmdl
