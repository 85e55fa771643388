// The zip core over files in memory: records as the format lays them out,
// the signature triple, raw copies, and damaged archives of every kind.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/bytes.h"
#include "fixtures/cfb_image.h"
#include "fixtures/zip_image.h"
#include "storage/zip/zip_core.h"
#include "storage/zip/zip_file_io.h"

namespace qmdl {
namespace {

using fixtures::Bytes;
using fixtures::ZipTriple;

// None of the three is a standard zip signature, so code that used the standard ones instead of
// those passed in would fail these tests.
constexpr ZipTriple kTriple{0x1A2B3C4Du, 0x5E6F7081u, 0x92A3B4C5u};
const std::u16string kPath = u"/a.zip";

struct Entry {
    std::string name;
    Bytes data;
    // Method 8 is deflate and method 0 stores the bytes as they are; for a stored entry the level
    // has no effect on the data.
    int method = 8;
    int level = 1;
};

Bytes WriteArchive(kvtMemoryFileSystem& fs, zipIoDescriptor& io, const std::vector<Entry>& entries,
                   const ZipTriple& t = kTriple) {
    // The pointer closes the archive if the function returns early. At the end release() hands the
    // handle to zipClose(), so it is closed once and the answer can be checked.
    zipFilePtr zf(zipOpen2(kPath, 0, nullptr, &io, t.local, t.central, t.end));
    EXPECT_TRUE(zf);
    if (!zf) return {};
    for (const auto& e : entries) {
        zip_fileinfo info;
        // The window bits of -15 ask for raw deflate, without the zlib header and checksum, which
        // is the form a zip entry holds. The 0 before them means that the data is still to be
        // compressed.
        EXPECT_EQ(zipOpenNewFileInZip3(zf.get(), e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, e.method,
                                       e.level, 0, -15, 8, 0, nullptr, 0),
                  ZIP_OK);
        EXPECT_EQ(zipWriteInFileInZip(zf.get(), e.data.data(), static_cast<UINT>(e.data.size())), ZIP_OK);
        EXPECT_EQ(zipCloseFileInZip(zf.get()), ZIP_OK);
    }
    EXPECT_EQ(zipClose(zf.release(), nullptr), ZIP_OK);
    return fs.file(kPath);
}

// Reads the current entry whole; the answer of the last read in *last.
Bytes ReadCurrent(unzFile uf, int* last = nullptr) {
    Bytes out;
    // Smaller than many of the entries, so one entry takes several reads: 100000 bytes need at
    // least 15, and one more to see the end.
    BYTE buffer[7000];
    int n;
    while ((n = unzReadCurrentFile(uf, buffer, sizeof buffer)) > 0) out.insert(out.end(), buffer, buffer + n);
    // The loop ends on 0 at the end of the entry and on a negative value for an error. Both return
    // the bytes read so far, so a caller that cares has to look at *last.
    if (last) *last = n;
    return out;
}

std::map<std::string, Bytes> ReadEverything(unzFile uf) {
    std::map<std::string, Bytes> out;
    // The loop ends on any answer but UNZ_OK, so an archive damaged half way gives a shorter map.
    // Callers notice through at(), which throws for a missing name.
    for (int err = unzGoToFirstFile(uf); err == UNZ_OK; err = unzGoToNextFile(uf)) {
        char name[300];
        unz_file_info info;
        EXPECT_EQ(unzGetCurrentFileInfo(uf, &info, name, sizeof name, nullptr, 0, nullptr, 0), UNZ_OK);
        EXPECT_EQ(unzOpenCurrentFile3(uf, nullptr, nullptr, 0, nullptr), UNZ_OK);
        // Reading to the end before closing matters: the CRC is checked by the close, and only for
        // an entry that was read whole.
        out[name] = ReadCurrent(uf);
        EXPECT_EQ(unzCloseCurrentFile(uf), UNZ_OK) << name;
    }
    return out;
}

TEST(ZipCore, RecordsFollowTheLayoutBehindAContainerHeader) {
    kvtMemoryFileSystem fs;
    // With this signature and version the file starts with an 8-byte header and the records follow
    // it. The tests that pass 0, 0, 0 get an archive whose first record stands at offset 0.
    kvtArchiveIo io(fs, 0xCAFEF00Du, 4);
    const Bytes big = fixtures::Pattern(100000, 1);
    const Bytes text(5000, 'x');
    const Bytes image = WriteArchive(fs, io, {{"a/big", big}, {"empty", {}}, {"plain", text, 0, 0}, {"text", text}});

    EXPECT_EQ(fixtures::ToHex(Bytes(image.begin(), image.begin() + 8)), "CA FE F0 0D 00 00 00 04");
    const fixtures::ZipRecords r = fixtures::WalkZipImage(image, kTriple, 8);
    ASSERT_EQ(r.local.size(), 4u);
    EXPECT_EQ(r.local[0], 8u);  // the first entry right behind the header
    // The central record has one more 2-byte field in front, the version made by, so the fields
    // both share stand 2 bytes further in it: the CRC at 14 in the local header is at 16 in the
    // central record, with the two sizes behind it.
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(fixtures::LoadLE16(&image[r.local[k] + 4]), 20);  // version needed
        EXPECT_EQ(fixtures::LoadLE16(&image[r.central[k] + 4]), 0);  // made by
        EXPECT_EQ(fixtures::LoadLE16(&image[r.central[k] + 6]), 20);
        // CRC and sizes agree between the two records.
        EXPECT_EQ(Bytes(&image[r.local[k] + 14], &image[r.local[k] + 26]),
                  Bytes(&image[r.central[k] + 16], &image[r.central[k] + 28]));
    }
    // Flag bits 1 and 2, 2 + 4 = 6, are the only trace of the deflate level in the records.
    EXPECT_EQ(fixtures::LoadLE16(&image[r.local[0] + 6]), 6);  // level 1
    EXPECT_EQ(fixtures::LoadLE16(&image[r.local[0] + 8]), 8);
    EXPECT_EQ(fixtures::LoadLE32(&image[r.central[0] + 16]), fixtures::Crc32(big));
    // An empty deflated entry is the two-byte empty raw deflate stream.
    EXPECT_EQ(fixtures::LoadLE32(&image[r.central[1] + 16]), 0u);
    EXPECT_EQ(fixtures::LoadLE32(&image[r.central[1] + 20]), 2u);
    EXPECT_EQ(fixtures::LoadLE16(&image[r.local[2] + 8]), 0);
    // For a stored entry the compressed size is the size of the data itself.
    EXPECT_EQ(fixtures::LoadLE32(&image[r.central[2] + 20]), 5000u);
    EXPECT_EQ(fixtures::LoadLE16(&image[r.central[3] + 36]), 1);  // deflate judged it text
    EXPECT_EQ(fixtures::LoadLE16(&image[r.endRecord + 10]), 4);
    // The recorded offset counts from the start of the zip part, not of the file, so the 8 header
    // bytes are missing from it and a reader has to add them.
    EXPECT_EQ(fixtures::LoadLE32(&image[r.endRecord + 16]) + 8, r.centralDirectory);

