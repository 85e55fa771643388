/*
 * Checks the Win32 file calls against real files in a temporary folder, setting up and inspecting
 * contents through the fixtures so that the calls under test do not vouch for themselves. Handles
 * are held in a small owner that closes them when the scope ends, before the folder declared ahead
 * of them goes away. The error is read right after the call that set it, since a later call may
 * replace it. Within a test the steps build on each other: file position, held locks and
 * attributes carry over from one check to the next.
 */
#include "platform/win32_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "fixtures/bytes.h"
#include "platform/utf_conversion.h"

namespace qmdl {
namespace {

std::u16string W(const std::string& s) { return Utf8ToUtf16(s); }

// Closes a file handle at scope end.
struct Handle {
    HANDLE h;
    ~Handle() {
        // CreateFileW reports failure with INVALID_HANDLE_VALUE and not null, so a refused open
        // leaves nothing to close.
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
};

TEST(Win32File, DispositionsCreateOpenAndTruncate) {
    fixtures::TempDir dir;
    const auto path = W(dir.file("f.bin"));
    struct Row {
        DWORD disposition;
        bool exists;
        bool opens;
        // Expected after successful opens too: OPEN_ALWAYS and CREATE_ALWAYS succeed on an
        // existing file and still report ERROR_ALREADY_EXISTS.
        DWORD error;
        std::size_t sizeAfter;
    };
    const Row rows[] = {
        {OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, 0}, {TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, 0},
        {CREATE_NEW, false, true, ERROR_SUCCESS, 0},            {CREATE_NEW, true, false, ERROR_FILE_EXISTS, 5},
        {OPEN_EXISTING, true, true, ERROR_SUCCESS, 5},          {OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, 5},
        {OPEN_ALWAYS, false, true, ERROR_SUCCESS, 0},           {CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, 0},
        {TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, 0},
    };
    for (const Row& r : rows) {
        ::remove(dir.file("f.bin").c_str());
        // An existing file starts with five bytes, so a size of 5 afterwards means it was left
        // alone and 0 means it was emptied.
        if (r.exists) {
            ASSERT_TRUE(fixtures::WriteFileBytes(dir.file("f.bin"), fixtures::Bytes(5, 'x')));
        }
        Handle f{CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, r.disposition,
                             FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr)};
        // Saved at once, before the checks and the file reading below can change it.
        const DWORD error = GetLastError();
        EXPECT_EQ(f.h != INVALID_HANDLE_VALUE, r.opens) << r.disposition << " exists " << r.exists;
        EXPECT_EQ(error, r.error) << r.disposition << " exists " << r.exists;
        // If the file neither existed nor was opened, there is nothing on disk to measure.
        if (r.opens || r.exists) {
            EXPECT_EQ(fixtures::ReadFileBytes(dir.file("f.bin")).size(), r.sizeAfter);
        }
    }
    // Here the parent folder is missing, which has its own error, unlike a missing file in an
    // existing folder.
    Handle missing{CreateFileW(W(dir.file("no/such.bin")).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)};
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    Handle folder{CreateFileW(W(dir.path()).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)};
    EXPECT_EQ(folder.h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(Win32File, ReadWriteSeekSizeAndTimes) {
    fixtures::TempDir dir;
    const auto path = W(dir.file("rw.bin"));
    Handle f{CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr)};
    ASSERT_NE(f.h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(f.h, "0123456789", 10, &n, nullptr));
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(SetFilePointer(f.h, 4, nullptr, FILE_BEGIN), 4u);
    char buf[8] = {};
    ASSERT_TRUE(ReadFile(f.h, buf, 3, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "456");
    // Two bytes before the end of a ten-byte file is position 8, so the eight-byte read that
    // follows finds only two.
    EXPECT_EQ(SetFilePointer(f.h, -2, nullptr, FILE_END), 8u);
    ASSERT_TRUE(ReadFile(f.h, buf, 8, &n, nullptr));
    EXPECT_EQ(n, 2u) << "a short read at the end is no failure";
    // Without a high half the distance is a signed 32-bit number, so this asks for a place before
    // the start.
    EXPECT_EQ(SetFilePointer(f.h, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    // The high half is both input and output. The new position is 2^32 + 6 = 4294967302, and the
    // return value carries only its low half, 6.
    LONG high = 1;
    EXPECT_EQ(SetFilePointer(f.h, 6, &high, FILE_BEGIN), 6u) << "the high half moves too";
    EXPECT_EQ(high, 1);
    LARGE_INTEGER at{};
    // SetEndOfFile cuts at the current position, so the pointer must first come back from beyond 4
    // GiB. Without this step the file would be extended instead of cut to 6 bytes.
    ASSERT_TRUE(SetFilePointerEx(f.h, LARGE_INTEGER{.QuadPart = 6}, &at, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(f.h));
    ASSERT_TRUE(FlushFileBuffers(f.h));
    // Starts as 9 so that the 0 checked below must have been written by the call.
    DWORD sizeHigh = 9;
    EXPECT_EQ(GetFileSize(f.h, &sizeHigh), 6u);
    EXPECT_EQ(sizeHigh, 0u);
    LARGE_INTEGER size{};
    ASSERT_TRUE(GetFileSizeEx(f.h, &size));
    EXPECT_EQ(size.QuadPart, 6);
    FILETIME created{}, accessed{}, written{};
    ASSERT_TRUE(GetFileTime(f.h, &created, &accessed, &written));
    const ULONGLONG w = static_cast<ULONGLONG>(written.dwHighDateTime) << 32 | written.dwLowDateTime;
    EXPECT_GT(w, 130000000000000000ull) << "after 2012 in 100 ns steps since 1601";
    EXPECT_FALSE(ReadFile(nullptr, buf, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Win32File, ByteRangeLocks) {
    fixtures::TempDir dir;
    const auto path = W(dir.file("lock.bin"));
    Handle a{CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_NEW, 0, nullptr)};
    Handle b{CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr)};
    ASSERT_NE(a.h, INVALID_HANDLE_VALUE);
    ASSERT_NE(b.h, INVALID_HANDLE_VALUE);
    // Sixteen bytes from 0x7FFFFF92 end at 0x7FFFFFA1. The range at 0x7FFFFF9A therefore lies
    // inside the lock, and the one at 0x7FFFFFA2 begins just past it.
    ASSERT_TRUE(LockFile(a.h, 0x7FFFFF92, 0, 16, 0));
    EXPECT_FALSE(LockFile(b.h, 0x7FFFFF9A, 0, 4, 0)) << "another handle";
    EXPECT_EQ(GetLastError(), ERROR_LOCK_VIOLATION);
    EXPECT_FALSE(LockFile(a.h, 0x7FFFFF92, 0, 1, 0)) << "the same handle, overlapping";
    EXPECT_TRUE(LockFile(b.h, 0x7FFFFFA2, 0, 4, 0)) << "a range beside it";
    // A lock is released only by naming its exact range; the first 8 of its 16 bytes are refused.
    EXPECT_FALSE(UnlockFile(a.h, 0x7FFFFF92, 0, 8, 0)) << "not the locked range";
    EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
    ASSERT_TRUE(UnlockFile(a.h, 0x7FFFFF92, 0, 16, 0));
    // The request refused earlier succeeds once the first handle lets go. It ends at 0x7FFFFF9D,
    // short of the range this handle already holds.
    EXPECT_TRUE(LockFile(b.h, 0x7FFFFF9A, 0, 4, 0));
}

TEST(Win32File, AttributesDeleteCopyMoveAndTempPath) {
    fixtures::TempDir dir;
    const std::string file = dir.file("a.txt"), copy = dir.file("b.txt"), moved = dir.file("c.txt");
    ASSERT_TRUE(fixtures::WriteFileBytes(file, fixtures::Bytes{'h', 'i'}));
    EXPECT_EQ(GetFileAttributesW(W(dir.file("missing")).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetFileAttributesW(W(dir.path()).c_str()) & FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesW(W(file).c_str()), FILE_ATTRIBUTE_NORMAL);
    // No call sets an attribute on this file; it counts as hidden by its name alone.
    ASSERT_TRUE(fixtures::WriteFileBytes(dir.file(".~$hidden"), fixtures::Bytes{'u'}));
    EXPECT_EQ(GetFileAttributesW(W(dir.file(".~$hidden")).c_str()), FILE_ATTRIBUTE_HIDDEN);
    ASSERT_TRUE(SetFileAttributesW(W(file).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesW(W(file).c_str()), FILE_ATTRIBUTE_READONLY);
    // TRUE means fail if the target exists, so the same call works once and is refused the second
    // time.
    ASSERT_TRUE(CopyFileW(W(file).c_str(), W(copy).c_str(), TRUE));
    EXPECT_EQ(fixtures::ReadFileBytes(copy), (fixtures::Bytes{'h', 'i'}));
    EXPECT_FALSE(CopyFileW(W(file).c_str(), W(copy).c_str(), TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    // Read-only is cleared on both files before the copy is overwritten and the files are moved
    // and deleted.
    ASSERT_TRUE(SetFileAttributesW(W(file).c_str(), FILE_ATTRIBUTE_NORMAL));
    ASSERT_TRUE(SetFileAttributesW(W(copy).c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(CopyFileW(W(file).c_str(), W(copy).c_str(), FALSE));
    EXPECT_FALSE(MoveFileExW(W(file).c_str(), W(copy).c_str(), 0));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // The replace flag also allows a target that does not exist yet. The next move does replace a
    // file, leaving only b.txt to delete.
    ASSERT_TRUE(MoveFileExW(W(file).c_str(), W(moved).c_str(), MOVEFILE_REPLACE_EXISTING));
    ASSERT_TRUE(MoveFileExW(W(moved).c_str(), W(copy).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    ASSERT_TRUE(DeleteFileW(W(copy).c_str()));
    EXPECT_FALSE(DeleteFileW(W(copy).c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    WCHAR small[2];
    // A buffer that is too small gets the needed size with the terminator, while success returns
    // the length without it. For "/tmp/" that is 6, then 5, and the closing slash sits at index 6
    // - 2 = 4.
    const DWORD needed = GetTempPathW(2, small);
    std::u16string path(needed, u'\0');
    EXPECT_EQ(GetTempPathW(needed, path.data()), needed - 1);
    EXPECT_EQ(path[needed - 2], u'/');
}

}  // namespace
}  // namespace qmdl
