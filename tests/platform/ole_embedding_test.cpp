// The platform's metafile handles and OLE embedding services: copies of the
// bytes, no playback, and media released the way they say.
#include "platform/ole_embedding.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/enh_metafile.h"

namespace qmdl {
namespace {

std::vector<BYTE> BitsOf(HENHMETAFILE metafile) {
    std::vector<BYTE> bytes(GetEnhMetaFileBits(metafile, 0, nullptr));
    EXPECT_EQ(GetEnhMetaFileBits(metafile, static_cast<UINT>(bytes.size()), bytes.data()), bytes.size());
    return bytes;
}

TEST(EnhMetaFile, HandlesHoldCopies) {
    std::vector<BYTE> source = {1, 2, 3, 4};
    HENHMETAFILE metafile = SetEnhMetaFileBits(static_cast<UINT>(source.size()), source.data());
    ASSERT_NE(metafile, nullptr);
    source[0] = 9;
    EXPECT_EQ(BitsOf(metafile), (std::vector<BYTE>{1, 2, 3, 4}));
    BYTE two[2] = {};
    EXPECT_EQ(GetEnhMetaFileBits(metafile, 2, two), 2u);
    EXPECT_EQ(two[1], 2);

    HENHMETAFILE copy = CopyEnhMetaFile(metafile, nullptr);
    auto* duplicate = static_cast<HENHMETAFILE>(OleDuplicateData(metafile, CF_ENHMETAFILE, 0));
    EXPECT_TRUE(DeleteEnhMetaFile(metafile));
    EXPECT_EQ(BitsOf(copy), (std::vector<BYTE>{1, 2, 3, 4}));
    EXPECT_EQ(BitsOf(duplicate), (std::vector<BYTE>{1, 2, 3, 4}));
    // Nothing is ever played.
    const RECT rect{0, 0, 10, 10};
    EXPECT_EQ(PlayEnhMetaFile(nullptr, copy, &rect), FALSE);
    EXPECT_TRUE(DeleteEnhMetaFile(copy));
    EXPECT_TRUE(DeleteEnhMetaFile(duplicate));

    EXPECT_EQ(SetEnhMetaFileBits(0, source.data()), nullptr);
    EXPECT_EQ(SetEnhMetaFileBits(4, nullptr), nullptr);
    EXPECT_EQ(CopyEnhMetaFile(nullptr, nullptr), nullptr);
    EXPECT_EQ(GetEnhMetaFileBits(nullptr, 0, nullptr), 0u);
    EXPECT_FALSE(DeleteEnhMetaFile(nullptr));
}

class Releaser : public IUnknown {
public:
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    ULONG refs = 1;
};

TEST(OleEmbedding, RunDuplicateRelease) {
    Releaser object;
    EXPECT_EQ(OleRun(&object), S_OK);
    EXPECT_EQ(OleRun(nullptr), E_INVALIDARG);

    const BYTE bytes[] = {7};
    HENHMETAFILE metafile = SetEnhMetaFileBits(1, bytes);
    EXPECT_EQ(OleDuplicateData(metafile, 2, 0), nullptr);  // only metafiles
    EXPECT_EQ(OleDuplicateData(nullptr, CF_ENHMETAFILE, 0), nullptr);

    // A medium with a releaser gives it back and frees nothing itself.
    STGMEDIUM lent{TYMED_ENHMF, metafile, &object};
    ReleaseStgMedium(&lent);
    EXPECT_EQ(object.refs, 0u);
    EXPECT_EQ(lent.hEnhMetaFile, nullptr);
    // One without frees its metafile (the leak check sees it).
    STGMEDIUM owned{TYMED_ENHMF, metafile, nullptr};
    ReleaseStgMedium(&owned);
    EXPECT_EQ(owned.tymed, static_cast<DWORD>(TYMED_NULL));
    ReleaseStgMedium(nullptr);
}

}  // namespace
}  // namespace qmdl
