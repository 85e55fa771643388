/*
 * Checks the compound file reader and writer from both ends. Many tests write elements through
 * IStorage and IStream, release the root and open the result again, on disk through Create and
 * Open or in a byte array through ILockBytes. Others lay out an image by hand, with chosen
 * directory links and chains, and only read it, while CheckTree parses written bytes itself. An
 * open element is held exclusively and a direct-mode file is read back after its root is released,
 * hence the inner blocks. Each test has its own directory or byte array, so no state passes
 * between them.
 */
#include "platform/cfb/compound_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "fixtures/bytes.h"
#include "fixtures/cfb_image.h"
#include "platform/cfb/memory_stream.h"
#include "platform/cfb/storage_entry_points.h"
#include "platform/utf_conversion.h"
#include "support/storage_reads.h"

namespace qmdl {
namespace {

using fixtures::Bytes;
using fixtures::ComPtr;
using fixtures::Concat;

// Direct mode: without STGM_TRANSACTED a root needs no Commit, and tests that want a transaction
// add that flag. Streams are refused without share-exclusive, so both constants include it.
constexpr DWORD kRW = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;
constexpr DWORD kR = STGM_READ | STGM_SHARE_EXCLUSIVE;

std::u16string U16(const std::string& s) { return Utf8ToUtf16(s); }

// Goes through StgCreateStorageEx because its options carry a sector size, for which
// StgCreateDocfile has no parameter. The default mode replaces an existing file; kRW alone answers
// STG_E_FILEALREADYEXISTS for one.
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
    fixtures::TempDir dir;
    const std::string path = dir.file("sizes.cfb");
    // Values on both sides of the two limits that change the layout: 64, one mini sector, and
    // 4096, where a stream moves from the mini stream to sectors of its own.
    const std::vector<std::size_t> sizes = {0, 1, 63, 64, 65, 4095, 4096, 4097, 100000};
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(Create(path, root.out(), kRW | STGM_CREATE, GetParam()), S_OK);
        for (std::size_t k = 0; k < sizes.size(); ++k)
            fixtures::WriteStream(root.get(), U16("s" + std::to_string(sizes[k])), fixtures::Pattern(sizes[k], k));
    }
    const Bytes file = fixtures::ReadFileBytes(path);
    ASSERT_GE(file.size(), 512u);
    EXPECT_EQ(fixtures::LoadLE16(&file[26]), GetParam() == 4096 ? 4 : 3) << "major version";
    EXPECT_EQ(file.size() % GetParam(), 0u);
    ComPtr<IStorage> root;
    ASSERT_EQ(Open(path, root.out()), S_OK);
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        EXPECT_EQ(test::ReadStream(root.get(), U16("s" + std::to_string(sizes[k]))), fixtures::Pattern(sizes[k], k))
            << sizes[k];
    }
}

TEST_P(SectorSizes, LargeStreamNeedsDifat) {
    fixtures::TempDir dir;
    const std::string path = dir.file("large.cfb");
    const Bytes data = fixtures::Pattern(20u << 20, 7);
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(Create(path, root.out(), kRW | STGM_CREATE, GetParam()), S_OK);
        fixtures::WriteStream(root.get(), u"big", data);
        fixtures::WriteStream(root.get(), u"small", fixtures::Pattern(100, 1));
    }
    const Bytes file = fixtures::ReadFileBytes(path);
    // 20 MiB are 40960 sectors of 512 bytes, whose entries alone fill 320 FAT sectors, more than
    // the 109 the header can list. In 4096-byte sectors the stream's 5120 entries fit in 5 FAT
    // sectors, so nothing is expected of the DIFAT there.
    if (GetParam() == 512) {
        EXPECT_GT(fixtures::LoadLE32(&file[72]), 0u) << "20 MB in 512-byte sectors needs DIFAT sectors";
    }
    ComPtr<IStorage> root;
    ASSERT_EQ(Open(path, root.out()), S_OK);
    EXPECT_TRUE(test::ReadStream(root.get(), u"big") == data);
    EXPECT_EQ(test::ReadStream(root.get(), u"small"), fixtures::Pattern(100, 1));
}

INSTANTIATE_TEST_SUITE_P(Both, SectorSizes, ::testing::Values(512u, 4096u));

// Checks the red-black tree of one storage in a raw image: order by the
// format's name comparison, no red node with a red child, one black height.
int CheckTree(const Bytes& file, std::size_t dirOffset, DWORD id, std::u16string* low, std::u16string* high,
              std::vector<std::u16string>& inorder) {
    // An empty link counts as a black leaf of height 1, the base from which the black heights of
    // both sides are built up.
    if (id == 0xFFFFFFFFu) return 1;
    // Treats the directory as one unbroken run of 128-byte entries from dirOffset, so the check
    // works only for files whose directory chain is contiguous.
    const std::size_t at = dirOffset + 128 * static_cast<std::size_t>(id);
    std::u16string name;
    // The length at offset 64 counts bytes and includes the two of the terminator, so "abc" has 8
    // and the loop takes the units at 0, 2 and 4.
    for (int k = 0; k + 2 < fixtures::LoadLE16(&file[at + 64]); k += 2) name.push_back(fixtures::LoadLE16(&file[at + k]));
    const bool red = file[at + 67] == 0;
    const DWORD left = fixtures::LoadLE32(&file[at + 68]), right = fixtures::LoadLE32(&file[at + 72]);
    // Only the colour of the direct children is tested here; theirs are tested when the recursion
    // reaches them. An empty child counts as black.
    for (DWORD child : {left, right}) {
        if (red && child != 0xFFFFFFFFu) {
            EXPECT_EQ(file[dirOffset + 128 * child + 67], 1) << "red node with a red child";
        }
    }
    // The current name bounds both sides: it is the upper limit on the left and the lower limit on
    // the right, and limits from further up are passed down. A node misplaced deep in the tree is
    // therefore caught even if it is in order with its parent.
    const int lh = CheckTree(file, dirOffset, left, low, &name, inorder);
    inorder.push_back(name);
    const int rh = CheckTree(file, dirOffset, right, &name, high, inorder);
    // Null means no limit on that side, as at the top and along the outer edges. The comparison is
    // strict, so two names that differ only in case fail too.
    if (low) {
        EXPECT_LT(cfb::CompareNames(*low, name), 0);
    }
    if (high) {
        EXPECT_GT(cfb::CompareNames(*high, name), 0);
    }
    EXPECT_EQ(lh, rh) << "black heights differ";
    return lh + (red ? 0 : 1);
}

