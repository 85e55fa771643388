/*
 * Writes compound files through the structured-storage calls, then opens them again and compares
 * the streams, with 512-byte and with 4096-byte sectors. Between the two steps the tests read the
 * file's raw bytes to check header fields. Expected contents come from the same pattern call as
 * the written ones, so a stream is identified by its size and seed.
 */
#include "platform/compound_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/cstring.h"
#include "platform/memory_stream.h"
#include "platform/ole_storage.h"
#include "support/bytes.h"
#include "support/cfb_image.h"

namespace qmdl {
namespace {

using test::Bytes;
using test::ComPtr;

constexpr DWORD kRW = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kR = STGM_READ | STGM_SHARE_EXCLUSIVE;

std::u16string U16(const std::string& s) { return Utf8ToUtf16(s); }

HRESULT Create(const std::string& path, IStorage** out, DWORD mode = kRW | STGM_CREATE, ULONG sectorSize = 512) {
    STGOPTIONS options;
    options.ulSectorSize = sectorSize;
    return StgCreateStorageEx(U16(path).c_str(), mode, STGFMT_DOCFILE, 0, &options, nullptr, IID_IStorage,
                              reinterpret_cast<void**>(out));
}
HRESULT Open(const std::string& path, IStorage** out, DWORD mode = STGM_READ | STGM_SHARE_DENY_WRITE) {
    return StgOpenStorage(U16(path).c_str(), nullptr, mode, nullptr, 0, out);
}

class SectorSizes : public ::testing::TestWithParam<ULONG> {};

TEST_P(SectorSizes, StreamsOfEverySizeRoundTrip) {
    test::TempDir dir;
    const std::string path = dir.file("sizes.cfb");
    // The sizes straddle two limits of the format: 64 bytes is one mini sector, and streams below
    // 4096 bytes live in the mini stream while longer ones get regular sectors.
    const std::vector<std::size_t> sizes = {0, 1, 63, 64, 65, 4095, 4096, 4097, 100000};
    {
        // The inner scope drops the root storage before the file's bytes are read.
        ComPtr<IStorage> root;
        ASSERT_EQ(Create(path, root.out(), kRW | STGM_CREATE, GetParam()), S_OK);
        for (std::size_t k = 0; k < sizes.size(); ++k)
            test::WriteStream(root.get(), U16("s" + std::to_string(sizes[k])), test::Pattern(sizes[k], k));
    }
    const Bytes file = test::ReadFileBytes(path);
    ASSERT_GE(file.size(), 512u);
    EXPECT_EQ(test::LoadLE16(&file[26]), GetParam() == 4096 ? 4 : 3) << "major version";
    EXPECT_EQ(file.size() % GetParam(), 0u);
    ComPtr<IStorage> root;
    ASSERT_EQ(Open(path, root.out()), S_OK);
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        EXPECT_EQ(test::ReadStream(root.get(), U16("s" + std::to_string(sizes[k]))), test::Pattern(sizes[k], k))
            << sizes[k];
    }
}

TEST_P(SectorSizes, LargeStreamNeedsDifat) {
    test::TempDir dir;
    const std::string path = dir.file("large.cfb");
    // 20 MB is 40960 sectors of 512 bytes. One FAT sector maps 128 of them, so 320 FAT sectors are
    // needed, and the header has room for only 109. With 4096-byte sectors 5 suffice for this
    // stream.
    const Bytes data = test::Pattern(20u << 20, 7);
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(Create(path, root.out(), kRW | STGM_CREATE, GetParam()), S_OK);
        test::WriteStream(root.get(), u"big", data);
        test::WriteStream(root.get(), u"small", test::Pattern(100, 1));
    }
    const Bytes file = test::ReadFileBytes(path);
    if (GetParam() == 512) {
        // The header keeps its count of DIFAT sectors at offset 72.
        EXPECT_GT(test::LoadLE32(&file[72]), 0u) << "20 MB in 512-byte sectors needs DIFAT sectors";
    }
    ComPtr<IStorage> root;
    ASSERT_EQ(Open(path, root.out()), S_OK);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing 20 MB.
    EXPECT_TRUE(test::ReadStream(root.get(), u"big") == data);
    EXPECT_EQ(test::ReadStream(root.get(), u"small"), test::Pattern(100, 1));
}

INSTANTIATE_TEST_SUITE_P(Both, SectorSizes, ::testing::Values(512u, 4096u));

}  // namespace
}  // namespace qmdl
