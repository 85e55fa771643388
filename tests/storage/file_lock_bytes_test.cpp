/*
 * Exercises suFileLockBytes, an ILockBytes over one file on disk, with files in a temporary folder
 * of each test's own. Init's second argument chooses write access and its third puts off the
 * opening; afterwards UnLock closes the file and Lock opens it again. LockBytesRef holds the one
 * reference that new gives. The last tests put a compound file on top of the object and then share
 * one object between four reading threads.
 */
#include "storage/file_lock_bytes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "fixtures/bytes.h"
#include "fixtures/cfb_image.h"
#include "platform/cfb/storage_entry_points.h"
#include "platform/kernel.h"
#include "support/storage_reads.h"

namespace qmdl {
namespace {

using fixtures::Bytes;

CString U(const std::string& text) { return CString::FromUtf8(text); }
ULARGE_INTEGER At(ULONGLONG v) { return ULARGE_INTEGER{.QuadPart = v}; }

// One reference, released at scope end.
struct LockBytesRef {
    // The count is already 1 after new, so no AddRef follows. A copy of this struct would release
    // the same reference twice, so hand on p or a reference to the struct.
    suFileLockBytes* p = new suFileLockBytes;
    ~LockBytesRef() {
        if (p) p->Release();
    }
    suFileLockBytes* operator->() const { return p; }
};

TEST(FileLockBytes, InitOfAMissingFileCreatesItEmpty) {
    fixtures::TempDir dir;
    const std::string path = dir.file("new.zip");
    LockBytesRef bytes;
    EXPECT_EQ(bytes->Init(U(path), 0, 0), S_OK);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    EXPECT_TRUE(bytes->isReadOnly());
}

TEST(FileLockBytes, ADeferredReadOpensNothingUntilAsked) {
    fixtures::TempDir dir;
    const std::string path = dir.file("later.zip");
    LockBytesRef bytes;
    EXPECT_EQ(bytes->Init(U(path), 0, 1), S_OK);
    EXPECT_FALSE(std::filesystem::exists(path));
    // UnLock succeeds because Init has run, although no file was opened; without any Init the same
    // call gives STG_E_LOCKVIOLATION.
    EXPECT_EQ(bytes->UnLock(), S_OK);
    STATSTG st{};
    EXPECT_EQ(bytes->Stat(&st, STATFLAG_NONAME), STG_E_INVALIDHANDLE);
}

TEST(FileLockBytes, ReadsAndWritesAtOffsets) {
    fixtures::TempDir dir;
    const std::string path = dir.file("data.bin");
    LockBytesRef bytes;
    ASSERT_EQ(bytes->Init(U(path), 1, 0), S_OK);
    const Bytes data = fixtures::Pattern(10000, 5);
    ULONG done = 0;
    EXPECT_EQ(bytes->WriteAt(At(5000), data.data(), static_cast<ULONG>(data.size()), &done), S_OK);
    EXPECT_EQ(done, data.size());
    EXPECT_EQ(bytes->Flush(), S_OK);
    Bytes back(data.size());
    EXPECT_EQ(bytes->ReadAt(At(5000), back.data(), static_cast<ULONG>(back.size()), &done), S_OK);
    EXPECT_EQ(back, data);
    // The write at 5000 grew the file to 15000 bytes, so 20000 lies beyond its end. That is a
    // successful read of nothing: callers have to look at the count, not just at the result.
    EXPECT_EQ(bytes->ReadAt(At(20000), back.data(), 10, &done), S_OK);
    EXPECT_EQ(done, 0u) << "past the end";
    EXPECT_EQ(bytes->SetSize(At(6000)), S_OK);
    EXPECT_EQ(std::filesystem::file_size(path), 6000u);
    EXPECT_EQ(bytes->ReadAt(At(0), back.data(), 10, nullptr), S_OK) << "the count is optional";
    // With the top bit set the offset is negative as a signed 64-bit number, and the read has to
    // be refused.
    EXPECT_TRUE(FAILED(bytes->ReadAt(At(0x8000000000000000ull), back.data(), 10, &done)));
}

TEST(FileLockBytes, AReadOnlyObjectCannotWrite) {
    fixtures::TempDir dir;
    const std::string path = dir.file("ro.bin");
    ASSERT_TRUE(fixtures::WriteFileBytes(path, fixtures::Pattern(100, 1)));
    LockBytesRef bytes;
    ASSERT_EQ(bytes->Init(U(path), 0, 0), S_OK);
    ULONG done = 0;
    const HRESULT hr = bytes->WriteAt(At(0), "x", 1, &done);
    EXPECT_TRUE(FAILED(hr));
    // Only the upper half is compared: 0x8007 marks a failure of the Win32 facility, and the error
    // code in the lower 16 bits is left open.
    EXPECT_EQ(static_cast<DWORD>(hr) & 0xFFFF0000u, 0x80070000u) << "a Win32 error";
    EXPECT_EQ(fixtures::ReadFileBytes(path), fixtures::Pattern(100, 1));
}

// One lock request and what should come of it: expected is the result the caller sees, fileLocked
// what a second handle finds. The two part ways for a read-only object when the low 32 bits of the
// offset are from 0x7FFFFF92 to 0x7FFFFFE2: it reports S_OK but takes no lock in the file. For
// example 0x17FFFFFA0 has the low half 0x7FFFFFA0 and falls in that range.
struct RegionCase {
    const char* label;
    bool readOnly;
    ULONGLONG offset;
    DWORD lockType;
    HRESULT expected;
    bool fileLocked;  // another handle then cannot lock the range
};

TEST(FileLockBytes, RegionLocks) {
    // The start alone decides: eight bytes from 0x7FFFFFE2 run on to 0x7FFFFFE9, past the end of
    // the range, and still take no file lock, while a start of 0x7FFFFFE3 does.
    const RegionCase cases[] = {
        {"access-lock range, read only", true, 0x7FFFFF92u, LOCK_EXCLUSIVE, S_OK, false},
        {"access-lock range end, read only", true, 0x7FFFFFE2u, LOCK_ONLYONCE, S_OK, false},
        {"just past the range", true, 0x7FFFFFE3u, LOCK_EXCLUSIVE, S_OK, true},
        {"the range on a writer", false, 0x7FFFFF92u, LOCK_EXCLUSIVE, S_OK, true},
        {"high bits do not matter", true, 0x100000000ull + 0x7FFFFFA0u, LOCK_EXCLUSIVE, S_OK, false},
        {"an ordinary range", false, 100, LOCK_ONLYONCE, S_OK, true},
        {"LOCK_WRITE", false, 100, LOCK_WRITE, STG_E_INVALIDFUNCTION, false},
        {"no type", true, 100, 0, STG_E_INVALIDFUNCTION, false},
    };
    for (const RegionCase& c : cases) {
        SCOPED_TRACE(c.label);
        fixtures::TempDir dir;
        const std::string path = dir.file("locked.bin");
        ASSERT_TRUE(fixtures::WriteFileBytes(path, Bytes(16, 0)));
        LockBytesRef bytes, other;
        ASSERT_EQ(bytes->Init(U(path), c.readOnly ? 0 : 1, 0), S_OK);
        // The probe has to come from a writer, because a read-only object would answer S_OK inside
        // the access-lock range without trying the file.
        ASSERT_EQ(other->Init(U(path), 1, 0), S_OK);
        EXPECT_EQ(bytes->LockRegion(At(c.offset), At(8), c.lockType), c.expected);
        const HRESULT probe = other->LockRegion(At(c.offset), At(8), LOCK_EXCLUSIVE);
        EXPECT_EQ(probe == HRESULT_FROM_WIN32(ERROR_LOCK_VIOLATION), c.fileLocked) << std::hex << probe;
        if (SUCCEEDED(probe)) {
            EXPECT_EQ(other->UnlockRegion(At(c.offset), At(8), LOCK_EXCLUSIVE), S_OK);
        }
        // Unlocking mirrors locking: a lock that was only reported as taken is released with S_OK,
        // and a refused lock type is refused here too.
        EXPECT_EQ(bytes->UnlockRegion(At(c.offset), At(8), c.lockType), c.expected);
    }
}

TEST(FileLockBytes, StatOpensAClosedFileForItself) {
    fixtures::TempDir dir;
    const std::string path = dir.file("stat.bin");
    ASSERT_TRUE(fixtures::WriteFileBytes(path, fixtures::Pattern(1234, 1)));
    LockBytesRef bytes;
    ASSERT_EQ(bytes->Init(U(path), 0, 0), S_OK);
    // The first pass finds the file open and ends by closing it, so in the second Stat has to open
    // the file for itself and give the same answers.
    for (int closed = 0; closed < 2; ++closed) {
        SCOPED_TRACE(closed ? "after UnLock" : "open");
        STATSTG st{};
        ASSERT_EQ(bytes->Stat(&st, STATFLAG_DEFAULT), S_OK);
        ASSERT_NE(st.pwcsName, nullptr);
        EXPECT_EQ(CString(st.pwcsName), U(path));
        CoTaskMemFree(st.pwcsName);
        EXPECT_EQ(st.type, STGTY_LOCKBYTES);
        EXPECT_EQ(st.cbSize.QuadPart, 1234u);
        EXPECT_EQ(st.grfLocksSupported, static_cast<DWORD>(LOCK_EXCLUSIVE | LOCK_ONLYONCE));
        EXPECT_NE(st.mtime.dwHighDateTime, 0u);
        ASSERT_EQ(bytes->Stat(&st, STATFLAG_NONAME), S_OK);
        EXPECT_EQ(st.pwcsName, nullptr);
        EXPECT_EQ(bytes->UnLock(), S_OK);
    }
    EXPECT_EQ(bytes->UnLock(), S_OK) << "twice";
    BYTE b;
    // Unlike Stat, ReadAt does not reopen a closed file; Lock has to be called first.
    EXPECT_TRUE(FAILED(bytes->ReadAt(At(0), &b, 1, nullptr))) << "closed";
    EXPECT_EQ(bytes->Lock(), S_OK);
    EXPECT_EQ(bytes->ReadAt(At(0), &b, 1, nullptr), S_OK);
}

TEST(FileLockBytes, UnlockWithoutAFileIsALockViolation) {
    LockBytesRef bytes;
    EXPECT_EQ(bytes->UnLock(), STG_E_LOCKVIOLATION);
}

TEST(FileLockBytes, SwitchAndCreate) {
    fixtures::TempDir dir;
    ASSERT_TRUE(fixtures::WriteFileBytes(dir.file("a"), Bytes{1}));
    ASSERT_TRUE(fixtures::WriteFileBytes(dir.file("b"), Bytes{2}));
    LockBytesRef bytes;
    ASSERT_EQ(bytes->Init(U(dir.file("a")), 0, 0), S_OK);
    ASSERT_EQ(bytes->SwitchFileHandle(U(dir.file("b"))), S_OK);
    BYTE b = 0;
    ASSERT_EQ(bytes->ReadAt(At(0), &b, 1, nullptr), S_OK);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(bytes->getPath(), U(dir.file("b")));
    // Create empties the existing one-byte file and turns the read-only object into a writable
    // one.
    ASSERT_EQ(bytes->Create(U(dir.file("a"))), S_OK);
    EXPECT_FALSE(bytes->isReadOnly());
    EXPECT_EQ(std::filesystem::file_size(dir.file("a")), 0u) << "created anew";
    EXPECT_EQ(bytes->WriteAt(At(0), "zz", 2, nullptr), S_OK);
    EXPECT_TRUE(FAILED(bytes->Create(U(dir.file("no/such/folder")))));
}

TEST(FileLockBytes, ReferenceCountAndInterfaces) {
    auto* bytes = new suFileLockBytes;
    void* object = nullptr;
    EXPECT_EQ(bytes->QueryInterface(IID_ILockBytes, &object), S_OK);
    EXPECT_EQ(object, static_cast<ILockBytes*>(bytes));
    // Overwriting object loses no reference, as the test counts by hand: 1 from new, one more for
    // each of the two successful queries, and 4 after AddRef. The failed query adds none.
    EXPECT_EQ(bytes->QueryInterface(IID_IUnknown, &object), S_OK);
    EXPECT_EQ(bytes->QueryInterface(IID_IStorage, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(bytes->AddRef(), 4u);
    EXPECT_EQ(bytes->Release(), 3u);
    EXPECT_EQ(bytes->Release(), 2u);
    EXPECT_EQ(bytes->Release(), 1u);
    EXPECT_EQ(bytes->Release(), 0u) << "deleted";
}

TEST(FileLockBytes, ACompoundFileLivesOnIt) {
    fixtures::TempDir dir;
    const std::string path = dir.file("doc.cfb");
    {
        LockBytesRef bytes;
        ASSERT_EQ(bytes->Init(U(path), 1, 0), S_OK);
        // Declared after bytes, so root is released first, while the object it writes through
        // still has the test's reference. Both are gone at the end of the block, before the file
        // is opened again.
        fixtures::ComPtr<IStorage> root;
        ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes.p, STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_CREATE, 0,
                                               root.out()),
                  S_OK);
        fixtures::WriteStream(root.get(), u"DisplayLists", fixtures::Pattern(9000, 2));
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    EXPECT_EQ(StgIsStorageFile(U(path)), S_OK);
    LockBytesRef bytes;
    ASSERT_EQ(bytes->Init(U(path), 0, 0), S_OK);
    fixtures::ComPtr<IStorage> root;
    ASSERT_EQ(StgOpenStorageOnILockBytes(bytes.p, nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, root.out()),
              S_OK);
    EXPECT_EQ(test::ReadStream(root.get(), u"DisplayLists"), fixtures::Pattern(9000, 2));
}

// Work and result of one thread. mismatches needs no lock, as one thread alone writes it and the
// test reads it after the threads have ended.
struct ReaderJob {
    suFileLockBytes* bytes;
    ULONGLONG offset;
    Bytes expected;
    int mismatches = 0;
};

// Repeats one positioned read 200 times. If another thread could move the position between the
// seek and the read, got would hold bytes from the wrong place and the count would rise.
DWORD ReadRepeatedly(void* parameter) {
    auto* job = static_cast<ReaderJob*>(parameter);
    Bytes got(job->expected.size());
    for (int k = 0; k < 200; ++k) {
        ULONG n = 0;
        if (job->bytes->ReadAt(At(job->offset), got.data(), static_cast<ULONG>(got.size()), &n) != S_OK ||
            got != job->expected)
            ++job->mismatches;
    }
    return 0;
}

TEST(FileLockBytes, PositionedReadsOfSeveralThreadsNeverInterleave) {
    fixtures::TempDir dir;
    const std::string path = dir.file("shared.bin");
    const Bytes data = fixtures::Pattern(64 * 1024, 8);
    ASSERT_TRUE(fixtures::WriteFileBytes(path, data));
    LockBytesRef bytes;
    ASSERT_EQ(bytes->Init(U(path), 0, 0), S_OK);
    std::vector<ReaderJob> jobs;
    for (int k = 0; k < 4; ++k) {
        const ULONGLONG offset = static_cast<ULONGLONG>(k) * 16000;
        jobs.push_back({bytes.p, offset, Bytes(data.begin() + offset, data.begin() + offset + 1000)});
    }
    std::vector<HANDLE> threads;
    // Threads start only once jobs is complete: a later push_back could move the elements and
    // leave a running thread with a dangling pointer.
    for (auto& job : jobs) threads.push_back(CreateThread(nullptr, 0, ReadRepeatedly, &job, 0, nullptr));
    ASSERT_EQ(WaitForMultipleObjects(static_cast<DWORD>(threads.size()), threads.data(), TRUE, INFINITE),
              WAIT_OBJECT_0);
    for (HANDLE t : threads) CloseHandle(t);
    for (const auto& job : jobs) EXPECT_EQ(job.mismatches, 0);
}

}  // namespace
}  // namespace qmdl