TEST(CompoundFile, ThousandElementsWriteABalancedTreeAndEnumerateInTreeOrder) {
    fixtures::TempDir dir;
    const std::string path = dir.file("many.cfb");
    std::vector<std::u16string> names;
    // 7 shares no factor with 1000, so each number from 0 to 999 occurs once and no two names
    // collide. Names have 2 to 4 units with the short prefix and 7 to 9 with the long one, so
    // length decides many comparisons.
    for (int k = 0; k < 1000; ++k) names.push_back(U16((k % 3 ? "Stream" : "s") + std::to_string(k * 7 % 1000)));
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(Create(path, root.out()), S_OK);
        for (std::size_t k = 0; k < names.size(); ++k) {
            if (k % 10 == 0) {
                ComPtr<IStorage> sub;
                ASSERT_EQ(root->CreateStorage(names[k].c_str(), kRW, 0, 0, sub.out()), S_OK);
            } else {
                fixtures::WriteStream(root.get(), names[k], fixtures::Pattern(k, k));
            }
        }
    }
    std::vector<std::u16string> sorted = names;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return cfb::CompareNames(a, b) < 0; });

    const Bytes file = fixtures::ReadFileBytes(path);
    // Offset 48 of the header holds the number of the first directory sector; sector 0 starts
    // after the 512-byte header, hence the + 1.
    const std::size_t dirOffset = (fixtures::LoadLE32(&file[48]) + 1) * 512;
    std::vector<std::u16string> inorder;
    // The root entry is number 0 and so lies at dirOffset itself; its child link at 76 leads to
    // the top of the tree, where no name sets a limit yet.
    CheckTree(file, dirOffset, fixtures::LoadLE32(&file[dirOffset + 76]), nullptr, nullptr, inorder);
    EXPECT_EQ(inorder, sorted);

    ComPtr<IStorage> root;
    ASSERT_EQ(Open(path, root.out()), S_OK);
    // Enumeration must give the order of the tree and not that of creation, which began with s0,
    // Stream7 and Stream14.
    EXPECT_EQ(test::ElementNames(root.get()), sorted);
    EXPECT_EQ(test::ElementNames(root.get()), sorted) << "stable across calls";
    EXPECT_EQ(test::ReadStream(root.get(), names[999]), fixtures::Pattern(999, 999));
}

TEST(CompoundFile, TreeOrderComparesLengthFirstThenUpperCase) {
    EXPECT_LT(cfb::CompareNames(u"zz", u"aaa"), 0);
    EXPECT_EQ(cfb::CompareNames(u"abc", u"ABC"), 0);
    EXPECT_LT(cfb::CompareNames(u"ABC", u"abd"), 0);
    EXPECT_GT(cfb::CompareNames(u"a_", u"ab"), 0) << "upper-cased: '_' (0x5F) sorts after 'B' (0x42), though before 'b'";
    EXPECT_EQ(cfb::CompareNames(u"\u00e9t\u00e9", u"\u00c9T\u00c9"), 0);
    // Units next to the letters keep their values; letters beside other
    // units fold all the same.
    const struct {
        std::u16string_view a, b;
        // Only the sign is compared, so the table holds whatever size of value CompareNames
        // returns.
        int sign;
    } cases[] = {
        {u"`", u"@", 1},            // 0x60 is not a letter: it stays above '@'
        {u"{", u"[", 1},            // nor is 0x7B, above '['
        {u"a", u"@", 1},            // 'A' 0x41 after '@' 0x40
        {u"z", u"[", -1},           // 'Z' 0x5A before '[' 0x5B
        {u"x\u00e9y", u"X\u00c9Y", 0},
        {u"\u00e9", u"z", 1},       // 0xC9 after 'Z'
        {u"\u00ff", u"\u0178", 0},  // ÿ upper-cases to Ÿ, outside Latin-1
        {u"\u0100", u"\u0101", 0},
        {u"\u4e2d", u"\u4e2e", -1},
    };
    for (const auto& c : cases) {
        const int got = cfb::CompareNames(c.a, c.b);
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << fixtures::ToHex(Bytes(c.a.begin(), c.a.end()));
        EXPECT_EQ(-((got > 0) - (got < 0)), [&] { const int r = cfb::CompareNames(c.b, c.a); return (r > 0) - (r < 0); }());
    }
}