    unzFilePtr uf(unzOpen2(kPath, &io, kTriple.local, kTriple.central, kTriple.end));
    ASSERT_TRUE(uf);
    const auto all = ReadEverything(uf.get());
    EXPECT_EQ(all.at("a/big"), big);
    // The whole entry in one read, then the end.
    ASSERT_EQ(unzGoToFirstFile(uf.get()), UNZ_OK);
    ASSERT_EQ(unzOpenCurrentFile3(uf.get(), nullptr, nullptr, 0, nullptr), UNZ_OK);
    Bytes whole(big.size());
    // One request for the whole entry must be filled completely, and the next read answers 0,
    // which is the end and not an error.
    EXPECT_EQ(unzReadCurrentFile(uf.get(), whole.data(), static_cast<UINT>(whole.size())), 100000);
    EXPECT_EQ(whole, big);
    EXPECT_EQ(unzReadCurrentFile(uf.get(), whole.data(), 1), 0);
    EXPECT_EQ(unzCloseCurrentFile(uf.get()), UNZ_OK);
    EXPECT_EQ(all.at("empty"), Bytes{});
    EXPECT_EQ(all.at("plain"), text);
    EXPECT_EQ(all.at("text"), text);
}

TEST(ZipCore, AnotherTripleFindsNoEndRecord) {
    kvtMemoryFileSystem fs;
    kvtArchiveIo io(fs, 0, 0, 0);
    WriteArchive(fs, io, {{"x", Bytes(10, 1)}});
    // Only the end signature is off, by one, and that is enough to stop the open. The other two
    // signatures come into play later, in the walk and when an entry is opened.
    EXPECT_FALSE(unzOpen2(kPath, &io, kTriple.local, kTriple.central, kTriple.end + 1));
    EXPECT_FALSE(unzOpen2(kPath, &io, fixtures::kStandardTriple.local, fixtures::kStandardTriple.central,
                          fixtures::kStandardTriple.end));
    // The same file opens with the right triple, so the refusals above came from the signatures.
    unzFilePtr ok(unzOpen2(kPath, &io, kTriple.local, kTriple.central, kTriple.end));
    EXPECT_TRUE(ok);
}

TEST(ZipCore, LocalHeaderIsPatchedWhenTheEntryCloses) {
    kvtMemoryFileSystem fs;
    kvtArchiveIo io(fs, 0, 0, 0);
    zipFilePtr zf(zipOpen2(kPath, 0, nullptr, &io, kTriple.local, kTriple.central, kTriple.end));
    ASSERT_TRUE(zf);
    const Bytes data = fixtures::Pattern(40000, 7);
    ASSERT_EQ(zipOpenNewFileInZip3(zf.get(), "e", nullptr, nullptr, 0, nullptr, 0, nullptr, 8, 1, 0, -15, 8, 0,
                                   nullptr, 0),
              ZIP_OK);
    ASSERT_EQ(zipWriteInFileInZip(zf.get(), data.data(), static_cast<UINT>(data.size())), ZIP_OK);
    Bytes now = fs.file(kPath);
    // CRC, compressed size and uncompressed size, 4 bytes each from offset 14, are not known while
    // data is still coming, so they stand as 12 zero bytes until the entry closes.
    EXPECT_EQ(Bytes(&now[14], &now[26]), Bytes(12, 0));
    ASSERT_EQ(zipCloseFileInZip(zf.get()), ZIP_OK);
    now = fs.file(kPath);
    EXPECT_EQ(fixtures::LoadLE32(&now[14]), fixtures::Crc32(data));
    // The data starts at 31, behind 30 fixed bytes and the one-letter name. The directory is not
    // written before zipClose(), so everything from 31 to the end of the file is compressed data.
    EXPECT_EQ(fixtures::LoadLE32(&now[18]), now.size() - 31);
    EXPECT_EQ(fixtures::LoadLE32(&now[22]), 40000u);
    EXPECT_EQ(zipClose(zf.release(), nullptr), ZIP_OK);
}

TEST(ZipCore, LocateFileRefusesLongNamesWithoutMoving) {
    kvtMemoryFileSystem fs;
    kvtArchiveIo io(fs, 0, 0, 0);
    WriteArchive(fs, io, {{"First", Bytes(3, 1)}, {"second", Bytes(4, 2)}, {"third", Bytes(5, 3)}});
    unzFilePtr uf(unzOpen2(kPath, &io, kTriple.local, kTriple.central, kTriple.end));
    ASSERT_TRUE(uf);
    auto currentName = [&] {
        char name[64];
        EXPECT_EQ(unzGetCurrentFileInfo(uf.get(), nullptr, name, sizeof name, nullptr, 0, nullptr, 0), UNZ_OK);
        return std::string(name);
    };
    // Standing on the second entry gives the failed searches below a position they could lose.
    ASSERT_EQ(unzGoToNextFile(uf.get()), UNZ_OK);
    // A name of 256 characters is refused as a bad parameter before any search, which is a
    // different answer from a name that is merely not found.
    EXPECT_EQ(unzLocateFile(uf.get(), std::string(256, 'a').c_str(), 1), UNZ_PARAMERROR);
    EXPECT_EQ(currentName(), "second");
    EXPECT_EQ(unzLocateFile(uf.get(), "absent", 1), UNZ_END_OF_LIST_OF_FILE);
    EXPECT_EQ(currentName(), "second");
    EXPECT_EQ(unzLocateFile(uf.get(), "first", 1), UNZ_END_OF_LIST_OF_FILE);
    // The last argument chooses the comparison: 1 tells capitals from small letters, 2 does not,
    // so "first" finds "First" only with 2.
    EXPECT_EQ(unzLocateFile(uf.get(), "first", 2), UNZ_OK);
    EXPECT_EQ(currentName(), "First");
    EXPECT_EQ(unzLocateFile(uf.get(), "third", 1), UNZ_OK);
    EXPECT_EQ(unzOpenCurrentFile3(uf.get(), nullptr, nullptr, 0, nullptr), UNZ_OK);
    EXPECT_EQ(ReadCurrent(uf.get()), Bytes(5, 3));
}

TEST(ZipCore, SavedStatesReopenEntriesWithoutAWalk) {
    kvtMemoryFileSystem fs;
    kvtArchiveIo io(fs, 0, 0, 0);
    WriteArchive(fs, io, {{"a", Bytes(3, 1)}, {"b", Bytes(4, 2)}});
    unzFilePtr uf(unzOpen2(kPath, &io, kTriple.local, kTriple.central, kTriple.end));
    ASSERT_TRUE(uf);
    // A state belongs to the entry the reader stands on when it is saved, so each one is taken
    // before the next move.
    const auto first = unzSaveEntryState(uf.get());
    ASSERT_EQ(unzGoToNextFile(uf.get()), UNZ_OK);
    const auto second = unzSaveEntryState(uf.get());
    EXPECT_EQ(unzGoToNextFile(uf.get()), UNZ_END_OF_LIST_OF_FILE);
    // The walk has run past the last entry by now; restoring works from there without going back
    // to the first.
    ASSERT_EQ(unzRestoreEntryState(*first, uf.get()), UNZ_OK);
    ASSERT_EQ(unzOpenCurrentFile3(uf.get(), nullptr, nullptr, 0, nullptr), UNZ_OK);
    EXPECT_EQ(ReadCurrent(uf.get()), Bytes(3, 1));
    // The first entry was read but not closed; standing on the other one and opening it has to
    // work all the same.
    ASSERT_EQ(unzRestoreEntryState(*second, uf.get()), UNZ_OK);
    ASSERT_EQ(unzOpenCurrentFile3(uf.get(), nullptr, nullptr, 0, nullptr), UNZ_OK);
    EXPECT_EQ(ReadCurrent(uf.get()), Bytes(4, 2));
}

TEST(ZipCore, RawCopyKeepsMethodLevelAndBytes) {
    kvtMemoryFileSystem fs;
    kvtArchiveIo io(fs, 0, 0, 0);
    const Bytes data = fixtures::Pattern(70000, 3);
    const Bytes source = WriteArchive(fs, io, {{"d", data, 8, 9}, {"s", data, 0, 0}});
    unzFilePtr uf(unzOpen2(kPath, &io, kTriple.local, kTriple.central, kTriple.end));
    ASSERT_TRUE(uf);
    const std::u16string copyPath = u"/copy.zip";
    // Both archives are open at once through the same io, one read and one written, and are told
    // apart by their paths.
    zipFilePtr zf(zipOpen2(copyPath, 0, nullptr, &io, kTriple.local, kTriple.central, kTriple.end));
    ASSERT_TRUE(zf);
    std::vector<int> levels;
    for (int err = unzGoToFirstFile(uf.get()); err == UNZ_OK; err = unzGoToNextFile(uf.get())) {
        char name[16];
        unz_file_info info;
        ASSERT_EQ(unzGetCurrentFileInfo(uf.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0), UNZ_OK);
        int method = -1, level = -1;
        // The 1 asks for the bytes as stored, without inflating, and the call fills in the method
        // and level that the copy passes on to the writer.
        ASSERT_EQ(unzOpenCurrentFile3(uf.get(), &method, &level, 1, nullptr), UNZ_OK);
        levels.push_back(level);
        // Read in one request: large reads of bytes as stored bypass the buffer.
        Bytes raw(info.compressed_size + 10);
        // The buffer has room for 10 bytes more than the entry holds, so an answer equal to the
        // compressed size shows that reading stops at the entry's end and does not run into the
        // next record.
        const int got = unzReadCurrentFile(uf.get(), raw.data(), static_cast<UINT>(raw.size()));
        ASSERT_EQ(got, static_cast<int>(info.compressed_size));
        raw.resize(static_cast<std::size_t>(got));
        EXPECT_EQ(unzReadCurrentFile(uf.get(), raw.data(), 1), 0);
        ASSERT_EQ(unzCloseCurrentFile(uf.get()), UNZ_OK);
        zip_fileinfo date;
        // The date has to be carried over, or the copied records would differ from the source in
        // that field.
        date.dosDate = info.dosDate;
        ASSERT_EQ(zipOpenNewFileInZip3(zf.get(), name, &date, nullptr, 0, nullptr, 0, nullptr, method, level, 1,
                                       -15, 8, 0, nullptr, 0),
                  ZIP_OK);
        ASSERT_EQ(zipWriteInFileInZip(zf.get(), raw.data(), static_cast<UINT>(raw.size())), ZIP_OK);
        // The writer saw only compressed bytes and cannot work out the original size and CRC, so a
        // raw close takes both from the source's directory.
        ASSERT_EQ(zipCloseFileInZipRaw(zf.get(), info.uncompressed_size, info.crc), ZIP_OK);
    }
    ASSERT_EQ(zipClose(zf.release(), nullptr), ZIP_OK);
    // The level is derived from the flag bits: the entry written at 9 gives 9 back, while the
    // stored one has neither bit set and is reported as 6, the default, although it was written
    // with 0.
    EXPECT_EQ(levels, (std::vector<int>{9, 6}));
    // Same records at the same places: the copy is byte for byte the source.
    EXPECT_EQ(fs.file(copyPath), source);
}

TEST(ZipCore, ReadingStopsAtTheEndAndChecksTheCrc) {
    kvtMemoryFileSystem fs;
    kvtArchiveIo io(fs, 0, 0, 0);
    auto good = fixtures::StoredEntry("good", Bytes(100, 'g'));
    auto bad = fixtures::StoredEntry("bad", Bytes(100, 'b'));
    // One bit of the recorded CRC is flipped while the data stays right, so nothing but the
    // checksum can fail.
    bad.crc ^= 1;
    fs.setFile(kPath, fixtures::BuildZipImage({good, bad}, kTriple));
    unzFilePtr uf(unzOpen2(kPath, &io, kTriple.local, kTriple.central, kTriple.end));
    ASSERT_TRUE(uf);
    EXPECT_EQ(unzReadCurrentFile(uf.get(), nullptr, 0), UNZ_END_OF_LIST_OF_FILE);  // nothing open
    ASSERT_EQ(unzOpenCurrentFile3(uf.get(), nullptr, nullptr, 0, nullptr), UNZ_OK);
    // Set to a value a finished read does not leave behind, so the 0 below must come from the last
    // read.
    int last = 1;
    EXPECT_EQ(ReadCurrent(uf.get(), &last).size(), 100u);
    EXPECT_EQ(last, 0);
    BYTE b;
    EXPECT_EQ(unzReadCurrentFile(uf.get(), &b, 1), 0);
    EXPECT_EQ(unzCloseCurrentFile(uf.get()), UNZ_OK);

    ASSERT_EQ(unzGoToNextFile(uf.get()), UNZ_OK);
    ASSERT_EQ(unzOpenCurrentFile3(uf.get(), nullptr, nullptr, 0, nullptr), UNZ_OK);
    // The bad entry still delivers its 100 bytes without an error. The mismatch comes out of the
    // close alone, so a reader that ignores that answer misses it.
    EXPECT_EQ(ReadCurrent(uf.get()).size(), 100u);
    EXPECT_EQ(unzCloseCurrentFile(uf.get()), UNZ_CRCERROR);
    // A partial read is not checked.
    ASSERT_EQ(unzOpenCurrentFile3(uf.get(), nullptr, nullptr, 0, nullptr), UNZ_OK);
    // One of 100 bytes gives no checksum to compare, so the close answers UNZ_OK even for this
    // entry.
    EXPECT_EQ(unzReadCurrentFile(uf.get(), &b, 1), 1);
    EXPECT_EQ(unzCloseCurrentFile(uf.get()), UNZ_OK);
}

TEST(ZipCore, EmptyArchiveHasOnlyAnEndRecord) {
    kvtMemoryFileSystem fs;
    kvtArchiveIo io(fs, 0, 0, 0);
    // 22 bytes is the fixed part of an end record; there are no local headers, no directory and no
    // comment.
    EXPECT_EQ(WriteArchive(fs, io, {}).size(), 22u);
    unzFilePtr uf(unzOpen2(kPath, &io, kTriple.local, kTriple.central, kTriple.end));
    ASSERT_TRUE(uf);
    EXPECT_EQ(unzGoToFirstFile(uf.get()), UNZ_END_OF_LIST_OF_FILE);
    // With no entries there is no current one, so opening is a bad parameter and not a damaged
    // file.
    EXPECT_EQ(unzOpenCurrentFile3(uf.get(), nullptr, nullptr, 0, nullptr), UNZ_PARAMERROR);
}

TEST(ZipCore, DosDateFromTimeFields) {
    tm_zip t;
    // Months count from 0, so 4 is May. The upper half is the date, 44 << 9 | 5 << 5 | 17 = 58B1,
    // with 44 years since 1980. The lower half is the time, 13 << 11 | 45 << 5 | 15 = 6DAF,
    // because seconds are kept in steps of two.
    t.tm_year = 2024, t.tm_mon = 4, t.tm_mday = 17, t.tm_hour = 13, t.tm_min = 45, t.tm_sec = 30;
    EXPECT_EQ(zipDosDateFromTm(t), 0x58B16DAFu);
    t.tm_year = 99;  // two-digit years count from 80
    // The shift by 25 leaves the year field alone: 99 stands for 1999, which is 19 years after
    // 1980.
    EXPECT_EQ(zipDosDateFromTm(t) >> 25, 19u);
    t.tm_year = 1980, t.tm_mon = 0, t.tm_mday = 1, t.tm_hour = t.tm_min = t.tm_sec = 0;
    EXPECT_EQ(zipDosDateFromTm(t), 0x00210000u);
}

// ---------------------------------------------------------------------------
// Damaged archives

// "hello, container" as raw deflate.
const Bytes kDeflated = fixtures::FromHex("cb48cdc9c9d75148cecf2b49cccc4b2d0200");
const Bytes kPlain = {'h', 'e', 'l', 'l', 'o', ',', ' ', 'c', 'o', 'n', 't', 'a', 'i', 'n', 'e', 'r'};

fixtures::ZipImageEntry DeflatedEntry() {
    fixtures::ZipImageEntry e;
    e.name = "entry";
    // The bytes are already compressed, so the entry is put together by hand: CRC and size are
    // those of the 16 characters of text, while the stream itself takes 18 bytes.
    e.stored = kDeflated;
    e.method = 8;
    e.crc = 0x5D87CA58u;
    e.uncompressedSize = 16;
    return e;
}

// A case's description as a test name.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    // The framework accepts only letters, digits and underscores here, and the names must differ:
    // "disk number" becomes disk_number. Two descriptions that differ only in punctuation would
    // collide.
    std::string name = info.param.what;
    // The cast in the loop keeps a negative char away from isalnum(), whose behaviour is undefined
    // for it.
    for (char& c : name)
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

// The stages in the order a reader meets them. A case names the first one that must fail, and the
// test requires the stages before it to succeed.
enum class Fails { open, walk, openEntry, read };

struct Damage {
    const char* what;
    Fails fails;
    void (*patch)(Bytes& image, const fixtures::ZipRecords& r);
    // Rows that leave this out damage the deflated entry; a row that needs stored bytes brings its
    // own function.
    fixtures::ZipImageEntry (*entry)() = DeflatedEntry;
};

// Where the local header and the directory repeat a field, changing one copy is caught when the
// entry is opened; changing both alike gets past that check and tests a later one. The data starts
// at 35, behind 30 fixed bytes and the 5 of "entry", and an FF there selects the block type that
// deflate reserves.
const Damage kDamages[] = {
    {"entry counts differ", Fails::open, [](Bytes& b, const fixtures::ZipRecords& r) { fixtures::Put16(b, r.endRecord + 8, 2); }},
    {"disk number", Fails::open, [](Bytes& b, const fixtures::ZipRecords& r) { fixtures::Put16(b, r.endRecord + 4, 1); }},
    {"directory beyond the end record", Fails::open,
     [](Bytes& b, const fixtures::ZipRecords& r) { fixtures::Put32(b, r.endRecord + 12, 0x7FFFFFF0u); }},
    {"directory offset beyond the file", Fails::open,
     [](Bytes& b, const fixtures::ZipRecords& r) { fixtures::Put32(b, r.endRecord + 16, 0xFFFFFF00u); }},
    {"more entries counted than recorded", Fails::walk,
     [](Bytes& b, const fixtures::ZipRecords& r) {
         // Both counts say 9, so they agree and the archive opens; the walk then finds one record
         // and no second. The first row, with only one count changed, already fails to open.
         fixtures::Put16(b, r.endRecord + 8, 9);
         fixtures::Put16(b, r.endRecord + 10, 9);
     }},
    {"name runs past the directory", Fails::walk,
     [](Bytes& b, const fixtures::ZipRecords& r) { fixtures::Put16(b, r.central[0] + 28, 0xFFFF); }},
    {"wrong central signature", Fails::walk,
     [](Bytes& b, const fixtures::ZipRecords& r) { fixtures::Put32(b, r.central[0], fixtures::kStandardTriple.central); }},
    {"wrong local signature", Fails::openEntry,
     [](Bytes& b, const fixtures::ZipRecords& r) { fixtures::Put32(b, r.local[0], fixtures::kStandardTriple.local); }},
    {"local method differs", Fails::openEntry,
     [](Bytes& b, const fixtures::ZipRecords& r) { fixtures::Put16(b, r.local[0] + 8, 0); }},
    {"unknown method", Fails::openEntry,
     [](Bytes& b, const fixtures::ZipRecords& r) {
         // The method is changed in both records, so the refusal is for method 12 itself and not
         // for a disagreement.
         fixtures::Put16(b, r.local[0] + 8, 12);
         fixtures::Put16(b, r.central[0] + 10, 12);
     }},
    {"local CRC differs", Fails::openEntry,
     [](Bytes& b, const fixtures::ZipRecords& r) { fixtures::Put32(b, r.local[0] + 14, 1); }},
    {"local size differs", Fails::openEntry,
     [](Bytes& b, const fixtures::ZipRecords& r) { fixtures::Put32(b, r.local[0] + 22, 17); }},
    {"local name length differs", Fails::openEntry,
     [](Bytes& b, const fixtures::ZipRecords& r) { fixtures::Put16(b, r.local[0] + 26, 4); }},
    {"local header offset beyond the file", Fails::openEntry,
     [](Bytes& b, const fixtures::ZipRecords& r) { fixtures::Put32(b, r.central[0] + 42, 0x7FFFFFFFu); }},
    {"compressed size beyond the file", Fails::openEntry,
     [](Bytes& b, const fixtures::ZipRecords& r) {
         // 1 GiB in both records: the headers agree, and only a comparison with the length of the
         // file shows that the data cannot be there.
         fixtures::Put32(b, r.local[0] + 18, 0x40000000u);
         fixtures::Put32(b, r.central[0] + 20, 0x40000000u);
     }},
    {"deflate stream ends early", Fails::read,
     [](Bytes& b, const fixtures::ZipRecords& r) {
         // Leaves the first 6 of the 18 bytes, so inflating begins well and then finds no more
         // input.
         fixtures::Put32(b, r.local[0] + 18, 6);
         fixtures::Put32(b, r.central[0] + 20, 6);
     }},
    {"deflate data damaged", Fails::read, [](Bytes& b, const fixtures::ZipRecords& r) { b[r.local[0] + 35] = 0xFF; }},
    {"uncompressed size claims gigabytes", Fails::read,
     [](Bytes& b, const fixtures::ZipRecords& r) {
         // 3 GiB is claimed while the stream yields 16 bytes, so the reader ends short of the
         // size.
         fixtures::Put32(b, r.local[0] + 22, 0xC0000000u);
         fixtures::Put32(b, r.central[0] + 24, 0xC0000000u);
     }},
    {"stored bytes fewer than the size", Fails::read,
     [](Bytes& b, const fixtures::ZipRecords& r) {
         // The compressed size stays at 10, so the entry has 10 bytes to give where 1000 are
         // promised.
         fixtures::Put32(b, r.local[0] + 22, 1000);
         fixtures::Put32(b, r.central[0] + 24, 1000);
     },
     [] { return fixtures::StoredEntry("entry", Bytes(10, 's')); }},
    {"CRC mismatch", Fails::read,
     [](Bytes& b, const fixtures::ZipRecords& r) {
         // One more than the true value, in both records, so the entry opens and reads in full and
         // the close has to find the mismatch.
         fixtures::Put32(b, r.local[0] + 14, 0x5D87CA59u);
         fixtures::Put32(b, r.central[0] + 16, 0x5D87CA59u);
     }},
};

class ZipCoreDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(ZipCoreDamage, EndsInAFailureValue) {
    const Damage& d = GetParam();
    kvtMemoryFileSystem fs;
    kvtArchiveIo io(fs, 0, 0, 0);
    fixtures::ZipRecords records;
    // The record offsets are taken while the image is still whole, since a damaged one could not
    // be walked to find them.
    Bytes image = fixtures::BuildZipImage({d.entry()}, kTriple, &records);
    d.patch(image, records);
    fs.setFile(kPath, image);

