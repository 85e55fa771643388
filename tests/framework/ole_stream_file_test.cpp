/*
 * Checks file-style access to OLE streams, first over streams inside an in-memory compound storage
 * and then over memory streams without a storage. The storage tests begin from a fresh root, write
 * through one file object and read back through another, so the data has to survive in the storage
 * itself. Failed opens must report a cause and leave the file without a stream. The last tests
 * pass a raw stream between file objects and then drive the memory stream directly.
 */
#include "framework/ole_stream_file.h"

#include <gtest/gtest.h>

#include "fixtures/cfb_image.h"
#include "platform/cfb/memory_stream.h"
#include "platform/cfb/storage_entry_points.h"
#include "support/storage_reads.h"

namespace qmdl {
namespace {

using fixtures::Bytes;
using fixtures::ComPtr;

ComPtr<IStorage> NewStorage() {
    ComPtr<ILockBytes> bytes;
    EXPECT_EQ(CreateMemoryLockBytes(nullptr, 0, bytes.out()), S_OK);
    ComPtr<IStorage> root;
    // The local reference to the lock bytes ends on return, so the returned storage must hold its
    // own.
    EXPECT_EQ(StgCreateDocfileOnILockBytes(bytes.get(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, root.out()), S_OK);
    return root;
}

TEST(COleStreamFile, CreatesWritesAndReadsAStreamOfAStorage) {
    auto root = NewStorage();
    {
        // The block destroys the writer before the same stream is opened again with exclusive
        // sharing.
        COleStreamFile file;
        ASSERT_TRUE(file.CreateStream(root.get(), u"Contents", 0x1012));
        file.Write("hello world", 11);
        EXPECT_EQ(file.GetLength(), 11u);
        EXPECT_EQ(file.Seek(-5, CFile::end), 6u);
        // Five back from 11 is 6; cutting the length to 8 then drops "rld" and leaves "hello wo".
        file.SetLength(8);
        file.Flush();
    }
    COleStreamFile file;
    ASSERT_TRUE(file.OpenStream(root.get(), u"Contents", CFile::modeRead | CFile::shareExclusive));
    // Eight bytes are read into sixteen zeroed ones, so a terminator remains for the string
    // comparison.
    char text[16] = {};
    EXPECT_EQ(file.Read(text, sizeof text), 8u);
    EXPECT_STREQ(text, "hello wo");
    EXPECT_EQ(file.GetPosition(), 8u);
    EXPECT_THROW(file.Write("x", 1), CFileException) << "opened for reading";
    EXPECT_THROW(file.Seek(-100, CFile::begin), CFileException);
}

TEST(COleStreamFile, OpenFailuresFillTheFileException) {
    auto root = NewStorage();
    COleStreamFile file;
    CFileException error;
    EXPECT_FALSE(file.OpenStream(root.get(), u"missing", 0x10, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(error.m_lOsError, STG_E_FILENOTFOUND);
    EXPECT_EQ(file.GetStream(), nullptr);
    EXPECT_FALSE(file.CreateStream(root.get(), u"bad/name", 0x1012, &error));
    EXPECT_EQ(error.m_cause, CFileException::badPath);
    // Both opens failed, so even a read of zero bytes must throw.
    EXPECT_THROW(file.Read(nullptr, 0), CFileException) << "a closed file";
}

TEST(COleStreamFile, MemoryStreamAttachAndDetach) {
    COleStreamFile file;
    ASSERT_TRUE(file.CreateMemoryStream());
    const Bytes data = fixtures::Pattern(100000, 3);
    file.Write(data.data(), static_cast<UINT>(data.size()));
    // The position travels with the stream: without this rewind the other file would start reading
    // at 100000, the end.
    file.SeekToBegin();
    IStream* stream = file.Detach();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(file.GetStream(), nullptr);
    COleStreamFile other;
    other.Attach(stream);
    Bytes back(data.size());
    EXPECT_EQ(other.Read(back.data(), static_cast<UINT>(back.size())), data.size());
    EXPECT_EQ(back, data);
    ComPtr<IStream> clone;
    ASSERT_EQ(other.GetStream()->Clone(clone.out()), S_OK);
    EXPECT_EQ(test::ReadAll(clone.get()), data) << "a clone shares the bytes";
}

TEST(MemoryStream, StartsWithItsInitialBytesAndGrows) {
    const BYTE init[] = {1, 2, 3};
    ComPtr<IStream> s(SHCreateMemStream(init, 3));
    ASSERT_TRUE(s);
    EXPECT_EQ(test::ReadAll(s.get()), (Bytes{1, 2, 3}));
    // Writing at 5 past a length of 3 leaves bytes 3 and 4 as zeros.
    ASSERT_EQ(s->Seek(LARGE_INTEGER{.QuadPart = 5}, STREAM_SEEK_SET, nullptr), S_OK);
    ASSERT_EQ(s->Write("\x09", 1, nullptr), S_OK);
    EXPECT_EQ(test::ReadAll(s.get()), (Bytes{1, 2, 3, 0, 0, 9}));
    EXPECT_EQ(s->Seek(LARGE_INTEGER{.QuadPart = -1}, STREAM_SEEK_SET, nullptr), STG_E_INVALIDFUNCTION);
    void* unknown = nullptr;
    EXPECT_EQ(s->QueryInterface(IID_IStorage, &unknown), E_NOINTERFACE);
    ASSERT_EQ(s->QueryInterface(IID_ISequentialStream, &unknown), S_OK);
    // The successful query added a reference that the raw pointer won't release; dropping it here
    // leaves the one held by s.
    EXPECT_EQ(s->Release(), 1u);
}

}  // namespace
}  // namespace qmdl