TEST(CompoundFile, ReadsAnyValidTreeShape) {
    // A right-leaning chain, all black apart from colours no reader checks.
    std::vector<fixtures::RawEntry> entries(5);
    entries[0].name = u"Root Entry";
    entries[0].type = 5;
    entries[0].child = 1;
    entries[1].name = u"a";
    entries[1].type = 2;
    // The elements of the root link only to the right: a, then bb, then ccc. That is in order,
    // since shorter names come first, but unbalanced, which a reader must accept.
    entries[1].right = 2;
    entries[1].data = fixtures::Pattern(10, 1);
    entries[2].name = u"bb";
    entries[2].type = 1;
    entries[2].right = 3;
    entries[2].child = 4;
    entries[2].forceSize = 12345;  // storages with a size are tolerated
    entries[3].name = u"ccc";
    entries[3].type = 2;
    entries[3].color = 0;
    entries[3].data = fixtures::Pattern(5000, 3);
    entries[4].name = u"inner";
    entries[4].type = 2;
    entries[4].data = fixtures::Pattern(1, 4);
    ComPtr<ILockBytes> bytes;
    const Bytes image = fixtures::BuildRawImage(entries);
    ASSERT_EQ(CreateMemoryLockBytes(image.data(), image.size(), bytes.out()), S_OK);
    ComPtr<IStorage> root;
    ASSERT_EQ(StgOpenStorageOnILockBytes(bytes.get(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, root.out()), S_OK);
    EXPECT_EQ(test::ElementNames(root.get()), (std::vector<std::u16string>{u"a", u"bb", u"ccc"}));
    EXPECT_EQ(test::ReadStream(root.get(), u"A"), fixtures::Pattern(10, 1)) << "names match without regard to case";
    EXPECT_EQ(test::ReadStream(root.get(), u"ccc"), fixtures::Pattern(5000, 3));
    ComPtr<IStorage> sub;
    ASSERT_EQ(root->OpenStorage(u"bb", nullptr, kR, nullptr, 0, sub.out()), S_OK);
    EXPECT_EQ(test::ReadStream(sub.get(), u"inner"), fixtures::Pattern(1, 4));
}

TEST(CompoundFile, ReadsTreesOutOfOrderKeepingTheFirstOfEachName) {
    // A sloppy writer's tree: "ccc" left of "bb", "a" right of it, and a
    // second "BB" after the first in tree order.
    std::vector<fixtures::RawEntry> entries(5);
    entries[0].name = u"Root Entry", entries[0].type = 5, entries[0].child = 1;
    // Walking left, node, right gives ccc, bb, a, BB, so the first of the two equal names is the
    // one with 30 bytes. A search that trusted the links would look for "ccc" to the right of "bb"
    // and miss it, since it hangs on the left.
    entries[1].name = u"bb", entries[1].left = 2, entries[1].right = 3, entries[1].data = fixtures::Pattern(30, 1);
    entries[2].name = u"ccc", entries[2].data = fixtures::Pattern(40, 2);
    entries[3].name = u"a", entries[3].right = 4, entries[3].data = fixtures::Pattern(50, 3);
    entries[4].name = u"BB", entries[4].data = fixtures::Pattern(60, 4);
    ComPtr<ILockBytes> bytes;
    const Bytes image = fixtures::BuildRawImage(entries);
    ASSERT_EQ(CreateMemoryLockBytes(image.data(), image.size(), bytes.out()), S_OK);
    ComPtr<IStorage> root;
    ASSERT_EQ(StgOpenStorageOnILockBytes(bytes.get(), nullptr, kR, nullptr, 0, root.out()), S_OK);
    EXPECT_EQ(test::ElementNames(root.get()), (std::vector<std::u16string>{u"a", u"bb", u"ccc"}));
    EXPECT_EQ(test::ReadStream(root.get(), u"a"), fixtures::Pattern(50, 3));
    EXPECT_EQ(test::ReadStream(root.get(), u"Bb"), fixtures::Pattern(30, 1));
    EXPECT_EQ(test::ReadStream(root.get(), u"CCC"), fixtures::Pattern(40, 2));
}

// Rewrites the contiguous chain of order.size() units from first so that
// it visits them in order (its k-th piece then lies in unit first +
// order[k]), moving the bytes to match.
struct ChainSite {
    // Both take a unit number, counted in sectors or in mini sectors, and answer an offset into
    // the image, so that Reorder works on the FAT and the mini FAT alike.
    std::function<std::size_t(std::uint32_t)> at, link;  // a unit's bytes and its table entry
    std::size_t unitBytes, startField;
};
// order must be a permutation of 0 to size - 1 and not empty. With first = 10 and {1, 0}, piece 0
// moves to unit 11 and piece 1 to unit 10, the start field becomes 11, link 11 points to 10 and
// link 10 ends the chain.
void Reorder(Bytes& image, std::uint32_t first, const std::vector<std::uint32_t>& order, const ChainSite& site) {
    // All pieces are copied out before the first is written back, because a write may land on a
    // unit whose bytes are still needed.
    std::vector<Bytes> pieces;
    for (std::uint32_t k = 0; k < order.size(); ++k)
        pieces.emplace_back(image.begin() + site.at(first + k), image.begin() + site.at(first + k) + site.unitBytes);
    for (std::size_t k = 0; k < order.size(); ++k) {
        std::copy(pieces[k].begin(), pieces[k].end(), image.begin() + site.at(first + order[k]));
        fixtures::Put32(image, site.link(first + order[k]), k + 1 < order.size() ? first + order[k + 1] : fixtures::kEndOfChain);
    }
    fixtures::Put32(image, site.startField, first + order[0]);
}

TEST(CompoundFile, ReadsChainsInAnyOrderAtAnyOffset) {
    // "small" starts three mini sectors into the mini stream, so that its
    // eight cross from the mini stream's first sector into its second.
    std::vector<fixtures::RawEntry> entries(4);
    entries[0].name = u"Root Entry", entries[0].type = 5, entries[0].child = 2;
    entries[1].name = u"big", entries[1].data = fixtures::Pattern(8 * 512, 1);
    // Exactly 4096 bytes, the smallest size that gets sectors of its own, and eight units long, as
    // the orders below need.
    entries[2].name = u"pad", entries[2].left = 1, entries[2].right = 3, entries[2].data = fixtures::Pattern(3 * 64, 2);
    // pad takes mini sectors 0 to 2 and small 3 to 10. A 512-byte sector holds eight, so 3 to 7
    // lie in the first sector of the mini stream and 8 to 10 in the second.
    entries[3].name = u"small", entries[3].data = fixtures::Pattern(8 * 64, 3);
    fixtures::RawLayout l;
    const Bytes base = fixtures::BuildRawImage(entries, 512, &l);
    const ChainSite sectors{[&](std::uint32_t u) { return l.SectorOffset(u); }, [&](std::uint32_t u) { return l.FatEntry(u); },
                            512, l.DirEntry(1) + 116};
    // Finds a mini sector by plain offset from the first sector of the mini stream, which is right
    // only while that stream is in one piece.
    const ChainSite minis{[&](std::uint32_t u) { return l.SectorOffset(l.firstMiniStream) + 64 * std::size_t{u}; },
                          [&](std::uint32_t u) { return l.MiniFatEntry(u); }, 64, l.DirEntry(3) + 116};
    // The mini stream is itself an ordinary chain in the FAT, started from the root entry, so the
    // same function can reorder it.
    const ChainSite miniStream{[&](std::uint32_t u) { return l.SectorOffset(u); }, [&](std::uint32_t u) { return l.FatEntry(u); },
                               512, l.DirEntry(0) + 116};
    // The orders range from one single run to no run at all. {0, 1, 2, 5, 6, 7, 3, 4} has two
    // breaks, one forward and one backward, which a reader that fetches adjacent units together
    // must notice.
    const std::vector<std::vector<std::uint32_t>> orders = {
        {0, 1, 2, 3, 4, 5, 6, 7}, {7, 6, 5, 4, 3, 2, 1, 0}, {1, 0, 3, 2, 5, 4, 7, 6},
        {0, 1, 2, 5, 6, 7, 3, 4}, {4, 5, 6, 7, 0, 1, 2, 3}, {0, 2, 4, 6, 1, 3, 5, 7},
    };
    struct Target {
        const char* what;
        std::u16string name;
        const ChainSite* site;
        std::uint32_t first;
        bool swapMiniStream;  // and its two sectors too
    };
    const std::vector<Target> targets = {
        {"sectors", u"big", &sectors, l.starts[1], false},
        {"mini sectors", u"small", &minis, l.starts[3], false},
        {"mini sectors over a reordered mini stream", u"small", &minis, l.starts[3], true},
    };
    // Offset and count, chosen around unit borders: {63, 2} crosses from one mini sector to the
    // next, {511, 2} from one sector to the next, {60, 130} touches three mini sectors, and {0,
    // 100000} asks for more than there is.
    const std::vector<std::pair<ULONGLONG, ULONG>> reads = {
        {0, 1}, {0, 64}, {1, 63}, {63, 2}, {60, 130}, {100, 512}, {511, 2}, {512, 513}, {0, 4096}, {3000, 2000}, {0, 100000}};
    for (const auto& t : targets) {
        for (const auto& order : orders) {
            Bytes image = base;
            Reorder(image, t.first, order, *t.site);  // while the mini stream is still in one piece
            if (t.swapMiniStream) Reorder(image, l.firstMiniStream, {1, 0}, miniStream);
            ComPtr<ILockBytes> bytes;
            ASSERT_EQ(CreateMemoryLockBytes(image.data(), image.size(), bytes.out()), S_OK);
            ComPtr<IStorage> root;
            ASSERT_EQ(StgOpenStorageOnILockBytes(bytes.get(), nullptr, kR, nullptr, 0, root.out()), S_OK) << t.what;
            ComPtr<IStream> stream;
            ASSERT_EQ(root->OpenStream(t.name.c_str(), nullptr, kR, 0, stream.out()), S_OK);
            const Bytes& data = t.name == u"big" ? entries[1].data : entries[3].data;
            for (const auto& [offset, count] : reads) {
                if (offset >= data.size()) continue;
                Bytes got(count);
                ULONG n = 0;
                ASSERT_EQ(stream->Seek(LARGE_INTEGER{.QuadPart = static_cast<LONGLONG>(offset)}, STREAM_SEEK_SET, nullptr), S_OK);
                ASSERT_EQ(stream->Read(got.data(), count, &n), S_OK);
                // A read that runs past the end is cut to what is left and still answers S_OK:
                // {3000, 2000} on "big" gives 1096 bytes.
                const std::size_t expected = std::min<std::size_t>(count, data.size() - offset);
                got.resize(n);
                // The count is tested first; with a wrong n, std::equal could run past the end of
                // data.
                EXPECT_TRUE(n == expected && std::equal(got.begin(), got.end(), data.begin() + offset))
                    << t.what << ", order from " << order[0] << order[1] << ", read " << count << " at " << offset;
            }
            // "pad" was not reordered itself, but its mini sectors share the first sector of the
            // mini stream with "small", so it shows whether moving that sector or its neighbours
            // did damage.
            EXPECT_EQ(test::ReadStream(root.get(), u"pad"), entries[2].data) << t.what;
        }
    }
}

TEST(CompoundFile, NestedStoragesClassIdsStateBitsAndTimes) {
    fixtures::TempDir dir;
    const std::string path = dir.file("nested.cfb");
    const GUID a{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}}, b{0xAABBCCDD, 0xEEFF, 0x1122, {0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0}};
    const FILETIME when{0x11223344, 0x01D00000};
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(Create(path, root.out()), S_OK);
        ASSERT_EQ(WriteClassStg(root.get(), a), S_OK);
        // Declared from the outside in, so at the end of the block they are released from the
        // innermost outwards, and root last.
        ComPtr<IStorage> s1, s2, s3;
        ASSERT_EQ(root->CreateStorage(u"one", kRW, 0, 0, s1.out()), S_OK);
        ASSERT_EQ(s1->CreateStorage(u"two", kRW, 0, 0, s2.out()), S_OK);
        ASSERT_EQ(s2->CreateStorage(u"three", kRW, 0, 0, s3.out()), S_OK);
        ASSERT_EQ(s3->SetClass(b), S_OK);
        // The second argument is a mask: only the bits in it are changed. 0xF0F0 under 0xFF00 on a
        // fresh storage leaves 0xF000, which is the value checked after reopening.
        ASSERT_EQ(s3->SetStateBits(0xF0F0, 0xFF00), S_OK);
        fixtures::WriteStream(s3.get(), u"leaf", fixtures::Pattern(3, 3));
        ASSERT_EQ(s2->SetElementTimes(u"three", &when, nullptr, &when), S_OK);
        ComPtr<IStream> empty;
        ASSERT_EQ(s2->CreateStream(u"empty", kRW, 0, 0, empty.out()), S_OK);
    }
    ComPtr<IStorage> root;
    ASSERT_EQ(Open(path, root.out()), S_OK);
    CLSID got{};
    ASSERT_EQ(ReadClassStg(root.get(), &got), S_OK);
    EXPECT_EQ(got, a);
    ComPtr<IStorage> s1, s2, s3;
    ASSERT_EQ(root->OpenStorage(u"one", nullptr, kR, nullptr, 0, s1.out()), S_OK);
    ASSERT_EQ(s1->OpenStorage(u"two", nullptr, kR, nullptr, 0, s2.out()), S_OK);
    EXPECT_EQ(test::ReadStream(s2.get(), u"empty"), Bytes{});
    ASSERT_EQ(s2->OpenStorage(u"three", nullptr, kR, nullptr, 0, s3.out()), S_OK);
    STATSTG st{};
    ASSERT_EQ(s3->Stat(&st, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(std::u16string(st.pwcsName), u"three");
    CoTaskMemFree(st.pwcsName);
    EXPECT_EQ(st.clsid, b);
    EXPECT_EQ(st.grfStateBits, 0xF000u);
    EXPECT_EQ(st.mtime, when);
    EXPECT_EQ(st.ctime, when);
    EXPECT_EQ(test::ReadStream(s3.get(), u"leaf"), fixtures::Pattern(3, 3));
}

TEST(CompoundFile, RenameAndRecursiveDestroy) {
    fixtures::TempDir dir;
    const std::string path = dir.file("edit.cfb");
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(Create(path, root.out()), S_OK);
        fixtures::WriteStream(root.get(), u"keep", fixtures::Pattern(5000, 1));
        fixtures::WriteStream(root.get(), u"old", fixtures::Pattern(20, 2));
        ComPtr<IStorage> sub, deeper;
        ASSERT_EQ(root->CreateStorage(u"tree", kRW, 0, 0, sub.out()), S_OK);
        ASSERT_EQ(sub->CreateStorage(u"deeper", kRW, 0, 0, deeper.out()), S_OK);
        fixtures::WriteStream(deeper.get(), u"x", fixtures::Pattern(9000, 3));
    }
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(Open(path, root.out(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE | STGM_TRANSACTED), S_OK);
        EXPECT_EQ(root->RenameElement(u"old", u"keep"), STG_E_ACCESSDENIED) << "the new name exists";
        EXPECT_EQ(root->RenameElement(u"missing", u"x"), STG_E_FILENOTFOUND);
        EXPECT_EQ(root->RenameElement(u"old", u"a/b"), STG_E_INVALIDNAME);
        EXPECT_EQ(root->RenameElement(u"old", u"_MO_VERSION_8000"), S_OK);
        // Destroys the storage with everything below it, here "deeper" and its 9000-byte stream;
        // the second call shows that the change is visible before the commit.
        EXPECT_EQ(root->DestroyElement(u"tree"), S_OK);
        EXPECT_EQ(root->DestroyElement(u"tree"), STG_E_FILENOTFOUND);
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    ComPtr<IStorage> root;
    ASSERT_EQ(Open(path, root.out()), S_OK);
    EXPECT_EQ(test::ElementNames(root.get()), (std::vector<std::u16string>{u"keep", u"_MO_VERSION_8000"}));
    EXPECT_EQ(test::ReadStream(root.get(), u"_MO_VERSION_8000"), fixtures::Pattern(20, 2));
    EXPECT_EQ(test::ReadStream(root.get(), u"keep"), fixtures::Pattern(5000, 1));
    const Bytes file = fixtures::ReadFileBytes(path);
    // The stream x alone had 9000 bytes, while what is left, 5000 and 20 bytes with header and
    // tables, fits well under that. The Commit must therefore not leave the old sectors in the
    // file.
    EXPECT_LT(file.size(), 9000u) << "the destroyed subtree's data is gone";
}

TEST(CompoundFile, TransactedRootCommitsOnlyWhenAsked) {
    fixtures::TempDir dir;
    const std::string path = dir.file("tx.cfb");
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(Create(path, root.out()), S_OK);
        fixtures::WriteStream(root.get(), u"base", fixtures::Pattern(10, 1));
    }
    const Bytes before = fixtures::ReadFileBytes(path);
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(Open(path, root.out(), STGM_READWRITE | STGM_TRANSACTED), S_OK);
        fixtures::WriteStream(root.get(), u"added", fixtures::Pattern(10, 2));
        ASSERT_EQ(root->DestroyElement(u"base"), S_OK);
    }
    EXPECT_EQ(fixtures::ReadFileBytes(path), before) << "released without Commit: the file is as it was";
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(Open(path, root.out(), STGM_READWRITE | STGM_TRANSACTED), S_OK);
        fixtures::WriteStream(root.get(), u"added", fixtures::Pattern(10, 2));
        ASSERT_EQ(root->Revert(), S_OK);
        EXPECT_EQ(test::ElementNames(root.get()), (std::vector<std::u16string>{u"base"}));
        fixtures::WriteStream(root.get(), u"second", fixtures::Pattern(6000, 3));
        {
            // Opened for writing and released before the Commit. Two bytes written over a stream
            // of ten must replace the first two and keep the length.
            ComPtr<IStream> s;
            ASSERT_EQ(root->OpenStream(u"base", nullptr, kRW, 0, s.out()), S_OK);
            ASSERT_EQ(s->Write("XY", 2, nullptr), S_OK);
        }
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
        fixtures::WriteStream(root.get(), u"third", fixtures::Pattern(1, 4));
        ASSERT_EQ(root->Revert(), S_OK);
        EXPECT_EQ(test::ElementNames(root.get()), (std::vector<std::u16string>{u"base", u"second"}))
            << "Revert goes back to the last commit";
        EXPECT_EQ(test::ReadStream(root.get(), u"second"), fixtures::Pattern(6000, 3));
    }
    ComPtr<IStorage> root;
    ASSERT_EQ(Open(path, root.out()), S_OK);
    Bytes base = fixtures::Pattern(10, 1);
    base[0] = 'X';
    base[1] = 'Y';
    EXPECT_EQ(test::ReadStream(root.get(), u"base"), base);
    EXPECT_EQ(test::ReadStream(root.get(), u"second"), fixtures::Pattern(6000, 3));
}