    unzFilePtr uf(unzOpen2(kPath, &io, kTriple.local, kTriple.central, kTriple.end));
    if (d.fails == Fails::open) {
        EXPECT_FALSE(uf);
        return;
    }
    ASSERT_TRUE(uf);
    // Every case that gets this far walks the directory to its end, even those that fail later,
    // because a walk does not look at local headers or data.
    int walk = unzGoToFirstFile(uf.get());
    int entries = 0;
    while (walk == UNZ_OK) {
        ++entries;
        walk = unzGoToNextFile(uf.get());
    }
    if (d.fails == Fails::walk) {
        // Either code is accepted: damage in the directory may show as a bad record or as a failed
        // read.
        EXPECT_TRUE(walk == UNZ_BADZIPFILE || walk == UNZ_ERRNO) << walk;
        return;
    }
    EXPECT_EQ(walk, UNZ_END_OF_LIST_OF_FILE);
    EXPECT_EQ(entries, 1);
    ASSERT_EQ(unzGoToFirstFile(uf.get()), UNZ_OK);
    const int opened = unzOpenCurrentFile3(uf.get(), nullptr, nullptr, 0, nullptr);
    if (d.fails == Fails::openEntry) {
        EXPECT_EQ(opened, UNZ_BADZIPFILE);
        return;
    }
    ASSERT_EQ(opened, UNZ_OK);
    unz_file_info info;
    ASSERT_EQ(unzGetCurrentFileInfo(uf.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0), UNZ_OK);
    int last = 0;
    const Bytes got = ReadCurrent(uf.get(), &last);
    // The close has to follow the reads, since its CRC answer depends on the entry having been
    // read to the end.
    const int closed = unzCloseCurrentFile(uf.get());
    // Either a read answers an error, or fewer bytes than the entry's size
    // come, or the CRC check at the close fails.
    EXPECT_TRUE(last < 0 || got.size() < info.uncompressed_size || closed == UNZ_CRCERROR)
        << last << " " << got.size() << " " << closed;

