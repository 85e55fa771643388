/*
 * Builds compound file images byte by byte and moves data through IStorage and IStream with test
 * checks. BuildRawImage first counts sectors, then places the regions, and finally fills in the
 * header, allocation tables, stream data and directory. The positions it chose come back in a
 * RawLayout, whose offset methods find table and directory entries in the image. The stream
 * helpers work on any storage and report failures through the test framework.
 */
#include "support/cfb_image.h"

#include <cstring>

#include <gtest/gtest.h>

#include "platform/cstring.h"

namespace qmdl::test {

// Stores little-endian. at() throws when an offset is outside the image, though bytes before the
// failing one have already been changed.
void Put32(Bytes& bytes, std::size_t offset, std::uint32_t value) {
    for (int k = 0; k < 4; ++k) bytes.at(offset + k) = static_cast<std::uint8_t>(value >> (8 * k));
}
void Put16(Bytes& bytes, std::size_t offset, std::uint16_t value) {
    bytes.at(offset) = static_cast<std::uint8_t>(value);
    bytes.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

// Repeatable pseudo-random bytes: the same seed gives the same sequence, and a shorter pattern is
// a prefix of a longer one. The + 1 gives seed 0 a nonzero start; a zero state would produce
// nothing but zeros.
Bytes Pattern(std::size_t size, std::uint32_t seed) {
    Bytes out(size);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<std::uint8_t>(x);
    }
    return out;
}

// The directory is laid out in consecutive sectors, so an entry is found by multiplication without
// following its chain.
std::size_t RawLayout::DirEntry(std::uint32_t id) const { return SectorOffset(firstDir) + 128 * static_cast<std::size_t>(id); }

// The first 109 slots are in the header and the rest in DIFAT sectors. With 512-byte sectors a
// DIFAT sector lists 127, so slot 109 opens the first one and slot 236 the second.
std::size_t RawLayout::FatListEntry(std::uint32_t k) const {
    if (k < 109) return 76 + 4 * static_cast<std::size_t>(k);
    const std::uint32_t per = sectorSize / 4 - 1;  // the last entry links to the next DIFAT sector
    return SectorOffset(firstDifat + (k - 109) / per) + 4 * static_cast<std::size_t>((k - 109) % per);
}

namespace {
// Rounds up, giving 0 for 0. The 64-bit parameters keep the addition from wrapping for 32-bit
// sizes.
std::uint32_t Ceil(std::uint64_t a, std::uint64_t b) { return static_cast<std::uint32_t>((a + b - 1) / b); }
}  // namespace

// An entry's place in the vector is its directory id, and entry 0 is treated as the root. Links,
// types and colours are copied as given, so the caller shapes the tree.
Bytes BuildRawImage(const std::vector<RawEntry>& entries, std::uint32_t ss, RawLayout* layoutOut) {
    RawLayout l;
    l.sectorSize = ss;
    const std::uint32_t per = ss / 4;
    std::uint32_t miniUnits = 0, dataSectors = 0;
    std::vector<std::uint32_t> units(entries.size(), 0);
    // Skips the root, whose data is the mini stream assembled below. An entry left with 0 units
    // gets no space.
    for (std::size_t k = 1; k < entries.size(); ++k) {
        const auto& e = entries[k];
        if (e.type != 2 || e.data.empty()) continue;
        // Small streams are counted in 64-byte units and the others in sectors: 100 bytes take 2
        // units, while 4096 bytes take 8 sectors of 512.
        if (e.data.size() < 4096) {
            units[k] = Ceil(e.data.size(), 64);
            miniUnits += units[k];
        } else {
            units[k] = Ceil(e.data.size(), ss);
            dataSectors += units[k];
        }
    }
    l.dirSectors = Ceil(entries.size() * 128, ss);
    const std::uint32_t miniFatSectors = Ceil(miniUnits * 4ull, ss);
    const std::uint32_t miniStreamSectors = Ceil(miniUnits * 64ull, ss);
    const std::uint32_t body = l.dirSectors + miniFatSectors + miniStreamSectors + dataSectors;
    // The FAT describes every sector, its own and the DIFAT's too; the DIFAT
    // lists the FAT sectors beyond the header's 109.
    for (;;) {
        // Repeats until the counts settle, since the tables also describe themselves. With 128
        // entries per sector and a body of 128, one FAT sector makes 129 sectors to describe, so a
        // second is needed, and 130 then fits.
        const std::uint32_t all = body + l.fatSectors + l.difatSectors;
        const std::uint32_t fat = Ceil(all, per);
        const std::uint32_t difat = fat > 109 ? Ceil(fat - 109, per - 1) : 0;
        if (fat == l.fatSectors && difat == l.difatSectors) break;
        l.fatSectors = fat;
        l.difatSectors = difat;
    }
    // Fixes the order of regions: FAT, DIFAT, directory, mini FAT, mini stream, then the large
    // streams.
    if (l.difatSectors) l.firstDifat = l.fatSectors;
    l.firstDir = l.fatSectors + l.difatSectors;
    const std::uint32_t firstMiniFat = l.firstDir + l.dirSectors;
    const std::uint32_t firstMiniStream = firstMiniFat + miniFatSectors;
    if (miniUnits) {
        l.firstMiniFat = firstMiniFat;
        l.firstMiniStream = firstMiniStream;
    }
    const std::uint32_t total = l.fatSectors + l.difatSectors + body;
    // The extra sector is the header's, which comes before sector 0. Zero filling also supplies
    // the padding and name terminators that are never written explicitly.
    Bytes out((static_cast<std::size_t>(total) + 1) * ss, 0);

    // Header.
    static const std::uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(out.data(), sig, 8);
    Put16(out, 24, 0x3E);
    Put16(out, 26, ss == 4096 ? 4 : 3);
    Put16(out, 28, 0xFFFE);
    Put16(out, 30, ss == 4096 ? 12 : 9);
    Put16(out, 32, 6);
    Put32(out, 40, ss == 4096 ? l.dirSectors : 0);
    Put32(out, 44, l.fatSectors);
    Put32(out, 48, l.firstDir);
    Put32(out, 56, 4096);
    Put32(out, 60, miniUnits ? firstMiniFat : kEndOfChain);
    Put32(out, 64, miniFatSectors);
    Put32(out, 68, l.firstDifat);
    Put32(out, 72, l.difatSectors);
    // Covers all slots that exist, not just the used ones, so the spare ones are marked free
    // instead of reading as sector 0.
    const std::uint32_t listed = 109 + l.difatSectors * (per - 1);
    for (std::uint32_t k = 0; k < listed; ++k) Put32(out, l.FatListEntry(k), k < l.fatSectors ? k : kFreeSect);
    for (std::uint32_t j = 0; j < l.difatSectors; ++j)
        Put32(out, l.DifatLink(j), j + 1 < l.difatSectors ? l.firstDifat + j + 1 : kEndOfChain);

    // FAT with contiguous chains.
    std::vector<std::uint32_t> fat(static_cast<std::size_t>(l.fatSectors) * per, kFreeSect);
    // The FAT starts at sector 0, so its sector numbers are also the indexes of the entries that
    // mark them.
    for (std::uint32_t k = 0; k < l.fatSectors; ++k) fat[k] = 0xFFFFFFFDu;
    for (std::uint32_t j = 0; j < l.difatSectors; ++j) fat[l.firstDifat + j] = 0xFFFFFFFCu;
    auto chain = [&](std::vector<std::uint32_t>& table, std::uint32_t first, std::uint32_t count) {
        // Links a consecutive run: first 5 and count 3 give 5 to 6, 6 to 7, and 7 the end mark. A
        // count of 0 touches nothing, so absent regions need no special case.
        for (std::uint32_t k = 0; k < count; ++k) table[first + k] = k + 1 < count ? first + k + 1 : kEndOfChain;
    };
    chain(fat, l.firstDir, l.dirSectors);
    chain(fat, firstMiniFat, miniFatSectors);
    chain(fat, firstMiniStream, miniStreamSectors);
    std::vector<std::uint32_t> miniFat(static_cast<std::size_t>(miniFatSectors) * per, kFreeSect);
    l.starts.assign(entries.size(), kEndOfChain);
    std::uint32_t nextMini = 0, nextSector = firstMiniStream + miniStreamSectors;
    for (std::size_t k = 1; k < entries.size(); ++k) {
        const auto& e = entries[k];
        if (!units[k]) continue;
        // Must use the same limit as the sizing loop, because units[k] was counted in mini units
        // or sectors accordingly.
        if (e.data.size() < 4096) {
            l.starts[k] = nextMini;
            chain(miniFat, nextMini, units[k]);
            std::memcpy(&out[l.SectorOffset(firstMiniStream) + 64ull * nextMini], e.data.data(), e.data.size());
            nextMini += units[k];
        } else {
            l.starts[k] = nextSector;
            chain(fat, nextSector, units[k]);
            std::memcpy(&out[l.SectorOffset(nextSector)], e.data.data(), e.data.size());
            nextSector += units[k];
        }
    }
    // Written once all chains are complete, as the stream loop above still adds to both tables.
    for (std::size_t k = 0; k < fat.size(); ++k) Put32(out, l.FatEntry(static_cast<std::uint32_t>(k)), fat[k]);
    for (std::size_t k = 0; k < miniFat.size(); ++k) Put32(out, l.SectorOffset(firstMiniFat) + 4 * k, miniFat[k]);

    // Directory.
    for (std::size_t k = 0; k < l.dirSectors * (ss / 128); ++k) {
        const std::size_t at = l.DirEntry(static_cast<std::uint32_t>(k));
        Put32(out, at + 68, kNoStream);
        Put32(out, at + 72, kNoStream);
        Put32(out, at + 76, kNoStream);
        if (k >= entries.size()) continue;
        const auto& e = entries[k];
        // Stops at 32 units so that a name cannot run into the length field at offset 64.
        for (std::size_t c = 0; c < e.name.size() && c < 32; ++c) Put16(out, at + 2 * c, e.name[c]);
        // The length is in bytes and includes the terminator, so a two-letter name stores 6.
        Put16(out, at + 64, static_cast<std::uint16_t>(2 * (e.name.size() + 1)));
        out[at + 66] = e.type;
        out[at + 67] = e.color;
        Put32(out, at + 68, e.left);
        Put32(out, at + 72, e.right);
        Put32(out, at + 76, e.child);
        Put32(out, at + 80, e.clsid.Data1);
        Put16(out, at + 84, e.clsid.Data2);
        Put16(out, at + 86, e.clsid.Data3);
        std::memcpy(&out[at + 88], e.clsid.Data4, 8);
        Put32(out, at + 96, e.stateBits);
        // The root's start and size describe the mini stream: 3 units give a size of 192.
        std::uint32_t start = k == 0 ? (miniUnits ? firstMiniStream : kEndOfChain) : l.starts[k];
        std::uint64_t size = k == 0 ? miniUnits * 64ull : e.data.size();
        if (e.type == 1) start = 0, size = 0;
        // Forced values come last and so override the computed ones, which allows an entry that
        // disagrees with its data. All bits set means not forced.
        if (e.forceStart != ~0u) start = e.forceStart;
        if (e.forceSize != ~0ull) size = e.forceSize;
        Put32(out, at + 116, start);
        Put32(out, at + 120, static_cast<std::uint32_t>(size));
        Put32(out, at + 124, static_cast<std::uint32_t>(size >> 32));
    }
    if (layoutOut) *layoutOut = l;
    return out;
}

Bytes ReadAll(IStream* stream) {
    Bytes out;
    STATSTG st{};
    // Asking for no name means there is no string to free afterwards.
    EXPECT_EQ(stream->Stat(&st, STATFLAG_NONAME), S_OK);
    out.resize(static_cast<std::size_t>(st.cbSize.QuadPart));
    // Rewinds first, so the result does not depend on where the caller left the stream.
    EXPECT_EQ(stream->Seek(LARGE_INTEGER{.QuadPart = 0}, STREAM_SEEK_SET, nullptr), S_OK);
    std::size_t done = 0;
    while (done < out.size()) {
        ULONG got = 0;
        const ULONG want = static_cast<ULONG>(std::min<std::size_t>(out.size() - done, 1u << 20));
        EXPECT_EQ(stream->Read(out.data() + done, want, &got), S_OK);
        // Without this a stream that ends before its stated size would loop forever; the check
        // after the loop reports the shortfall.
        if (got == 0) break;
        done += got;
    }
    EXPECT_EQ(done, out.size());
    return out;
}

void WriteStream(IStorage* storage, const std::u16string& name, const Bytes& data) {
    ComPtr<IStream> stream;
    // STGM_CREATE replaces an element of that name. A failed ASSERT returns from this function
    // alone, so the caller carries on.
    ASSERT_EQ(storage->CreateStream(name.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, stream.out()), S_OK);
    std::size_t done = 0;
    while (done < data.size()) {
        const ULONG n = static_cast<ULONG>(std::min<std::size_t>(data.size() - done, 1u << 20));
        ULONG put = 0;
        ASSERT_EQ(stream->Write(data.data() + done, n, &put), S_OK);
        ASSERT_EQ(put, n);
        done += n;
    }
}

Bytes ReadStream(IStorage* storage, const std::u16string& name) {
    ComPtr<IStream> stream;
    const HRESULT hr = storage->OpenStream(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, stream.out());
    EXPECT_EQ(hr, S_OK) << "stream " << Utf16ToUtf8(name);
    // The empty result looks like an empty stream; the recorded test failure tells them apart.
    if (FAILED(hr)) return {};
    return ReadAll(stream.get());
}

std::vector<std::u16string> ElementNames(IStorage* storage) {
    std::vector<std::u16string> names;
    ComPtr<IEnumSTATSTG> e;
    EXPECT_EQ(storage->EnumElements(0, nullptr, 0, e.out()), S_OK);
    if (!e) return names;
    STATSTG batch[16];
    for (;;) {
        ULONG got = 0;
        const HRESULT hr = e->Next(16, batch, &got);
        // Handles the names before looking at hr, because the last batch can carry elements
        // together with S_FALSE.
        for (ULONG k = 0; k < got; ++k) {
            names.emplace_back(batch[k].pwcsName);
            // The enumerator hands over ownership of the name, so it is freed once copied.
            CoTaskMemFree(batch[k].pwcsName);
        }
        if (hr != S_OK) break;
    }
    return names;
}

}  // namespace qmdl::test