TEST(CompoundFile, TransactedChildCommitsIntoItsParent) {
    ComPtr<ILockBytes> bytes;
    ASSERT_EQ(CreateMemoryLockBytes(nullptr, 0, bytes.out()), S_OK);
    ComPtr<IStorage> root;
    ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes.get(), kRW | STGM_CREATE, 0, root.out()), S_OK);
    {
        ComPtr<IStorage> child;
        // Creating a storage is a change to the parent and takes effect at once, while what is
        // done inside a transacted child waits for the child's own Commit. That is why the element
        // can be opened again below, and is empty.
        ASSERT_EQ(root->CreateStorage(u"child", kRW | STGM_TRANSACTED, 0, 0, child.out()), S_OK);
        fixtures::WriteStream(child.get(), u"dropped", fixtures::Pattern(5, 1));
    }
    {
        ComPtr<IStorage> child;
        ASSERT_EQ(root->OpenStorage(u"child", nullptr, kRW | STGM_TRANSACTED, nullptr, 0, child.out()), S_OK);
        EXPECT_TRUE(test::ElementNames(child.get()).empty()) << "an uncommitted child leaves its parent alone";
        fixtures::WriteStream(child.get(), u"kept", fixtures::Pattern(5000, 2));
        // Passes the child's changes up to root, which is in direct mode; the write that follows
        // belongs to the child alone and Revert discards it.
        ASSERT_EQ(child->Commit(STGC_DEFAULT), S_OK);
        fixtures::WriteStream(child.get(), u"reverted", fixtures::Pattern(5, 3));
        ASSERT_EQ(child->Revert(), S_OK);
        EXPECT_EQ(test::ElementNames(child.get()), (std::vector<std::u16string>{u"kept"}));
    }
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    // Releases the writer before the same byte array is opened for reading, so the checks see only
    // what was written out.
    root.reset();
    ASSERT_EQ(StgOpenStorageOnILockBytes(bytes.get(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, root.out()), S_OK);
    ComPtr<IStorage> child;
    ASSERT_EQ(root->OpenStorage(u"child", nullptr, kR, nullptr, 0, child.out()), S_OK);
    EXPECT_EQ(test::ElementNames(child.get()), (std::vector<std::u16string>{u"kept"}));
    EXPECT_EQ(test::ReadStream(child.get(), u"kept"), fixtures::Pattern(5000, 2));
}

