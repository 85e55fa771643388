// Every way the platform opens a document or a lock file by name refuses a
// path that names no regular file, at once: a FIFO without a writer would
// otherwise block the open for ever (the test's time-out catches that).
#include <gtest/gtest.h>

#include "fixtures/bytes.h"
#include "fixtures/special_files.h"
#include "platform/cfb/com_ref.h"
#include "platform/cfb/compound_file_io.h"
#include "platform/cfb/storage_entry_points.h"
#include "platform/cfb/storage_interfaces.h"
#include "platform/kernel.h"
#include "platform/no_follow_file.h"
#include "platform/regular_file.h"
#include "platform/utf_conversion.h"
#include "platform/win32_file.h"

namespace qmdl {
namespace {

using fixtures::SpecialFile;

class NoRegularFile : public ::testing::TestWithParam<SpecialFile> {
protected:
    void SetUp() override { fixtures::MakeSpecialFile(GetParam(), path); }

    fixtures::TempDir dir;
    const std::string path = dir.file("doc.kvtprt");
};

TEST_P(NoRegularFile, IsRefusedByEveryOpenAsAccessDenied) {
    const std::u16string wide = Utf8ToUtf16(path);
    for (const DWORD access : {GENERIC_READ, GENERIC_READ | GENERIC_WRITE}) {
        SCOPED_TRACE(access);
        HANDLE file = CreateFileW(wide.c_str(), access, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(file, INVALID_HANDLE_VALUE);
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
    for (const bool writable : {false, true}) {
        SCOPED_TRACE(writable);
        ComRef<cfb::FileLockBytes> bytes;
        EXPECT_EQ(cfb::FileLockBytes::Open(path, writable, 0, bytes.out()), STG_E_ACCESSDENIED);
    }
    EXPECT_EQ(StgIsStorageFile(wide.c_str()), STG_E_ACCESSDENIED);
    NoFollowFile lock;
    EXPECT_FALSE(lock.Open(wide, false, NoFollowFile::Disposition::openExisting));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

INSTANTIATE_TEST_SUITE_P(EveryKind, NoRegularFile, ::testing::ValuesIn(fixtures::EverySpecialFile()),
                         [](const auto& info) { return std::string(fixtures::SpecialFileName(info.param)); });

}  // namespace
}  // namespace qmdl
