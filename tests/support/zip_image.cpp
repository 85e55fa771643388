/*
 * Builds zip images field by field and finds their records again. BuildZipImage notes where each
 * record begins as it writes; WalkZipImage recovers those positions from the bytes alone, and the
 * two routines that alter an image in place rest on that walk. Offsets stored in an image count
 * from the zip's own start, so a caller with a container header in front passes its length as
 * base.
 */
#include "support/zip_image.h"

#include <filesystem>
#include <stdexcept>

#include "support/cfb_image.h"

namespace qmdl::test {

// Bitwise CRC-32, lowest bit first. Starting from all ones and inverting at the end gives 0 for
// empty data.
std::uint32_t Crc32(const Bytes& data) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::uint8_t b : data) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

// Looks at the folder itself, not below it; the iterator throws when the folder does not exist.
std::size_t WorkingCopiesIn(const std::string& folder) {
    std::size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().rfind("~0x04034b60", 0) == 0) ++n;
    return n;
}

std::string NibbleSwapped(std::string bytes) {
    for (char& c : bytes) {
        // The unsigned copy keeps sign bits out of the right shift: 0x4B becomes 0xB4. A second
        // swap restores the text.
        const auto b = static_cast<std::uint8_t>(c);
        c = static_cast<char>(static_cast<std::uint8_t>(b << 4 | b >> 4));
    }
    return bytes;
}

ZipImageEntry StoredEntry(std::string name, const Bytes& data) {
    ZipImageEntry e;
    e.name = std::move(name);
    e.stored = data;
    e.crc = Crc32(data);
    e.uncompressedSize = static_cast<std::uint32_t>(data.size());
    return e;
}

namespace {

// Flag, method, DOS time and date, CRC and both sizes: the run of fields that
// the local header (from 6) and the central record (from 8) share.
void PutEntryFields(Bytes& h, std::size_t at, const ZipImageEntry& e) {
    Put16(h, at, e.flag);
    Put16(h, at + 2, e.method);
    Put32(h, at + 4, 0x00210000u);  // 1980-01-01 00:00
    Put32(h, at + 8, e.crc);
    Put32(h, at + 12, static_cast<std::uint32_t>(e.stored.size()));
    // A stored entry left at 0 gets the size of its data; with another method the 0 is written as
    // it stands.
    Put32(h, at + 16, e.uncompressedSize || e.method != 0 ? e.uncompressedSize
                                                          : static_cast<std::uint32_t>(e.stored.size()));
    Put16(h, at + 20, static_cast<std::uint16_t>(e.name.size()));
}

}  // namespace

Bytes BuildZipImage(const std::vector<ZipImageEntry>& entries, const ZipTriple& triple, ZipRecords* records) {
    Bytes out;
    ZipRecords r;
    for (const auto& e : entries) {
        r.local.push_back(out.size());
        Bytes h(30, 0);
        Put32(h, 0, triple.local);
        Put16(h, 4, 20);
        PutEntryFields(h, 6, e);
        out.insert(out.end(), h.begin(), h.end());
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.insert(out.end(), e.stored.begin(), e.stored.end());
    }
    r.centralDirectory = out.size();
    // Needs a second pass: each central record holds the local offset noted in the first.
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const auto& e = entries[k];
        r.central.push_back(out.size());
        Bytes h(46, 0);
        Put32(h, 0, triple.central);
        Put16(h, 6, 20);
        PutEntryFields(h, 8, e);
        Put32(h, 42, static_cast<std::uint32_t>(r.local[k]));
        out.insert(out.end(), h.begin(), h.end());
        out.insert(out.end(), e.name.begin(), e.name.end());
    }
    r.endRecord = out.size();
    Bytes end(22, 0);
    Put32(end, 0, triple.end);
    Put16(end, 8, static_cast<std::uint16_t>(entries.size()));
    Put16(end, 10, static_cast<std::uint16_t>(entries.size()));
    // One entry named "a" with 3 stored bytes: its local part takes 30 + 1 + 3 = 34 bytes, so the
    // directory starts at 34, is 46 + 1 = 47 long, and the end record lies at 81.
    Put32(end, 12, static_cast<std::uint32_t>(r.endRecord - r.centralDirectory));
    Put32(end, 16, static_cast<std::uint32_t>(r.centralDirectory));
    out.insert(out.end(), end.begin(), end.end());
    if (records) *records = r;
    return out;
}