TEST(CompoundFile, CommitInPlaceKeepsUncommittedDataReadable) {
    // A transacted child still reads its stream from the old image when the
    // root rewrites the byte array under it.
    ComPtr<ILockBytes> bytes;
    ASSERT_EQ(CreateMemoryLockBytes(nullptr, 0, bytes.out()), S_OK);
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes.get(), kRW | STGM_CREATE, 0, root.out()), S_OK);
        ComPtr<IStorage> child;
        ASSERT_EQ(root->CreateStorage(u"c", kRW, 0, 0, child.out()), S_OK);
        fixtures::WriteStream(child.get(), u"data", fixtures::Pattern(50000, 5));
    }
    ComPtr<IStorage> root;
    ASSERT_EQ(StgOpenStorageOnILockBytes(bytes.get(), nullptr, kRW | STGM_TRANSACTED, nullptr, 0, root.out()), S_OK);
    ComPtr<IStorage> child;
    ASSERT_EQ(root->OpenStorage(u"c", nullptr, kRW | STGM_TRANSACTED, nullptr, 0, child.out()), S_OK);
    // Removes the element from under the open child. The filler that follows is larger than the
    // 50000 bytes it replaces, so the new image does not merely shrink the old one.
    ASSERT_EQ(root->DestroyElement(u"c"), S_OK);
    fixtures::WriteStream(root.get(), u"filler", fixtures::Pattern(80000, 6));
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    // The null pointer is noticed before the state of the storage; otherwise this would answer
    // STG_E_REVERTED, as the next call does.
    EXPECT_EQ(child->Stat(nullptr, 0), STG_E_INVALIDPOINTER);
    STATSTG st{};
    EXPECT_EQ(child->Stat(&st, STATFLAG_NONAME), STG_E_REVERTED) << "its element was destroyed";
    EXPECT_EQ(test::ReadStream(root.get(), u"filler"), fixtures::Pattern(80000, 6));
}