    // Asked for the whole entry at once, the entry is decoded in one piece:
    // the same damage ends in a failure too.
    if (info.uncompressed_size > (1u << 20)) return;
    // Opening again starts the entry from its first byte. Sizes above 1 MiB have left the test
    // before this point, because the buffer below is allocated from the claimed size, 3 GiB in one
    // case.
    ASSERT_EQ(unzOpenCurrentFile3(uf.get(), nullptr, nullptr, 0, nullptr), UNZ_OK);
    Bytes whole(info.uncompressed_size);
    const int n = unzReadCurrentFile(uf.get(), whole.data(), static_cast<UINT>(whole.size()));
    BYTE more;
    // Asks for one byte after the failure or the end; the answer may be 0 or an error, but no data
    // may come any more.
    const int after = unzReadCurrentFile(uf.get(), &more, 1);
    const int wholeClosed = unzCloseCurrentFile(uf.get());
    EXPECT_TRUE(n < 0 || static_cast<ULONG>(n) < info.uncompressed_size || wholeClosed == UNZ_CRCERROR)
        << n << " " << wholeClosed;
    EXPECT_LE(after, 0);
}

// This line makes the cases run, one test for each row, with the description in its name, such as
// All/ZipCoreDamage.EndsInAFailureValue/disk_number.
INSTANTIATE_TEST_SUITE_P(All, ZipCoreDamage, ::testing::ValuesIn(kDamages), CaseName<Damage>);

TEST(ZipCore, TinyAndMissingFilesDoNotOpen) {
    kvtMemoryFileSystem fs;
    kvtArchiveIo io(fs, 0, 0, 0);
    EXPECT_FALSE(unzOpen2(kPath, &io, kTriple.local, kTriple.central, kTriple.end));
    fs.setFile(kPath, {});
    EXPECT_FALSE(unzOpen2(kPath, &io, kTriple.local, kTriple.central, kTriple.end));
    Bytes four(4);
    // The file is nothing but the end signature; finding it is not enough, as the rest of the
    // record must be there too.
    fixtures::Put32(four, 0, kTriple.end);
    fs.setFile(kPath, four);
    EXPECT_FALSE(unzOpen2(kPath, &io, kTriple.local, kTriple.central, kTriple.end));
    // An end record cut short.
    Bytes cut = fixtures::BuildZipImage({}, kTriple);
    // An empty archive is 22 bytes, so 12 leave the signature in place and cut the directory size
    // field and what follows it.
    cut.resize(12);
    fs.setFile(kPath, cut);
    EXPECT_FALSE(unzOpen2(kPath, &io, kTriple.local, kTriple.central, kTriple.end));
}

TEST(ZipCore, DataBeforeTheArchiveIsSkipped) {
    kvtMemoryFileSystem fs;
    kvtArchiveIo io(fs, 0, 0, 0);
    // Offsets in the records assume the archive starts at 0; 100 bytes of
    // something else in front move every record.
    Bytes image = fixtures::BuildZipImage({fixtures::StoredEntry("x", Bytes(50, 'x'))}, kTriple);
    // The end record gives the directory offset 81 (30 + 1 + 50) and size 47 (46 + 1), which puts
    // the end record at 128. It is found at 228, and that difference of 100 is what each recorded
    // offset has to be raised by.
    image.insert(image.begin(), 100, 0xEE);
    fs.setFile(kPath, image);
    unzFilePtr uf(unzOpen2(kPath, &io, kTriple.local, kTriple.central, kTriple.end));
    ASSERT_TRUE(uf);
    EXPECT_EQ(ReadEverything(uf.get()).at("x"), Bytes(50, 'x'));
}

// Directories larger than what the reader holds in memory at once: records
// that end exactly where a piece would, records across such a place, and
// damage found only in a later piece.
struct BigDirectory {
    const char* what;
    int entries;
    std::size_t nameLength;
    int walked;  // entries a walk stands on before it ends
    int walk;    // how the walk ends
    // Null leaves the image as built; those rows check the walk alone.
    void (*patch)(Bytes& image, const fixtures::ZipRecords& r) = nullptr;
};

// 16 records of 46 + 65490 bytes are exactly 1 MiB.
const BigDirectory kBigDirectories[] = {
    {"within one piece", 3, 65535, 3, UNZ_END_OF_LIST_OF_FILE},
    {"records end at a mebibyte", 17, 65490, 17, UNZ_END_OF_LIST_OF_FILE},
    {"records across a mebibyte", 40, 65000, 40, UNZ_END_OF_LIST_OF_FILE},
    {"signature damaged in a later piece", 40, 65000, 30, UNZ_BADZIPFILE,
     [](Bytes& b, const fixtures::ZipRecords& r) { fixtures::Put32(b, r.central[30], fixtures::kStandardTriple.central); }},
    {"last name runs past the directory", 40, 65000, 39, UNZ_BADZIPFILE,
     [](Bytes& b, const fixtures::ZipRecords& r) { fixtures::Put16(b, r.central[39] + 28, 65001); }},
    {"more entries counted than the directory holds", 40, 65000, 40, UNZ_BADZIPFILE,
     [](Bytes& b, const fixtures::ZipRecords& r) {
         // Both counts say 41, so the archive opens and the walk stands on the 40 real records
         // before the missing one ends it.
         fixtures::Put16(b, r.endRecord + 8, 41);
         fixtures::Put16(b, r.endRecord + 10, 41);
     }},
};

std::string BigName(int k, std::size_t length) {
    std::string name = std::to_string(k) + "/";
    // The number and slash in front make each name differ in its first bytes, and the rest is
    // filled with one letter: k = 30 gives "30/" followed by 'e', since 30 % 26 is 4.
    name.resize(length, static_cast<char>('a' + k % 26));
    return name;
}

class ZipCoreBigDirectory : public ::testing::TestWithParam<BigDirectory> {};

TEST_P(ZipCoreBigDirectory, WalksEveryRecordAndChecksEach) {
    const BigDirectory& d = GetParam();
    std::vector<fixtures::ZipImageEntry> entries;
    // The single data byte is k, so reading an entry shows whether a restored state led to the
    // right local header.
    for (int k = 0; k < d.entries; ++k) entries.push_back(fixtures::StoredEntry(BigName(k, d.nameLength), Bytes(1, BYTE(k))));
    fixtures::ZipRecords records;
    Bytes image = fixtures::BuildZipImage(entries, kTriple, &records);
    if (d.patch) d.patch(image, records);
    kvtMemoryFileSystem fs;
    kvtArchiveIo io(fs, 0, 0, 0);
    fs.setFile(kPath, image);
    unzFilePtr uf(unzOpen2(kPath, &io, kTriple.local, kTriple.central, kTriple.end));
    ASSERT_TRUE(uf);

    std::vector<std::unique_ptr<unz_entry_state>> states;
    // A name's length is a 16-bit field, so 65535 bytes is the longest; one more leaves room for
    // the closing zero.
    std::string name(0x10000, '\0');
    int err = unzGoToFirstFile(uf.get());
    for (; err == UNZ_OK; err = unzGoToNextFile(uf.get())) {
        // One state is saved for each record, so their number so far is the index of the record
        // the reader stands on.
        const int k = static_cast<int>(states.size());
        unz_file_info info;
        ASSERT_EQ(unzGetCurrentFileInfo(uf.get(), &info, name.data(), static_cast<ULONG>(name.size()), nullptr, 0,
                                        nullptr, 0),
                  UNZ_OK);
        ASSERT_EQ(std::string(name.data(), info.size_filename), BigName(k, d.nameLength)) << k;
        states.push_back(unzSaveEntryState(uf.get()));
    }
    EXPECT_EQ(err, d.walk);
    // Has to stop the test on a mismatch, because the loop below indexes states by d.walked.
    ASSERT_EQ(static_cast<int>(states.size()), d.walked);
    // Saved states stand on their records again in any order, whatever
    // piece the reader holds; each opens its entry's data.
    for (int k : {d.walked - 1, 0, d.walked / 2, d.walked - 1}) {
        // The order is last, first, middle, last: 39, 0, 20, 39 for 40 records. With records of
        // 65046 bytes these lie in different mebibytes, so the reader has to fetch pieces
        // backwards as well as forwards.
        ASSERT_EQ(unzRestoreEntryState(*states[k], uf.get()), UNZ_OK);
        unz_file_info info;
        // Too short for the name on purpose of the check: the call still answers UNZ_OK and fills
        // 8 bytes without a closing zero, so the string is built with its length.
        char head[8];
        ASSERT_EQ(unzGetCurrentFileInfo(uf.get(), &info, head, sizeof head, nullptr, 0, nullptr, 0), UNZ_OK);
        EXPECT_EQ(std::string(head, sizeof head), BigName(k, d.nameLength).substr(0, sizeof head)) << k;
        ASSERT_EQ(unzOpenCurrentFile3(uf.get(), nullptr, nullptr, 0, nullptr), UNZ_OK) << k;
        EXPECT_EQ(ReadCurrent(uf.get()), Bytes(1, BYTE(k))) << k;
        EXPECT_EQ(unzCloseCurrentFile(uf.get()), UNZ_OK);
    }
}

INSTANTIATE_TEST_SUITE_P(All, ZipCoreBigDirectory, ::testing::ValuesIn(kBigDirectories), CaseName<BigDirectory>);

// Counts the reads that reach the files.
class CountingFileSystem final : public kvtMemoryFileSystem {
public:
    // One counter for every file opened through this system. The files keep a reference to it, so
    // the system must outlive them.
    int reads = 0;