ZipRecords WalkZipImage(const Bytes& image, const ZipTriple& triple, std::size_t base) {
    ZipRecords r;
    if (image.size() < base + 22) throw std::runtime_error("image too short");
    std::size_t end = image.size() - 22;
    // Searches backwards from the last place a 22-byte record fits. The test against base comes
    // before the decrement, so the search stops short of the container header and does not wrap
    // below zero.
    for (;; --end) {
        if (LoadLE32(&image[end]) == triple.end) break;
        if (end == base) throw std::runtime_error("no end record");
    }
    r.endRecord = end;
    const std::uint16_t count = LoadLE16(&image[end + 10]);
    r.centralDirectory = base + LoadLE32(&image[end + 16]);
    std::size_t at = r.centralDirectory;
    for (std::uint16_t k = 0; k < count; ++k) {
        // The length test comes first, so the signature is not read past the end of the image.
        if (at + 46 > image.size() || LoadLE32(&image[at]) != triple.central)
            throw std::runtime_error("bad central record");
        r.central.push_back(at);
        const std::size_t local = base + LoadLE32(&image[at + 42]);
        if (local + 30 > image.size() || LoadLE32(&image[local]) != triple.local)
            throw std::runtime_error("bad local header");
        r.local.push_back(local);
        // The lengths of name, extra field and comment follow one another at 28, 30 and 32; a
        // 5-byte name without the others moves on by 51.
        at += 46 + LoadLE16(&image[at + 28]) + LoadLE16(&image[at + 30]) + LoadLE16(&image[at + 32]);
    }
    return r;
}

void PatchSignatures(Bytes& image, const ZipTriple& from, const ZipTriple& to, std::size_t base) {
    // The walk must finish before the first write, since it knows the records by their old
    // signatures. If it throws, the image is unchanged.
    const ZipRecords r = WalkZipImage(image, from, base);
    Put32(image, r.endRecord, to.end);
    for (std::size_t at : r.central) Put32(image, at, to.central);
    for (std::size_t at : r.local) Put32(image, at, to.local);
}

void SwapNamesInImage(Bytes& image, const ZipTriple& triple, std::size_t base) {
    const ZipRecords r = WalkZipImage(image, triple, base);
    auto swap = [&](std::size_t at, std::size_t length) {
        for (std::size_t k = 0; k < length; ++k) {
            // The walk checks the fixed part of each record but not that its name fits, so at()
            // does so here.
            const std::uint8_t b = image.at(at + k);
            image[at + k] = static_cast<std::uint8_t>(b << 4 | b >> 4);
        }
    };
    for (std::size_t k = 0; k < r.central.size(); ++k) {
        swap(r.central[k] + 46, LoadLE16(&image[r.central[k] + 28]));
        swap(r.local[k] + 30, LoadLE16(&image[r.local[k] + 26]));
    }
}

ArchivePtr OpenArchive(const std::u16string& path, kvtFileSystem* files, const std::u16string& key) {
    return ArchivePtr(createZlibArchive(path, nullptr, key, files));
}

std::size_t SignatureIndexOf(const Bytes& container) {
    if (container.size() < 4) throw std::runtime_error("no container header");
    const std::uint32_t sig = static_cast<std::uint32_t>(container[0]) << 24 |
                              static_cast<std::uint32_t>(container[1]) << 16 |
                              static_cast<std::uint32_t>(container[2]) << 8 | container[3];
    for (std::size_t k = 0; k < kContainerSignatureCount; ++k)
        if (kContainerSignatures[k] == sig) return k;
    throw std::runtime_error("not a listed signature");
}

ZipTriple TripleOf(std::size_t index) {
    const auto& t = kContainerSignatureTriples.at(index);
    return {t.local, t.central, t.end};
}

Bytes ContainerHeader(std::uint32_t signature, std::uint32_t version) {
    Bytes h(8);
    // Highest byte first, the order SignatureIndexOf reads: 0x11223344 is laid down as 11 22 33
    // 44.
    for (int k = 0; k < 4; ++k) {
        h[k] = static_cast<std::uint8_t>(signature >> (24 - 8 * k));
        h[4 + k] = static_cast<std::uint8_t>(version >> (24 - 8 * k));
    }
    return h;
}

}  // namespace qmdl::test