TEST(CompoundFile, ReadOnlyFileIsNeverWritten) {
    fixtures::TempDir dir;
    const std::string path = dir.file("ro.cfb");
    {
        ComPtr<IStorage> root;
        ASSERT_EQ(Create(path, root.out()), S_OK);
        fixtures::WriteStream(root.get(), u"s", fixtures::Pattern(10, 1));
    }
    const Bytes before = fixtures::ReadFileBytes(path);
    // A read-only root must refuse changes in direct mode, in a transaction and without a
    // snapshot; a transaction is no way to collect edits that cannot be written.
    for (DWORD mode : {DWORD{STGM_READ}, DWORD{STGM_READ | STGM_TRANSACTED}, DWORD{STGM_READ | STGM_TRANSACTED | STGM_NOSNAPSHOT}}) {
        ComPtr<IStorage> root;
        ASSERT_EQ(Open(path, root.out(), mode), S_OK);
        ComPtr<IStream> s;
        EXPECT_EQ(root->CreateStream(u"new", kRW, 0, 0, s.out()), STG_E_ACCESSDENIED);
        EXPECT_EQ(root->OpenStream(u"s", nullptr, kRW, 0, s.out()), STG_E_ACCESSDENIED);
        ASSERT_EQ(root->OpenStream(u"s", nullptr, kR, 0, s.out()), S_OK);
        EXPECT_EQ(s->Write("x", 1, nullptr), STG_E_ACCESSDENIED);
        EXPECT_EQ(root->DestroyElement(u"s"), STG_E_ACCESSDENIED);
        EXPECT_EQ(root->SetClass(GUID{1}), STG_E_ACCESSDENIED);
        EXPECT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    EXPECT_EQ(fixtures::ReadFileBytes(path), before);
}

TEST(CompoundFile, ElementRulesAnswerTheStorageCodes) {
    ComPtr<ILockBytes> bytes;
    ASSERT_EQ(CreateMemoryLockBytes(nullptr, 0, bytes.out()), S_OK);
    ComPtr<IStorage> root;
    ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes.get(), kRW, 0, root.out()), S_OK);
    ComPtr<IStream> s, t;
    ComPtr<IStorage> g;
    // s stays open through the checks below, since one of them depends on the element being in
    // use, and is released just before the last call.
    EXPECT_EQ(root->CreateStream(u"0123456789012345678901234567890", kRW, 0, 0, s.out()), S_OK) << "31 units";
    EXPECT_EQ(root->CreateStream(u"01234567890123456789012345678901", kRW, 0, 0, t.out()), STG_E_INVALIDNAME);
    EXPECT_EQ(root->CreateStream(u"", kRW, 0, 0, t.out()), STG_E_INVALIDNAME);
    EXPECT_EQ(root->CreateStream(u"a!b", kRW, 0, 0, t.out()), STG_E_INVALIDNAME);
    EXPECT_EQ(root->CreateStream(u"0123456789012345678901234567890", kRW, 0, 0, t.out()), STG_E_FILEALREADYEXISTS);
    EXPECT_EQ(root->OpenStream(u"0123456789012345678901234567890", nullptr, kRW, 0, t.out()), STG_E_ACCESSDENIED)
        << "an open element is open exclusively";
    EXPECT_EQ(root->OpenStream(u"missing", nullptr, kR, 0, t.out()), STG_E_FILENOTFOUND);
    // No element x exists, yet the answer is about the flag: the mode is checked before the name
    // is looked up.
    EXPECT_EQ(root->OpenStream(u"x", nullptr, STGM_READ, 0, t.out()), STG_E_INVALIDFLAG) << "streams need share-exclusive";
    EXPECT_EQ(root->CreateStream(u"x", kRW | STGM_TRANSACTED, 0, 0, t.out()), STG_E_INVALIDFLAG);
    EXPECT_EQ(root->OpenStorage(u"0123456789012345678901234567890", nullptr, kR, nullptr, 0, g.out()), STG_E_FILENOTFOUND)
        << "a stream is no storage";
    EXPECT_EQ(root->MoveElementTo(u"x", root.get(), u"y", 0), STG_E_UNIMPLEMENTEDFUNCTION);
    // Releases the element, which is held exclusively while open, so that the last call can
    // replace it.
    s.reset();
    EXPECT_EQ(root->CreateStream(u"0123456789012345678901234567890", kRW | STGM_CREATE, 0, 0, t.out()), S_OK);
}