    std::unique_ptr<kvtFile> open(std::u16string_view path, kvtOpenMode mode) override {
        // A failed open stays null; wrapping it would hide the failure from the caller and crash
        // on the first read.
        auto file = kvtMemoryFileSystem::open(path, mode);
        return file ? std::make_unique<Counted>(std::move(file), reads) : nullptr;
    }

private:
    class Counted final : public kvtFile {
    public:
        Counted(std::unique_ptr<kvtFile> file, int& reads) : m_file(std::move(file)), m_reads(reads) {}
        bool read(void* buffer, DWORD count, DWORD* done) override {
            // Counts calls, not bytes, and counts a call before its outcome is known; writes and
            // seeks pass through uncounted.
            ++m_reads;
            return m_file->read(buffer, count, done);
        }
        bool write(const void* data, DWORD count, DWORD* done) override { return m_file->write(data, count, done); }
        bool seek(LONGLONG offset, DWORD origin, ULONGLONG* position) override {
            return m_file->seek(offset, origin, position);
        }
        bool setEnd() override { return m_file->setEnd(); }
        bool flush() override { return m_file->flush(); }
        bool close() override { return m_file->close(); }

    private:
        std::unique_ptr<kvtFile> m_file;
        int& m_reads;
    };
};

// A walk takes the directory from memory: opening, a walk over every
// record's fields and name and a second walk cost a few reads, not reads
// per record.
TEST(ZipCore, WalkReadsTheDirectoryInOnePiece) {
    std::vector<fixtures::ZipImageEntry> entries;
    // The records take 46 bytes and a name of 15 to 18, together 126890 bytes, which is well below
    // a mebibyte, so the whole directory fits in one piece.
    for (int k = 0; k < 2000; ++k) entries.push_back(fixtures::StoredEntry("Contents/Node_" + std::to_string(k), {}));
    CountingFileSystem fs;
    kvtArchiveIo io(fs, 0, 0, 0);
    fs.setFile(kPath, fixtures::BuildZipImage(entries, kTriple));
    unzFilePtr uf(unzOpen2(kPath, &io, kTriple.local, kTriple.central, kTriple.end));
    ASSERT_TRUE(uf);
    // The count of reads is taken after both passes, so the second walk must find the directory
    // still in memory.
    for (int pass = 0; pass < 2; ++pass) {
        int walked = 0;
        for (int err = unzGoToFirstFile(uf.get()); err == UNZ_OK; err = unzGoToNextFile(uf.get())) {
            char name[64];
            unz_file_info info;
            ASSERT_EQ(unzGetCurrentFileInfo(uf.get(), &info, name, sizeof name, nullptr, 0, nullptr, 0), UNZ_OK);
            ASSERT_EQ(name, "Contents/Node_" + std::to_string(walked));
            ++walked;
        }
        EXPECT_EQ(walked, 2000);
    }
    // The end record's search window, the end record, the directory.
    EXPECT_LE(fs.reads, 4);
}

}  // namespace
}  // namespace qmdl

