// Damaged compound files: damage that leaves any byte in doubt ends in a
// failure code, never a crash, a hang or a read outside the data; wrong
// redundant header counts and bad sibling links lose only what they hide.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "fixtures/bytes.h"
#include "fixtures/cfb_image.h"
#include "platform/cfb/memory_stream.h"
#include "platform/cfb/storage_entry_points.h"
#include "support/storage_reads.h"

namespace qmdl {
namespace {

using fixtures::Bytes;
using fixtures::ComPtr;
using fixtures::Put32;

constexpr DWORD kR = STGM_READ | STGM_SHARE_EXCLUSIVE;

// Opens image and reads every stream of every storage; answers the first
// failure, or S_OK.
HRESULT WalkStorage(IStorage* storage, int depth = 0) {
    ComPtr<IEnumSTATSTG> e;
    HRESULT hr = storage->EnumElements(0, nullptr, 0, e.out());
    if (FAILED(hr)) return hr;
    STATSTG st{};
    // Streams longer than the buffer take several reads: the 10000 bytes of "big" come as 4096,
    // 4096 and 1808, and a fourth read that gets 0 ends the loop, so a chain is followed to its
    // end.
    std::vector<BYTE> buffer(4096);
    while (e->Next(1, &st, nullptr) == S_OK) {
        // The caller owns the name that Next hands out, so it is copied and freed at once, before
        // any of the returns below could leak it.
        const std::u16string name = st.pwcsName;
        CoTaskMemFree(st.pwcsName);
        if (st.type == STGTY_STREAM) {
            ComPtr<IStream> s;
            hr = storage->OpenStream(name.c_str(), nullptr, kR, 0, s.out());
            // The start value of 1 lets the first read happen; when OpenStream has failed, hr
            // keeps the loop from using the empty pointer.
            ULONG got = 1;
            while (SUCCEEDED(hr) && got > 0) hr = s->Read(buffer.data(), static_cast<ULONG>(buffer.size()), &got);
        } else {
            ComPtr<IStorage> sub;
            hr = storage->OpenStorage(name.c_str(), nullptr, kR, nullptr, 0, sub.out());
            if (SUCCEEDED(hr)) hr = WalkStorage(sub.get(), depth + 1);
        }
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// Damage may show when the bytes are wrapped, when the root is opened or only when a stream is
// read. The three steps run in turn and the first failure is the answer, so a test pins the code
// but not the step that gave it.
HRESULT OpenAndWalk(const Bytes& image) {
    ComPtr<ILockBytes> bytes;
    HRESULT hr = CreateMemoryLockBytes(image.data(), image.size(), bytes.out());
    if (FAILED(hr)) return hr;
    ComPtr<IStorage> root;
    hr = StgOpenStorageOnILockBytes(bytes.get(), nullptr, kR, nullptr, 0, root.out());
    if (FAILED(hr)) return hr;
    return WalkStorage(root.get());
}

// Root, a big stream, a storage with one small stream, another small stream.
std::vector<fixtures::RawEntry> BaseEntries(std::size_t bigSize = 10000) {
    // The index in this vector is the entry number that child, left and right refer to. Five
    // entries of 128 bytes fill one 512-byte directory sector and start a second, which leaves
    // slots 5 to 7 free; the damage cases use 6 and 7 as links to free entries.
    std::vector<fixtures::RawEntry> e(5);
    e[0].name = u"Root Entry", e[0].type = 5, e[0].child = 2;
    e[1].name = u"big", e[1].data = fixtures::Pattern(bigSize, 1);
    // In tree order "big" comes before "sub" (equal length, then by letter) and "small" after it
    // because it is longer, so the undamaged tree is valid and a failure in a test comes from its
    // damage.
    e[2].name = u"sub", e[2].type = 1, e[2].left = 1, e[2].right = 3, e[2].child = 4;
    e[3].name = u"small", e[3].data = fixtures::Pattern(200, 3);
    e[4].name = u"inner", e[4].data = fixtures::Pattern(100, 4);
    return e;
}

TEST(CompoundFileCorrupt, BaseImageReadsWhole) {
    fixtures::RawLayout layout;
    const Bytes image = fixtures::BuildRawImage(BaseEntries(), 512, &layout);
    EXPECT_EQ(fixtures::ToHex(Bytes(image.begin(), image.begin() + 34)),
              "D0 CF 11 E0 A1 B1 1A E1 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 3E 00 03 00 FE FF 09 00 06 00");
    EXPECT_EQ(OpenAndWalk(image), S_OK);
}

struct Case {
    const char* what;
    std::function<void(Bytes&, const fixtures::RawLayout&)> damage;
    HRESULT expected;
};

// The list also pins what must not fail the walk, such as a storage with a size or bytes after the
// last used sector. A FAT count of zero alone is tolerated by a later test; it fails here because
// the FAT entry of the FAT's own sector is cleared with it.
TEST(CompoundFileCorrupt, EveryDamageAnswersACode) {
    // Directory fields are reached by their offset in an entry: 64 name length, 66 type, 76 child
    // link, 116 first sector, 120 size and 124 its high half. The root's first sector is that of
    // the mini stream. A loop needs its own case because blindly followed links would still
    // deliver enough bytes: sectors 1 to 5 of "big" would repeat for ever. A chain cut after three
    // sectors holds 1536 of the 10000 bytes.
    const std::vector<Case> cases = {
        {"file shorter than a header", [](Bytes& b, auto&) { b.resize(300); }, STG_E_INVALIDHEADER},
        {"file cut before the directory", [](Bytes& b, auto& l) { b.resize(l.SectorOffset(l.firstDir)); }, STG_E_DOCFILECORRUPT},
        {"bad signature", [](Bytes& b, auto&) { b[0] ^= 1; }, STG_E_FILEALREADYEXISTS},
        {"bad byte order", [](Bytes& b, auto&) { b[28] = 0; }, STG_E_INVALIDHEADER},
        {"sector shift of another version", [](Bytes& b, auto&) { b[30] = 12; }, STG_E_INVALIDHEADER},
        {"FAT sector past the file", [](Bytes& b, auto&) { Put32(b, 76, 77777); }, STG_E_DOCFILECORRUPT},
        {"FAT chain that loops", [](Bytes& b, auto& l) { Put32(b, l.FatEntry(l.starts[1] + 5), l.starts[1] + 1); }, STG_E_DOCFILECORRUPT},
        {"FAT chain past the file", [](Bytes& b, auto& l) { Put32(b, l.FatEntry(l.starts[1] + 2), 100000); }, STG_E_DOCFILECORRUPT},
        {"FAT chain ends early", [](Bytes& b, auto& l) { Put32(b, l.FatEntry(l.starts[1] + 2), fixtures::kEndOfChain); }, STG_E_DOCFILECORRUPT},
        {"mini FAT chain that loops", [](Bytes& b, auto& l) { Put32(b, l.MiniFatEntry(l.starts[3] + 2), l.starts[3]); }, STG_E_DOCFILECORRUPT},
        {"mini FAT chain past the mini stream", [](Bytes& b, auto& l) { Put32(b, l.MiniFatEntry(l.starts[3]), 5000); }, STG_E_DOCFILECORRUPT},
        {"mini stream chain past the file", [](Bytes& b, auto& l) { Put32(b, l.DirEntry(0) + 116, 99999); }, STG_E_DOCFILECORRUPT},
        {"directory chain that loops", [](Bytes& b, auto& l) { Put32(b, l.FatEntry(l.firstDir), l.firstDir); }, STG_E_DOCFILECORRUPT},
        {"FAT count of zero and a FAT that does not mark itself",
         [](Bytes& b, auto& l) { Put32(b, 44, 0), Put32(b, l.FatEntry(0), fixtures::kFreeSect); }, STG_E_DOCFILECORRUPT},
        {"child link out of range", [](Bytes& b, auto& l) { Put32(b, l.DirEntry(2) + 76, 999); }, STG_E_DOCFILECORRUPT},
        {"child link to a free entry", [](Bytes& b, auto& l) { Put32(b, l.DirEntry(2) + 76, 6); }, STG_E_DOCFILECORRUPT},
        {"child link to its own storage", [](Bytes& b, auto& l) { Put32(b, l.DirEntry(2) + 76, 2); }, STG_E_DOCFILECORRUPT},
        {"child link of the root out of range", [](Bytes& b, auto& l) { Put32(b, l.DirEntry(0) + 76, 999); }, STG_E_DOCFILECORRUPT},
        {"root entry of the wrong type", [](Bytes& b, auto& l) { b[l.DirEntry(0) + 66] = 1; }, STG_E_DOCFILECORRUPT},
        {"stream larger than its chain", [](Bytes& b, auto& l) { Put32(b, l.DirEntry(1) + 120, 1 << 20); }, STG_E_DOCFILECORRUPT},
        {"stream larger than the file", [](Bytes& b, auto& l) { Put32(b, l.DirEntry(1) + 120, 0xFFFFFFF0u); }, STG_E_DOCFILECORRUPT},
        {"storage with a size", [](Bytes& b, auto& l) { Put32(b, l.DirEntry(2) + 120, 5000); }, S_OK},
        {"name length beyond the field", [](Bytes& b, auto& l) { fixtures::Put16(b, l.DirEntry(3) + 64, 0xFFFF); }, S_OK},
        {"high size half in a version 3 file", [](Bytes& b, auto& l) { Put32(b, l.DirEntry(3) + 124, 7); }, S_OK},
        {"unused trailing sectors", [](Bytes& b, auto&) { b.resize(b.size() + 2048, 0xAB); }, S_OK},
        {"last sector cut short", [](Bytes& b, auto&) { b.resize(b.size() - 100); }, S_OK},
    };
    for (const auto& c : cases) {
        fixtures::RawLayout layout;
        Bytes image = fixtures::BuildRawImage(BaseEntries(), 512, &layout);
        c.damage(image, layout);
        EXPECT_EQ(OpenAndWalk(image), c.expected) << c.what;
    }
}

// The paths of BaseEntries' streams and their contents.
std::vector<std::pair<std::vector<std::u16string>, Bytes>> BaseStreams(const std::vector<fixtures::RawEntry>& entries) {
    return {{{u"big"}, entries[1].data}, {{u"small"}, entries[3].data}, {{u"sub", u"inner"}, entries[4].data}};
}

// Opens the stream at path under root and reads it whole.
HRESULT ReadPath(IStorage* root, const std::vector<std::u16string>& path, Bytes& out) {
    // Keeps each storage on the way open until the stream has been read. The vector may move its
    // ComPtrs as it grows, but the storages stay where they are, so the borrowed pointer in at
    // remains valid.
    std::vector<ComPtr<IStorage>> storages;
    IStorage* at = root;
    for (std::size_t k = 0; k + 1 < path.size(); ++k) {
        const HRESULT hr = at->OpenStorage(path[k].c_str(), nullptr, kR, nullptr, 0, storages.emplace_back().out());
        if (FAILED(hr)) return hr;
        at = storages.back().get();
    }
    ComPtr<IStream> s;
    const HRESULT hr = at->OpenStream(path.back().c_str(), nullptr, kR, 0, s.out());
    if (FAILED(hr)) return hr;
    out = test::ReadAll(s.get());
    return S_OK;
}

// Damage after which the root must still open. There is no expected code, as the lost names decide
// what each stream answers.
struct Tolerated {
    const char* what;
    std::function<void(Bytes&, const fixtures::RawLayout&)> damage;
    std::vector<std::u16string> lost;  // top-level names that no link reaches any more
};

// Opens image and checks that every stream reads as written, except those
// under a lost name, which answer "not found".
void ExpectReadableExceptLost(const Bytes& image, const std::vector<fixtures::RawEntry>& entries, const Tolerated& c) {
    SCOPED_TRACE(c.what);
    ComPtr<ILockBytes> bytes;
    ASSERT_EQ(CreateMemoryLockBytes(image.data(), image.size(), bytes.out()), S_OK);
    ComPtr<IStorage> root;
    ASSERT_EQ(StgOpenStorageOnILockBytes(bytes.get(), nullptr, kR, nullptr, 0, root.out()), S_OK);
    for (const auto& [path, data] : BaseStreams(entries)) {
        // Only the top-level name counts: were "sub" lost, the stream below it would be expected
        // to be missing as well.
        const bool lost = std::find(c.lost.begin(), c.lost.end(), path.front()) != c.lost.end();
        Bytes got;
        const HRESULT hr = ReadPath(root.get(), path, got);
        if (lost) {
            // Hidden means absent, not corrupt: the lookup must answer with the same code as for a
            // name that was never there.
            EXPECT_EQ(hr, STG_E_FILENOTFOUND) << fixtures::ToHex(Bytes(path.front().begin(), path.front().end()));
        } else {
            ASSERT_EQ(hr, S_OK);
            EXPECT_TRUE(got == data);
        }
    }
}

TEST(CompoundFileCorrupt, WrongCountsAndBadSiblingLinksLoseOnlyWhatTheyHide) {
    // A big stream of 70000 bytes needs two FAT sectors, so that the FAT
    // count can be both too small and too large.
    const auto entries = BaseEntries(70000);
    fixtures::RawLayout layout;
    const Bytes base = fixtures::BuildRawImage(entries, 512, &layout);
    // 70000 bytes are 137 sectors, more than the 128 entries of one 512-byte FAT sector. Were one
    // FAT sector enough, the case with a count of 1 would damage nothing.
    ASSERT_EQ(layout.fatSectors, 2u);
    // Sibling links are at offset 68 (left) and 72 (right) of an entry. "big", "small" and "inner"
    // are leaves, so a bad link there replaces an empty one and hides nothing. "sub" holds the
    // only links to "big" (68) and "small" (72), so overwriting one of them loses that stream and
    // no other.
    const std::vector<Tolerated> cases = {
        {"sound", [](Bytes&, auto&) {}, {}},
        {"FAT count above the sectors listed", [](Bytes& b, auto&) { Put32(b, 44, 4); }, {}},
        {"FAT count beyond the file", [](Bytes& b, auto&) { Put32(b, 44, 5000); }, {}},
        {"FAT count below the sectors listed", [](Bytes& b, auto&) { Put32(b, 44, 1); }, {}},
        {"FAT count of zero", [](Bytes& b, auto&) { Put32(b, 44, 0); }, {}},
        {"DIFAT count without a DIFAT", [](Bytes& b, auto&) { Put32(b, 72, 3); }, {}},
        {"DIFAT start where none is needed", [](Bytes& b, auto&) { Put32(b, 68, 7); }, {}},
        {"sibling link out of range", [](Bytes& b, auto& l) { Put32(b, l.DirEntry(1) + 68, 999); }, {}},
        {"sibling link to a free entry", [](Bytes& b, auto& l) { Put32(b, l.DirEntry(3) + 72, 6); }, {}},
        {"sibling link back to its storage", [](Bytes& b, auto& l) { Put32(b, l.DirEntry(4) + 68, 2); }, {}},
        {"sibling link back to the parent's sibling", [](Bytes& b, auto& l) { Put32(b, l.DirEntry(3) + 72, 2); }, {}},
        {"sibling link to the root", [](Bytes& b, auto& l) { Put32(b, l.DirEntry(4) + 72, 0); }, {}},
        {"sibling link to itself", [](Bytes& b, auto& l) { Put32(b, l.DirEntry(1) + 72, 1); }, {}},
        {"sibling link out of range hides a stream", [](Bytes& b, auto& l) { Put32(b, l.DirEntry(2) + 72, 999); }, {u"small"}},
        {"sibling link to a free entry hides a stream", [](Bytes& b, auto& l) { Put32(b, l.DirEntry(2) + 68, 6); }, {u"big"}},
        {"bad counts and a bad link together",
         [](Bytes& b, auto& l) { Put32(b, 44, 1), Put32(b, 72, 2), Put32(b, l.DirEntry(2) + 72, 7); }, {u"small"}},
    };
    for (const auto& c : cases) {
        Bytes image = base;
        c.damage(image, layout);
        ExpectReadableExceptLost(image, entries, c);
    }
}

TEST(CompoundFileCorrupt, FatListedInTheDifat) {
    // 16 MiB need 259 FAT sectors: 109 listed in the header, 127 in the
    // first DIFAT sector, the rest in a second one.
    const auto entries = BaseEntries(std::size_t{16} << 20);
    fixtures::RawLayout l;
    const Bytes base = fixtures::BuildRawImage(entries, 512, &l);
    ASSERT_EQ(l.fatSectors, 259u);
    ASSERT_EQ(l.difatSectors, 2u);
    // 258 serves twice: as a FAT count that is one short and, because the FAT fills the first
    // sectors of this layout, as the number of the last FAT sector.
    const DWORD lastFat = l.fatSectors - 1;
    // Each of these leaves the list of FAT sectors complete, so a count must not cut it short: if
    // the count of 109 were obeyed, the FAT would cover 109 * 128 = 13952 sectors, fewer than the
    // 32768 that "big" fills.
    const std::vector<Tolerated> sound = {
        {"sound", [](Bytes&, auto&) {}, {}},
        {"DIFAT count too small", [](Bytes& b, auto&) { Put32(b, 72, 1); }, {}},
        {"DIFAT count too large", [](Bytes& b, auto&) { Put32(b, 72, 9); }, {}},
        {"DIFAT count of zero", [](Bytes& b, auto&) { Put32(b, 72, 0); }, {}},
        {"FAT count one too small", [&](Bytes& b, auto&) { Put32(b, 44, lastFat); }, {}},
        {"FAT count of 109", [](Bytes& b, auto&) { Put32(b, 44, 109); }, {}},
        {"FAT count beyond the file", [](Bytes& b, auto&) { Put32(b, 44, 100000); }, {}},
        {"DIFAT that ends at a free link", [](Bytes& b, auto& l) { Put32(b, l.DifatLink(1), fixtures::kFreeSect); }, {}},
    };
    for (const auto& c : sound) {
        Bytes image = base;
        c.damage(image, l);
        ExpectReadableExceptLost(image, entries, c);
    }
    // Here the list itself is broken. Ending it after the first DIFAT sector leaves 109 + 127 =
    // 236 FAT sectors, which describe 30208 sectors, too few for "big". In the last case the FAT
    // sector that the short count omits is no longer marked as one, whereas the short count alone
    // is tolerated above.
    const std::vector<Case> broken = {
        {"DIFAT that loops", [](Bytes& b, auto& l) { Put32(b, l.DifatLink(0), l.firstDifat); }, STG_E_DOCFILECORRUPT},
        {"DIFAT link past the file", [](Bytes& b, auto& l) { Put32(b, l.DifatLink(0), 999999); }, STG_E_DOCFILECORRUPT},
        {"DIFAT that ends before FAT sectors that chains need",
         [](Bytes& b, auto& l) { Put32(b, l.DifatLink(0), fixtures::kEndOfChain); }, STG_E_DOCFILECORRUPT},
        {"FAT sector in the DIFAT past the file", [](Bytes& b, auto& l) { Put32(b, l.FatListEntry(200), 999999); },
         STG_E_DOCFILECORRUPT},
        {"FAT count too small and the last FAT sector unmarked",
         [&](Bytes& b, auto& l) { Put32(b, 44, lastFat), Put32(b, l.FatEntry(lastFat), fixtures::kFreeSect); },
         STG_E_DOCFILECORRUPT},
    };
    for (const auto& c : broken) {
        Bytes image = base;
        c.damage(image, l);
        EXPECT_EQ(OpenAndWalk(image), c.expected) << c.what;
    }
}

TEST(CompoundFileCorrupt, RandomDamageNeverEscapes) {
    fixtures::RawLayout layout;
    const Bytes base = fixtures::BuildRawImage(BaseEntries(), 512, &layout);
    // A fixed seed makes each run flip the same bits, so a failing round can be repeated. It must
    // not be 0, which this sequence of shifts and xors would never leave.
    std::uint32_t x = 12345;
    auto next = [&] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    int failures = 0;
    for (int round = 0; round < 1500; ++round) {
        Bytes image = base;
        const int flips = 1 + next() % 6;
        for (int k = 0; k < flips; ++k) {
            // Aim mostly at the tables and the directory.
            const std::size_t span = next() % 4 ? layout.SectorOffset(layout.firstDir + layout.dirSectors) : image.size();
            // The right side of ^= is evaluated first since C++17, so the bit is drawn before the
            // position and the sequence does not depend on the compiler.
            image[next() % span] ^= static_cast<BYTE>(1u << (next() % 8));
        }
        // Either outcome is right for a single round, as a flip inside stream contents goes
        // unnoticed; what a round has to do is return.
        failures += FAILED(OpenAndWalk(image));
    }
    EXPECT_GT(failures, 0);
}

}  // namespace
}  // namespace qmdl