TEST(CompoundFile, StreamSeekSizeCloneAndStat) {
    ComPtr<ILockBytes> bytes;
    ASSERT_EQ(CreateMemoryLockBytes(nullptr, 0, bytes.out()), S_OK);
    ComPtr<IStorage> root;
    ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes.get(), kRW, 0, root.out()), S_OK);
    ComPtr<IStream> s;
    ASSERT_EQ(root->CreateStream(u"s", kRW, 0, 0, s.out()), S_OK);
    ULARGE_INTEGER pos{};
    // Seeking past the end is allowed; the write at 10 then makes the size 12, and the gap reads
    // as zeros, as the check of all bytes below shows.
    ASSERT_EQ(s->Seek(LARGE_INTEGER{.QuadPart = 10}, STREAM_SEEK_SET, &pos), S_OK);
    ASSERT_EQ(s->Write("ab", 2, nullptr), S_OK);
    // The position is now 12, so moving back 13 would end at -1, which is refused.
    EXPECT_EQ(s->Seek(LARGE_INTEGER{.QuadPart = -13}, STREAM_SEEK_CUR, &pos), STG_E_INVALIDFUNCTION);
    ComPtr<IStream> clone;
    ASSERT_EQ(s->Clone(clone.out()), S_OK);
    STATSTG st{};
    ASSERT_EQ(clone->Stat(&st, STATFLAG_DEFAULT), S_OK);
    EXPECT_EQ(st.cbSize.QuadPart, 12u);
    EXPECT_EQ(st.type, STGTY_STREAM);
    EXPECT_EQ(std::u16string(st.pwcsName), u"s");
    CoTaskMemFree(st.pwcsName);
    Bytes all = test::ReadAll(clone.get());
    EXPECT_EQ(all, Concat({Bytes(10, 0), Bytes{'a', 'b'}}));
    // Grows the stream from 12 to 5000 bytes and so passes 4096, the size from which it no longer
    // belongs in the mini stream.
    ASSERT_EQ(s->SetSize(ULARGE_INTEGER{.QuadPart = 5000}), S_OK);
    ASSERT_EQ(s->Seek(LARGE_INTEGER{.QuadPart = 0}, STREAM_SEEK_END, &pos), S_OK);
    EXPECT_EQ(pos.QuadPart, 5000u);
    BYTE b[4];
    ULONG got = 7;
    EXPECT_EQ(s->Read(b, 4, &got), S_OK);
    EXPECT_EQ(got, 0u) << "reading at the end gives nothing";
    EXPECT_EQ(s->LockRegion({}, {}, LOCK_EXCLUSIVE), STG_E_INVALIDFUNCTION);
    ComPtr<IStream> mem(SHCreateMemStream(nullptr, 0));
    ASSERT_EQ(s->Seek(LARGE_INTEGER{.QuadPart = 10}, STREAM_SEEK_SET, nullptr), S_OK);
    ULARGE_INTEGER read{}, written{};
    // Copying stops at the end of the stream: from 10 to 5000 are 4990 bytes, far fewer than asked
    // for, and both counts say so.
    ASSERT_EQ(s->CopyTo(mem.get(), ULARGE_INTEGER{.QuadPart = 100000}, &read, &written), S_OK);
    EXPECT_EQ(read.QuadPart, 4990u);
    EXPECT_EQ(written.QuadPart, 4990u);
}

