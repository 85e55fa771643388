// Raw compound-file images built from the format's byte layout, for
// fixtures that our own writer would never produce (odd trees, corrupt
// tables), and a few helpers for tests of the storage interfaces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com_ref.h"
#include "platform/ole_storage.h"
#include "support/bytes.h"

namespace qmdl::test {

inline constexpr std::uint32_t kNoStream = 0xFFFFFFFFu;
inline constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;
inline constexpr std::uint32_t kFreeSect = 0xFFFFFFFFu;

// One directory entry. Stream data is placed by the builder (in the mini
// stream below 4096 bytes), unless start/size are forced.
struct RawEntry {
    std::u16string name;
    std::uint8_t type = 2;  // 1 storage, 2 stream, 5 root
    std::uint8_t color = 1;  // 0 red, 1 black
    std::uint32_t left = kNoStream, right = kNoStream, child = kNoStream;
    Bytes data;
    GUID clsid{};
    std::uint32_t stateBits = 0;
    std::uint64_t forceSize = ~0ull;
    std::uint32_t forceStart = ~0u;
};

// Where the parts of a built image lie, for patching.
struct RawLayout {
    std::uint32_t sectorSize = 512;
    std::uint32_t fatSectors = 0;
    std::uint32_t difatSectors = 0;
    std::uint32_t firstDifat = kEndOfChain;
    std::uint32_t firstDir = 0;
    std::uint32_t firstMiniFat = kEndOfChain;
    std::uint32_t firstMiniStream = kEndOfChain;
    std::vector<std::uint32_t> starts;  // per entry: first sector or mini sector
    std::size_t SectorOffset(std::uint32_t sector) const { return (static_cast<std::size_t>(sector) + 1) * sectorSize; }
    std::size_t FatEntry(std::uint32_t sector) const { return SectorOffset(sector / (sectorSize / 4)) + 4 * (sector % (sectorSize / 4)); }
    std::size_t DirEntry(std::uint32_t id) const;  // within a one-sector-run directory
    std::size_t MiniFatEntry(std::uint32_t mini) const { return SectorOffset(firstMiniFat) + 4 * mini; }
    // Where the k-th FAT sector is listed: in the header, then in the DIFAT.
    std::size_t FatListEntry(std::uint32_t k) const;
    // The link at the end of the j-th DIFAT sector.
    std::size_t DifatLink(std::uint32_t j) const { return SectorOffset(firstDifat + j) + sectorSize - 4; }
    std::uint32_t dirSectors = 0;
};

// Layout: FAT sectors, DIFAT sectors, directory, mini FAT, mini stream,
// streams; every chain contiguous. entries[0] must be the root (type 5).
Bytes BuildRawImage(const std::vector<RawEntry>& entries, std::uint32_t sectorSize = 512, RawLayout* layout = nullptr);

void Put32(Bytes& bytes, std::size_t offset, std::uint32_t value);
void Put16(Bytes& bytes, std::size_t offset, std::uint16_t value);

// Deterministic test data.
Bytes Pattern(std::size_t size, std::uint32_t seed);

// Releases a COM-style pointer at scope end.
template <class T>
using ComPtr = ComRef<T>;

// Whole-stream helpers over the interfaces; they fail the test on error.
Bytes ReadAll(IStream* stream);
void WriteStream(IStorage* storage, const std::u16string& name, const Bytes& data);
Bytes ReadStream(IStorage* storage, const std::u16string& name);
// Element names in enumeration order.
std::vector<std::u16string> ElementNames(IStorage* storage);

}  // namespace qmdl::test
