/*
 * Exercises NoFollowFile and GetFileIdentityW on real files in a temporary folder, checking both
 * the result and the error left behind. The two NoFollowFile tests reuse one object for several
 * opens, so a refused open must not spoil the next. Links separate the two interfaces:
 * NoFollowFile refuses them, while GetFileIdentityW answers with the identity of the target.
 */
#include "platform/no_follow_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures/bytes.h"
#include "platform/file_identity.h"
#include "platform/kernel.h"
#include "platform/utf_conversion.h"
#include "platform/win32_file.h"

namespace qmdl {
namespace {

using fixtures::Bytes;

std::u16string U(const std::string& text) { return Utf8ToUtf16(text); }

TEST(NoFollowFile, CreatesReadsAndWritesAtOffsets) {
    fixtures::TempDir dir;
    NoFollowFile file;
    EXPECT_FALSE(file.Open(U(dir.file("f")), true, NoFollowFile::Disposition::openExisting));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    ASSERT_TRUE(file.Open(U(dir.file("f")), true, NoFollowFile::Disposition::openAlways));
    // Writing three bytes at offset 3 of the new, empty file makes it 3 + 3 = 6 bytes long, so the
    // eight-byte read below gets 6.
    EXPECT_TRUE(file.WriteAt(3, "abc", 3));
    char back[8] = {};
    DWORD got = 0;
    EXPECT_TRUE(file.ReadAt(0, back, sizeof back, &got));
    EXPECT_EQ(got, 6u);
    EXPECT_EQ(std::string(back + 3, 3), "abc");
    EXPECT_TRUE(file.Close());
    ASSERT_TRUE(file.Open(U(dir.file("f")), false, NoFollowFile::Disposition::openAlways));
    EXPECT_FALSE(file.WriteAt(0, "x", 1)) << "opened for reading";
    EXPECT_EQ(fixtures::ReadFileBytes(dir.file("f")).size(), 6u) << "never truncated";
}

TEST(NoFollowFile, RefusesLinksAndFolders) {
    fixtures::TempDir dir;
    ASSERT_TRUE(fixtures::WriteFileBytes(dir.file("target"), Bytes{1}));
    std::filesystem::create_symlink(dir.file("target"), dir.file("link"));
    // An open that followed this link with openAlways would create "nowhere"; the check after the
    // loop shows that it did not.
    std::filesystem::create_symlink(dir.file("nowhere"), dir.file("dangling"));
    std::filesystem::create_directory(dir.file("folder"));
    NoFollowFile file;
    for (const char* name : {"link", "dangling", "folder"}) {
        for (auto how : {NoFollowFile::Disposition::openExisting, NoFollowFile::Disposition::openAlways}) {
            EXPECT_FALSE(file.Open(U(dir.file(name)), true, how)) << name;
            EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << name;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("nowhere")));
    EXPECT_FALSE(file.ReadAt(0, nullptr, 0, nullptr)) << "nothing open";
}

TEST(FileIdentity, TellsOneFileFromTwo) {
    fixtures::TempDir dir;
    ASSERT_TRUE(fixtures::WriteFileBytes(dir.file("a"), Bytes{1}));
    // Both files hold the same byte, so equal contents alone must not make two identities equal.
    ASSERT_TRUE(fixtures::WriteFileBytes(dir.file("b"), Bytes{1}));
    std::filesystem::create_symlink(dir.file("a"), dir.file("link"));
    FileIdentity a, b, link, dotted;
    ASSERT_TRUE(GetFileIdentityW(U(dir.file("a")).c_str(), &a));
    ASSERT_TRUE(GetFileIdentityW(U(dir.file("b")).c_str(), &b));
    ASSERT_TRUE(GetFileIdentityW(U(dir.file("link")).c_str(), &link));
    // A different spelling of the same path must still give the same identity.
    ASSERT_TRUE(GetFileIdentityW(U(dir.path() + "/./a").c_str(), &dotted));
    EXPECT_EQ(a, link);
    EXPECT_EQ(a, dotted);
    EXPECT_NE(a, b);
    EXPECT_FALSE(GetFileIdentityW(U(dir.file("missing")).c_str(), &a));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(GetFileIdentityW(u"", &a));
}

}  // namespace
}  // namespace qmdl