namespace qmdl {
namespace {

// The fixture builder pinned to the format's layout: one stored entry "a"
// holding "x" (CRC-32 8CDC1683), dated 1980-01-01.
TEST(ZipImageBuilder, FollowsTheDocumentedLayout) {
    // The other tests patch images at offsets this builder reports, so it is checked against bytes
    // written out by hand. The lines are the local header with name and data, the central record
    // in two parts, and the end record.
    const fixtures::Bytes expected = fixtures::FromHex(
        "50 4B 03 04  14 00  00 00  00 00  00 00 21 00  83 16 DC 8C  01 00 00 00  01 00 00 00  01 00  00 00  61  78"
        "50 4B 01 02  00 00  14 00  00 00  00 00  00 00 21 00  83 16 DC 8C  01 00 00 00  01 00 00 00"
        "01 00  00 00  00 00  00 00  00 00  00 00 00 00  00 00 00 00  61"
        "50 4B 05 06  00 00  00 00  01 00  01 00  2F 00 00 00  20 00 00 00  00 00");
    fixtures::ZipRecords records;
    EXPECT_EQ(fixtures::ToHex(fixtures::BuildZipImage({fixtures::StoredEntry("a", {'x'})}, fixtures::kStandardTriple, &records)),
              fixtures::ToHex(expected));
    // The local part is 30 + 1 + 1 = 32 bytes (20 hex), the central record 46 + 1 = 47 (2F hex),
    // so the end record stands at 32 + 47 = 79.
    EXPECT_EQ(records.central, std::vector<std::size_t>{32});
    EXPECT_EQ(records.endRecord, 79u);
    EXPECT_EQ(fixtures::ToHex(fixtures::ContainerHeader(0x805E0402u, 4)), "80 5E 04 02 00 00 00 04");
    EXPECT_EQ(fixtures::NibbleSwapped("a/"), "\x16\xF2");
}

}  // namespace
}  // namespace qmdl
