// Raw zip and container images built from the zip format's byte layout
// (local headers, central directory, end record) with any record
// signatures, and the record walk that tests use to patch images at the
// format's offsets. Independent of the library's own zip writer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "storage/zip_container.h"
#include "support/bytes.h"

namespace qmdl::test {

struct ZipTriple {
    std::uint32_t local = 0x04034B50u;
    std::uint32_t central = 0x02014B50u;
    std::uint32_t end = 0x06054B50u;
};
inline constexpr ZipTriple kStandardTriple{};

struct ZipImageEntry {
    std::string name;  // the bytes stored as the name
    Bytes stored;      // the entry's data as stored (raw deflate for method 8)
    std::uint16_t method = 0;
    std::uint32_t crc = 0;               // of the uncompressed data
    std::uint32_t uncompressedSize = 0;  // for method 0 taken from stored when left 0
    std::uint16_t flag = 0;
};

// A stored entry holding data, with its CRC.
ZipImageEntry StoredEntry(std::string name, const Bytes& data);

// Where the records of an image lie (offsets from the image's start).
struct ZipRecords {
    std::size_t endRecord = 0;
    std::size_t centralDirectory = 0;
    std::vector<std::size_t> central;  // per entry
    std::vector<std::size_t> local;    // per entry
};

// Local headers, then the central directory, then the end record.
Bytes BuildZipImage(const std::vector<ZipImageEntry>& entries, const ZipTriple& triple = kStandardTriple,
                    ZipRecords* records = nullptr);

// Walks an image by the format: the last end record, then every central
// record and the local header it names. Offsets inside the image count from
// base (8 for a container). Throws std::runtime_error on a malformed image.
ZipRecords WalkZipImage(const Bytes& image, const ZipTriple& triple, std::size_t base = 0);

// Rewrites the three record signatures of every record found by the walk.
void PatchSignatures(Bytes& image, const ZipTriple& from, const ZipTriple& to, std::size_t base = 0);
// Exchanges the 4-bit halves of every name byte in the local and central records.
void SwapNamesInImage(Bytes& image, const ZipTriple& triple, std::size_t base = 0);

// The 8-byte container header: signature and version, big-endian.
Bytes ContainerHeader(std::uint32_t signature, std::uint32_t version);

// The library's archive over a container file (the host's files unless a
// file system is given), released with the pointer.
struct ArchiveReleaser {
    void operator()(kvtArchive* archive) const { releaseArchive(archive); }
};
using ArchivePtr = std::unique_ptr<kvtArchive, ArchiveReleaser>;
ArchivePtr OpenArchive(const std::u16string& path, kvtFileSystem* files = nullptr,
                       const std::u16string& key = kvtContainerAccessKey);

// The table entry of a container's signature (its first four bytes); throws
// std::runtime_error when the signature is not listed.
std::size_t SignatureIndexOf(const Bytes& container);
// The record signatures of a table entry.
ZipTriple TripleOf(std::size_t index);

std::uint32_t Crc32(const Bytes& data);

// The working copies of container updates left in a folder (their names
// begin with "~0x04034b60").
std::size_t WorkingCopiesIn(const std::string& folder);
std::string NibbleSwapped(std::string bytes);

}  // namespace qmdl::test