TEST(CompoundFile, EnumeratorBatchesSkipResetAndClone) {
    ComPtr<ILockBytes> bytes;
    ASSERT_EQ(CreateMemoryLockBytes(nullptr, 0, bytes.out()), S_OK);
    ComPtr<IStorage> root;
    ASSERT_EQ(StgCreateDocfileOnILockBytes(bytes.get(), kRW, 0, root.out()), S_OK);
    // Created out of order; the enumerator gives a, b, c, e, dd, since the longer name sorts last.
    for (const char16_t* n : {u"c", u"a", u"b", u"dd", u"e"}) fixtures::WriteStream(root.get(), n, fixtures::Pattern(3, 1));
    ComPtr<IEnumSTATSTG> e;
    ASSERT_EQ(root->EnumElements(0, nullptr, 0, e.out()), S_OK);
    STATSTG batch[3];
    ULONG got = 0;
    ASSERT_EQ(e->Next(3, batch, &got), S_OK);
    ASSERT_EQ(got, 3u);
    EXPECT_EQ(std::u16string(batch[0].pwcsName), u"a");
    EXPECT_EQ(std::u16string(batch[2].pwcsName), u"c");
    EXPECT_EQ(batch[1].cbSize.QuadPart, 3u);
    for (auto& s : batch) CoTaskMemFree(s.pwcsName);
    ComPtr<IEnumSTATSTG> clone;
    // Taken at position 3, so the clone still has e and dd ahead of it whatever the original does
    // next.
    ASSERT_EQ(e->Clone(clone.out()), S_OK);
    EXPECT_EQ(e->Next(3, batch, &got), S_FALSE) << "a short batch";
    ASSERT_EQ(got, 2u);
    EXPECT_EQ(std::u16string(batch[1].pwcsName), u"dd") << "e is shorter than dd";
    // Counts to got and not to 3: the third slot was not filled by this call and may still hold
    // the name freed above.
    for (ULONG k = 0; k < got; ++k) CoTaskMemFree(batch[k].pwcsName);
    EXPECT_EQ(e->Next(3, batch, &got), S_FALSE);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(clone->Skip(1), S_OK);
    // One element is left after the first skip, so five cannot be passed and the answer is
    // S_FALSE.
    EXPECT_EQ(clone->Skip(5), S_FALSE);
    ASSERT_EQ(clone->Reset(), S_OK);
    ASSERT_EQ(clone->Next(1, batch, nullptr), S_OK);
    EXPECT_EQ(std::u16string(batch[0].pwcsName), u"a");
    CoTaskMemFree(batch[0].pwcsName);
}

TEST(CompoundFile, StorageFileProbeAndOpenFailures) {
    fixtures::TempDir dir;
    const std::string plain = dir.file("plain.txt"), missing = dir.file("missing.cfb");
    // 600 bytes are more than the 512-byte header, so the file is turned down for its content and
    // not for its length.
    ASSERT_TRUE(fixtures::WriteFileBytes(plain, Bytes(600, 'x')));
    // S_FALSE is a success code, so a caller that tests with SUCCEEDED would take this file for a
    // compound file.
    EXPECT_EQ(StgIsStorageFile(U16(plain).c_str()), S_FALSE);
    EXPECT_EQ(StgIsStorageFile(U16(missing).c_str()), STG_E_FILENOTFOUND);
    EXPECT_EQ(StgIsStorageFile(U16(dir.file("no/such/dir.cfb")).c_str()), STG_E_PATHNOTFOUND);
    ComPtr<IStorage> root;
    EXPECT_EQ(Open(plain, root.out()), STG_E_FILEALREADYEXISTS) << "a file that is no compound file";
    EXPECT_EQ(Open(missing, root.out()), STG_E_FILENOTFOUND);
    EXPECT_EQ(Create(plain, root.out(), kRW), STG_E_FILEALREADYEXISTS) << "without STGM_CREATE";
    EXPECT_EQ(Open(missing, root.out(), STGM_READ | STGM_CREATE), STG_E_INVALIDFLAG);
    ASSERT_EQ(Create(plain, root.out(), kRW | STGM_CREATE), S_OK);
    root.reset();
    EXPECT_EQ(StgIsStorageFile(U16(plain).c_str()), S_OK);
}

TEST(CompoundFile, UnnamedTemporaryGoesOnRelease) {
    ComPtr<IStorage> root;
    ASSERT_EQ(StgCreateDocfile(nullptr, STGM_READWRITE | STGM_CREATE | STGM_TRANSACTED | STGM_DELETEONRELEASE, 0, root.out()), S_OK);
    STATSTG st{};
    ASSERT_EQ(root->Stat(&st, STATFLAG_DEFAULT), S_OK);
    // The call chose the name itself, as null was passed, and Stat tells what it is. The copy has
    // to outlive both the freed buffer and root, since the file is probed again after the release.
    const std::u16string name = st.pwcsName;
    CoTaskMemFree(st.pwcsName);
    EXPECT_EQ(StgIsStorageFile(name.c_str()), S_OK);
    fixtures::WriteStream(root.get(), u"s", fixtures::Pattern(100, 1));
    ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    root.reset();
    EXPECT_EQ(StgIsStorageFile(name.c_str()), STG_E_FILENOTFOUND);
}

TEST(CompoundFile, CopyToMergesIntoAnotherStorage) {
    ComPtr<ILockBytes> a, b;
    ASSERT_EQ(CreateMemoryLockBytes(nullptr, 0, a.out()), S_OK);
    ASSERT_EQ(CreateMemoryLockBytes(nullptr, 0, b.out()), S_OK);
    ComPtr<IStorage> from, to;
    ASSERT_EQ(StgCreateDocfileOnILockBytes(a.get(), kRW, 0, from.out()), S_OK);
    ASSERT_EQ(StgCreateDocfileOnILockBytes(b.get(), kRW, 0, to.out()), S_OK);
    {
        // sub is released at the end of the block, before CopyTo has to read it, because an open
        // element is held exclusively.
        ComPtr<IStorage> sub;
        ASSERT_EQ(from->CreateStorage(u"sub", kRW, 0, 0, sub.out()), S_OK);
        fixtures::WriteStream(sub.get(), u"x", fixtures::Pattern(5000, 1));
        fixtures::WriteStream(from.get(), u"y", fixtures::Pattern(5, 2));
        fixtures::WriteStream(from.get(), u"skip", fixtures::Pattern(5, 3));
    }
    // The exclusion list is an array of pointers to non-const strings that ends with a null
    // pointer, hence the local array instead of a literal.
    OLECHAR skip[] = u"skip";
    OLECHAR* names[] = {skip, nullptr};
    ASSERT_EQ(from->CopyTo(0, nullptr, names, to.get()), S_OK);
    EXPECT_EQ(test::ElementNames(to.get()), (std::vector<std::u16string>{u"y", u"sub"}));
    ComPtr<IStorage> sub;
    ASSERT_EQ(to->OpenStorage(u"sub", nullptr, kR, nullptr, 0, sub.out()), S_OK);
    EXPECT_EQ(test::ReadStream(sub.get(), u"x"), fixtures::Pattern(5000, 1));
    EXPECT_EQ(sub->CopyTo(0, nullptr, nullptr, sub.get()), STG_E_ACCESSDENIED) << "a copy into itself";
}

}  // namespace
}  // namespace qmdl
