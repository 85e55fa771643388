// The zip container over files in memory: header and names as the format
// gives them, probing, updates through the working copy, and damaged files.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

#include "fixtures/bytes.h"
#include "fixtures/cfb_image.h"
#include "fixtures/zip_image.h"
#include "framework/cstring.h"
#include "platform/utf_conversion.h"
#include "storage/zip/zip_container.h"

namespace qmdl {
namespace {

using fixtures::Bytes;

const std::u16string kDoc = u"/docs/part.kvtprt";

// The default key is the one the container accepts, so a test has full access unless it passes a
// key of its own.
fixtures::ArchivePtr OpenArchive(kvtMemoryFileSystem& fs, const std::u16string& path = kDoc,
                             const std::u16string& key = std::u16string(kvtContainerAccessKey)) {
    return fixtures::OpenArchive(path, &fs, key);
}

using fixtures::TripleOf;

struct Item {
    std::string name;  // UTF-8, encoded for the version by the builder
    Bytes data;
};

// A container built from the layout: header, then stored entries whose
// records carry the triple of the chosen table entry.
Bytes MakeContainer(std::size_t index, std::uint32_t version, const std::vector<Item>& items,
                    fixtures::ZipRecords* records = nullptr) {
    std::vector<fixtures::ZipImageEntry> entries;
    // Versions 1 and 2 keep names as plain UTF-8; from version 3 on the two halves of each byte
    // are exchanged, so 'a' (61) is stored as 16. Callers pass names unswapped either way.
    for (const auto& item : items)
        entries.push_back(fixtures::StoredEntry(version >= 3 ? fixtures::NibbleSwapped(item.name) : item.name, item.data));
    // Header and records take the same table index, which lets the reader go from the signature to
    // the triple it must look for. The offsets in *records count from the zip part, without the 8
    // header bytes.
    return fixtures::Concat({fixtures::ContainerHeader(kContainerSignatures.at(index), version),
                         fixtures::BuildZipImage(entries, TripleOf(index), records)});
}

std::vector<std::u16string> Names(kvtArchive& a) {
    // Callers compare the whole list, and it is expected sorted by code unit, capitals before
    // small letters, whatever order the entries were written in.
    std::vector<std::u16string> names;
    EXPECT_EQ(a.enumEntries(names), kvtOK);
    return names;
}

Bytes Read(kvtArchive& a, const std::u16string& name, int* result = nullptr) {
    std::vector<BYTE> bytes;
    const int r = a.readEntry(name, bytes);
    // A caller that passes result takes over the check of the answer; without it any answer but
    // kvtOK fails the test and names the entry.
    if (result) *result = r;
    else EXPECT_EQ(r, kvtOK) << Utf16ToUtf8(name);
    return bytes;
}

TEST(ZipContainer, WrittenContainerFollowsTheLayout) {
    kvtMemoryFileSystem fs;
    auto a = OpenArchive(fs);
    ASSERT_EQ(a->open(kvtModeWrite), kvtOK);
    const Bytes data = fixtures::Pattern(3000, 5);
    ASSERT_EQ(a->writeEntry(u"a/b/c", data), kvtOK);
    ASSERT_EQ(a->writeEntry(u"Contents/DisplayLists__ZLB", Bytes(10, 1)), kvtOK);
    ASSERT_EQ(a->close(), kvtOK);

    const Bytes file = fs.file(kDoc);
    // The test assumes no particular signature: it looks up the one the file starts with and takes
    // the matching triple from there.
    const std::size_t index = fixtures::SignatureIndexOf(file);
    EXPECT_LT(index, 999u);  // the last entry is never chosen
    // The version stands high byte first behind the 4 signature bytes, whereas the zip records
    // that follow are little-endian.
    EXPECT_EQ(fixtures::ToHex(Bytes(file.begin() + 4, file.begin() + 8)), "00 00 00 04");
    const fixtures::ZipRecords r = fixtures::WalkZipImage(file, TripleOf(index), 8);
    ASSERT_EQ(r.local.size(), 2u);
    EXPECT_EQ(r.local[0], 8u);
    // Names are UTF-8 with the halves of every byte exchanged.
    EXPECT_EQ(fixtures::ToHex(Bytes(&file[r.local[0] + 30], &file[r.local[0] + 35])), "16 F2 26 F2 36");
    EXPECT_EQ(fixtures::LoadLE16(&file[r.local[0] + 8]), 8);  // deflate
    // Bits 1 and 2 of the flag word record the deflate setting; both set gives 2 + 4 = 6, the mark
    // of the fastest level.
    EXPECT_EQ(fixtures::LoadLE16(&file[r.local[0] + 6]), 6);  // level 1

    // Closing the writer indexed the new file.
    EXPECT_EQ(Names(*a), (std::vector<std::u16string>{u"Contents/DisplayLists__ZLB", u"a/b/c"}));
    EXPECT_EQ(Read(*a, u"a/b/c"), data);
    // A second archive object knows nothing of the writing, so it has to find the entries in the
    // file itself.
    auto again = OpenArchive(fs);
    EXPECT_EQ(Read(*again, u"Contents/DisplayLists__ZLB"), Bytes(10, 1));
}

TEST(ZipContainer, NamesArePlainBelowVersionThreeAndSwappedFromIt) {
    // A hex escape runs on as long as hex digits follow; 't' and '/' are none and end it. An 'a'
    // in that place would be swallowed, and the literal would need splitting.
    const std::string name = "Contents/\xC3\xA9t\xC3\xA9/Data";  // "Contents/été/Data"
    // Version 5 is listed and read here although probing reports it as a future version, so a
    // caller that wants to refuse it has to ask archiveIsFutureVersion() first.
    for (std::uint32_t version : {1u, 2u, 3u, 4u, 5u}) {
        kvtMemoryFileSystem fs;
        fs.setFile(kDoc, MakeContainer(17, version, {{name, Bytes(20, 'e')}, {"Top", Bytes(3, 't')}}));
        auto a = OpenArchive(fs);
        EXPECT_EQ(Names(*a), (std::vector<std::u16string>{u"Contents/été/Data", u"Top"})) << version;
        EXPECT_EQ(Read(*a, u"Contents/été/Data"), Bytes(20, 'e')) << version;
        EXPECT_EQ(static_cast<kvtArchiveZlibImpl&>(*a).headerVersion(), static_cast<int>(version));
    }
    EXPECT_EQ(encodeEntryName(u"a/b/c", 4), "\x16\xF2\x26\xF2\x36");
    EXPECT_EQ(encodeEntryName(u"a/b/c", 2), "a/b/c");
    // A zero byte ends the name: 16 F2 26 gives a/b and the 36 behind the zero is dropped. The
    // length 5 must be given, since a string built from the bare literal would already end at that
    // zero.
    EXPECT_EQ(decodeEntryName(std::string("\x16\xF2\x26\0\x36", 5), 3), u"a/b");
}

TEST(ZipContainer, FoldersAndEmptyNamesAreNotIndexed) {
    kvtMemoryFileSystem fs;
    // The trailing slash marks a folder and the second entry has no name, so one of the three
    // records is listed. Asking for the folder by its exact name finds nothing either.
    fs.setFile(kDoc, MakeContainer(3, 4, {{"Contents/", {}}, {"", Bytes(1)}, {"Contents/x", Bytes(2, 'x')}}));
    auto a = OpenArchive(fs);
    EXPECT_EQ(Names(*a), (std::vector<std::u16string>{u"Contents/x"}));
    int result = 0;
    Read(*a, u"Contents/", &result);
    EXPECT_EQ(result, kvtEntryNotFound);
}

struct ProbeCase {
    const char* what;
    Bytes bytes;
    // probe is the header's version, 0 for the plain signature whatever its version field says,
    // and -1 without a whole, listed header. type is 0 for an ordinary zip, 1 for a plain header,
    // 2 for version 1, 3 for versions 2 to 4 and -1 otherwise.
    int probe, type;
    // future holds for version 5 and also for whatever has no recognisable header, ordinary zips
    // included; container holds for versions 2 to 4.
    bool future, container;
};

TEST(ZipContainer, ProbingTellsContainersFromZipsAndOtherFiles) {
    const DWORD sig = kContainerSignatures[42];
    // One case cuts this to 6 bytes: the signature is whole and listed but half the version field
    // is gone, and that must not count as a header.
    const Bytes full = fixtures::ContainerHeader(sig, 4);
    const std::vector<ProbeCase> cases = {
        {"plain header", fixtures::ContainerHeader(kPlainContainerSignature, 0), 0, 1, false, false},
        {"plain header, any version", fixtures::ContainerHeader(kPlainContainerSignature, 7), 0, 1, false, false},
        {"version 1", fixtures::ContainerHeader(sig, 1), 1, 2, false, false},
        {"version 2", fixtures::ContainerHeader(sig, 2), 2, 3, false, true},
        {"version 3", fixtures::ContainerHeader(sig, 3), 3, 3, false, true},
        {"version 4", fixtures::ContainerHeader(sig, 4), 4, 3, false, true},
        {"version 5", fixtures::ContainerHeader(sig, 5), 5, -1, true, false},
        {"ordinary zip", fixtures::BuildZipImage({fixtures::StoredEntry("a", Bytes(1))}), -1, 0, true, false},
        {"header cut short", Bytes(full.begin(), full.begin() + 6), -1, -1, true, false},
        {"unlisted signature", fixtures::ContainerHeader(0x12345678u, 4), -1, -1, true, false},
        {"three bytes", Bytes{0x80, 0x5E, 0x04}, -1, -1, true, false},
        {"compound file", fixtures::FromHex("D0 CF 11 E0 A1 B1 1A E1"), -1, -1, true, false},
    };
    for (const auto& c : cases) {
        kvtMemoryFileSystem fs;
        fs.setFile(kDoc, c.bytes);
        EXPECT_EQ(probeArchiveHeader(kDoc, &fs), c.probe) << c.what;
        EXPECT_EQ(archiveFileType(kDoc, &fs), c.type) << c.what;
        EXPECT_EQ(archiveIsFutureVersion(kDoc, &fs), c.future) << c.what;
        EXPECT_EQ(archiveIsContainer(kDoc, &fs), c.container) << c.what;
    }
    // A missing file gets the same answers as one without a recognisable header, so a true from
    // archiveIsFutureVersion() does not show that the file exists.
    kvtMemoryFileSystem none;
    EXPECT_EQ(probeArchiveHeader(kDoc, &none), -1);
    EXPECT_EQ(archiveFileType(kDoc, &none), -1);
    EXPECT_TRUE(archiveIsFutureVersion(kDoc, &none));
    EXPECT_FALSE(archiveIsContainer(kDoc, &none));
}

TEST(ZipContainer, PlainHeaderFilesHaveNoEntries) {
    kvtMemoryFileSystem fs;
    // The zip behind the plain signature does hold an entry, yet none is listed. Enumerating still
    // answers kvtOK, while opening for reading is refused.
    fs.setFile(kDoc, fixtures::Concat({fixtures::ContainerHeader(kPlainContainerSignature, 0),
                                   fixtures::BuildZipImage({fixtures::StoredEntry("a", Bytes(1))})}));
    auto a = OpenArchive(fs);
    EXPECT_TRUE(Names(*a).empty());
    EXPECT_EQ(a->open(kvtModeRead), kvtOpenFailed);
    int result = 0;
    Read(*a, u"a", &result);
    EXPECT_EQ(result, kvtEntryNotFound);
}

// The document of the update tests.
Bytes UpdateSource() {
    // Each entry has its own size and fill byte, so a mix-up shows in the comparison.
    // Contents/Sub/Deeper/More checks that a folder drop reaches nested levels; x/Contents/Sub/y
    // holds the folder's path in the middle, where a drop must not match.
    return MakeContainer(100, 4,
                         {{"Contents/DisplayLists", Bytes(50, 'd')},
                          {"Contents/Sub/Data", Bytes(60, 's')},
                          {"Contents/Sub/Deeper/More", Bytes(70, 'm')},
                          {"x/Contents/Sub/y", Bytes(80, 'y')},
                          {"Other", Bytes(90, 'o')},
                          {"Keep", Bytes(100, 'k')}});
}

TEST(ZipContainer, UpdateAddsReplacesAndDropsEntries) {
    kvtMemoryFileSystem fs;
    fs.setFile(kDoc, UpdateSource());
    auto a = OpenArchive(fs);
    // Made before the update is open: the drop is kept and reaches the file with the update that
    // follows.
    ASSERT_EQ(a->dropEntry(u"Contents/Sub/*"), kvtOK);
    ASSERT_EQ(a->open(kvtModeUpdate), kvtOK);
    // The refused open leaves the running update as it is, so the writes below still go into it.
    EXPECT_EQ(a->open(kvtModeRead), kvtOtherMode);
    const Bytes replaced = fixtures::Pattern(5000, 9);
    ASSERT_EQ(a->writeEntry(u"Contents/DisplayLists", replaced), kvtOK);
    ASSERT_EQ(a->writeEntry(u"New/Stream", Bytes(7, 'n')), kvtOK);
    ASSERT_EQ(a->dropEntry(u"Other"), kvtOK);
    ASSERT_EQ(a->close(), kvtOK);

    // The index follows the new file at once.
    const std::vector<std::u16string> expected = {u"Contents/DisplayLists", u"Keep", u"New/Stream",
                                                  u"x/Contents/Sub/y"};
    EXPECT_EQ(Names(*a), expected);
    auto b = OpenArchive(fs);
    EXPECT_EQ(Names(*b), expected);
    EXPECT_EQ(Read(*b, u"Contents/DisplayLists"), replaced);
    EXPECT_EQ(Read(*b, u"New/Stream"), Bytes(7, 'n'));
    EXPECT_EQ(Read(*b, u"Keep"), Bytes(100, 'k'));
    EXPECT_EQ(Read(*b, u"x/Contents/Sub/y"), Bytes(80, 'y'));  // a drop goes by prefix only
    // The working copy is gone; the file is a version-4 container.
    EXPECT_EQ(fs.paths(), std::vector<std::u16string>{kDoc});
    EXPECT_EQ(probeArchiveHeader(kDoc, &fs), 4);
}

TEST(ZipContainer, DroppingFolders) {
    kvtMemoryFileSystem fs;
    fs.setFile(kDoc, UpdateSource());
    auto a = OpenArchive(fs);
    // The two forms answer differently for something absent: a folder pattern without a match is
    // kvtEntryNotFound, a single name is kvtOK.
    EXPECT_EQ(a->dropEntry(u"Absent/*"), kvtEntryNotFound);
    EXPECT_EQ(a->dropEntry(u"Absent"), kvtOK);
    EXPECT_EQ(a->dropEntry(u"Contents/*"), kvtOK);
    EXPECT_EQ(a->dropEntry(u"Contents/Sub/*"), kvtEntryNotFound);  // went with Contents/
    // Nothing is written in this update; opening and closing it is enough to carry the pending
    // drops into the file.
    ASSERT_EQ(a->open(kvtModeUpdate), kvtOK);
    ASSERT_EQ(a->close(), kvtOK);
    EXPECT_EQ(Names(*a), (std::vector<std::u16string>{u"Keep", u"Other", u"x/Contents/Sub/y"}));

    // Dropping everything leaves an empty container, not the old entries.
    for (const auto& name : Names(*a)) ASSERT_EQ(a->dropEntry(name), kvtOK);
    // The loop above ran over a vector of its own, so dropping names did not disturb it.
    ASSERT_EQ(a->open(kvtModeUpdate), kvtOK);
    ASSERT_EQ(a->close(), kvtOK);
    EXPECT_TRUE(Names(*a).empty());
    EXPECT_EQ(probeArchiveHeader(kDoc, &fs), 4);

    kvtMemoryFileSystem empty;
    empty.setFile(kDoc, MakeContainer(1, 4, {}));
    // In a container without entries a folder pattern answers kvtOK, unlike the unmatched pattern
    // above.
    EXPECT_EQ(OpenArchive(empty)->dropEntry(u"any/*"), kvtOK);
}

TEST(ZipContainer, UpdateKeepsPlainNamedEntriesUnderSwappedNames) {
    kvtMemoryFileSystem fs;
    fs.setFile(kDoc, MakeContainer(7, 2, {{"Contents/A", Bytes(5, 'a')}, {"B", Bytes(6, 'b')}}));
    auto a = OpenArchive(fs);
    ASSERT_EQ(a->open(kvtModeUpdate), kvtOK);
    ASSERT_EQ(a->writeEntry(u"C", Bytes(7, 'c')), kvtOK);
    ASSERT_EQ(a->close(), kvtOK);
    auto b = OpenArchive(fs);
    // The update lifts the file to version 4, where names are read with swapped halves. Names
    // copied unchanged from version 2 would come out wrong, 'B' (42) as '$' (24), so they have to
    // be converted on the way.
    EXPECT_EQ(static_cast<kvtArchiveZlibImpl&>(*b).headerVersion(), 4);
    EXPECT_EQ(Names(*b), (std::vector<std::u16string>{u"B", u"C", u"Contents/A"}));
    EXPECT_EQ(Read(*b, u"Contents/A"), Bytes(5, 'a'));
}

TEST(ZipContainer, FirstUpdateOfAMissingFileWritesAWholeContainer) {
    kvtMemoryFileSystem fs;
    auto a = OpenArchive(fs);
    EXPECT_TRUE(Names(*a).empty());
    ASSERT_EQ(a->open(kvtModeUpdate), kvtOK);
    ASSERT_EQ(a->writeEntry(u"_MO_VERSION_8000/x", Bytes(1, 1)), kvtOK);
    ASSERT_EQ(a->close(), kvtOK);
    EXPECT_EQ(probeArchiveHeader(kDoc, &fs), 4);
    EXPECT_EQ(Read(*OpenArchive(fs), u"_MO_VERSION_8000/x"), Bytes(1, 1));
}

// The places where an update can fail: making the working copy, writing to it, and putting it in
// place of the original.
enum class Break { temporary, writes, replace };

TEST(ZipContainer, FailedUpdatesLeaveTheFileAsItWas) {
    for (Break what : {Break::temporary, Break::writes, Break::replace}) {
        kvtMemoryFileSystem fs;
        const Bytes original = UpdateSource();
        fs.setFile(kDoc, original);
        auto a = OpenArchive(fs);
        if (what == Break::temporary) {
            fs.setWorkingCopyFails(true);
            EXPECT_EQ(a->open(kvtModeUpdate), kvtOpenFailed);
            EXPECT_EQ(fs.file(kDoc), original);
            continue;
        }
        ASSERT_EQ(a->open(kvtModeUpdate), kvtOK);
        ASSERT_EQ(a->writeEntry(u"Small", Bytes(10, 1)), kvtOK);
        if (what == Break::writes) {
            // The entry is ten times the budget so that it still overruns after deflating; data
            // that packs below 20000 bytes would be written without an error.
            fs.setWriteBudget(20000);
            EXPECT_EQ(a->writeEntry(u"Big", fixtures::Pattern(200000, 4)), kvtWriteFailed);
        } else {
            fs.setReplaceFails(true);
        }
        // Both failures come out of close(). In the writes case it has to remember the failed
        // entry, or a working copy with half of Big in it would replace the original.
        EXPECT_EQ(a->close(), kvtCloseFailed);
        EXPECT_EQ(a->open(kvtModeRead), kvtOK);  // the update is over either way
        EXPECT_EQ(a->close(), kvtOK);
        EXPECT_EQ(fs.file(kDoc), original);
        EXPECT_EQ(Read(*a, u"Keep"), Bytes(100, 'k'));
        EXPECT_EQ(fs.paths(), std::vector<std::u16string>{kDoc}) << "no working copy is left";
    }
}

TEST(ZipContainer, AbandonedUpdateDiscardsTheWorkingCopy) {
    kvtMemoryFileSystem fs;
    const Bytes original = UpdateSource();
    fs.setFile(kDoc, original);
    {
        auto a = OpenArchive(fs);
        ASSERT_EQ(a->open(kvtModeUpdate), kvtOK);
        // Replaces 100 bytes with a single zero, so a working copy that reached the file would
        // show in the comparison with the original.
        ASSERT_EQ(a->writeEntry(u"Keep", Bytes(1, 0)), kvtOK);
        a->abandonUpdate();
        EXPECT_EQ(a->close(), kvtOK);
        ASSERT_EQ(a->open(kvtModeUpdate), kvtOK);
        ASSERT_EQ(a->writeEntry(u"Keep", Bytes(1, 0)), kvtOK);
        // Destroyed in the middle of an update.
    }
    EXPECT_EQ(fs.file(kDoc), original);
    EXPECT_EQ(fs.paths(), std::vector<std::u16string>{kDoc});
}

TEST(ZipContainer, HeaderThatCannotBeWrittenIsALogicError) {
    kvtMemoryFileSystem fs;
    auto a = OpenArchive(fs);
    // The header takes 8 bytes, so a budget of 4 ends in the middle of it.
    fs.setWriteBudget(4);
    try {
        a->open(kvtModeWrite);
        FAIL() << "no exception";
    } catch (const std::logic_error& e) {
        // The text is compared character by character, so the thrown message has to stay exactly
        // as it is.
        EXPECT_STREQ(e.what(), "WP3: Erorr writing file header");
    }
    fs.setWriteBudget(4);
    EXPECT_THROW(a->open(kvtModeUpdate), std::logic_error);
    EXPECT_EQ(fs.paths().size(), 1u);  // the working copy went with it
}

TEST(ZipContainer, IndexFollowsAFileRewrittenByAnotherWriter) {
    kvtMemoryFileSystem fs;
    fs.setFile(kDoc, MakeContainer(5, 4, {{"Old", Bytes(3, 'o')}}));
    auto a = OpenArchive(fs);
    EXPECT_EQ(Names(*a), std::vector<std::u16string>{u"Old"});
    // The new file differs in signature and version as well as in names, so the triple and the
    // name form must be taken from the header again; renewing the list alone would not do.
    fs.setFile(kDoc, MakeContainer(6, 3, {{"New", Bytes(4, 'n')}}));
    // Reading comes before any enumeration here, so readEntry() itself has to notice the change;
    // the third file checks the same for enumEntries().
    EXPECT_EQ(Read(*a, u"New"), Bytes(4, 'n'));
    EXPECT_EQ(Names(*a), std::vector<std::u16string>{u"New"});
    fs.setFile(kDoc, MakeContainer(7, 4, {{"Newer", Bytes(5, 'n')}}));
    EXPECT_EQ(Names(*a), std::vector<std::u16string>{u"Newer"});
}

TEST(ZipContainer, EmptyEntryLeavesTheVectorAsItWas) {
    kvtMemoryFileSystem fs;
    fs.setFile(kDoc, MakeContainer(9, 4, {{"Empty", {}}}));
    auto a = OpenArchive(fs);
    std::vector<BYTE> bytes = {1, 2, 3};
    // An entry of size 0 answers kvtOK without touching the vector, so a caller that reuses one
    // has to clear it first. The answer tells an empty entry from an absent one.
    EXPECT_EQ(a->readEntry(u"Empty", bytes), kvtOK);
    EXPECT_EQ(bytes, (std::vector<BYTE>{1, 2, 3}));
    EXPECT_EQ(a->readEntry(u"Absent", bytes), kvtEntryNotFound);
}

TEST(ZipContainer, WithoutTheAccessKeyNothingIsDone) {
    kvtMemoryFileSystem fs;
    fs.setFile(kDoc, MakeContainer(9, 4, {{"A", Bytes(1)}}));
    const Bytes original = fs.file(kDoc);
    // 65 characters is one short of the 66 that are compared.
    auto a = OpenArchive(fs, kDoc, std::u16string(kvtContainerAccessKey.substr(0, 65)));
    std::vector<std::u16string> names;
    std::vector<BYTE> bytes;
    EXPECT_EQ(a->enumEntries(names), kvtNoAccess);
    EXPECT_EQ(a->open(kvtModeRead), kvtNoAccess);
    EXPECT_EQ(a->open(kvtModeUpdate), kvtNoAccess);
    EXPECT_EQ(a->close(), kvtNoAccess);
    EXPECT_EQ(a->openEntry(u"A", 0), kvtNoAccess);
    EXPECT_EQ(a->closeEntry(), kvtNoAccess);
    EXPECT_EQ(a->dropEntry(u"A"), kvtNoAccess);
    EXPECT_EQ(a->writeEntry(u"A", bytes), kvtNoAccess);
    EXPECT_EQ(a->write(bytes.data(), 0), kvtNoAccess);
    EXPECT_EQ(a->readEntry(u"A", bytes), kvtNoAccess);
    EXPECT_EQ(a->read(bytes.data(), 0), kvtNoAccess);
    // The reserved calls and getPath() do not answer kvtNoAccess; the path can be asked for
    // without the key.
    EXPECT_EQ(a->reservedOperation1(0), kvtNotSupported);
    EXPECT_EQ(a->reservedOperation2(0), kvtNotSupported);
    EXPECT_FALSE(a->reservedQuery());
    EXPECT_EQ(a->getPath(), kDoc);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(fs.file(kDoc), original);
    // A longer key whose first 66 characters are the setting is accepted.
    EXPECT_EQ(OpenArchive(fs, kDoc, std::u16string(kvtContainerAccessKey) + u"tail")->open(kvtModeRead), kvtOK);
}

TEST(ZipContainer, ModesAndEntriesOutsideThem) {
    kvtMemoryFileSystem fs;
    fs.setFile(kDoc, MakeContainer(9, 4, {{"A", Bytes(1)}}));
    auto a = OpenArchive(fs);
    EXPECT_EQ(a->open(5), kvtNotSupported);
    EXPECT_EQ(a->openEntry(u"A", 7), kvtNotSupported);
    // The archive is not open for writing, and the two ways to write say so differently:
    // openEntry() answers kvtOtherMode, writeEntry() kvtEntryNotWritable.
    EXPECT_EQ(a->openEntry(u"A", kvtModeWrite), kvtOtherMode);
    EXPECT_EQ(a->writeEntry(u"A", Bytes(1)), kvtEntryNotWritable);
    ASSERT_EQ(a->open(kvtModeRead), kvtOK);
    EXPECT_EQ(a->open(kvtModeRead), kvtOtherMode);
    EXPECT_EQ(a->close(), kvtOK);
    EXPECT_EQ(a->close(), kvtOK);
}

// Names of 256 to 511 bytes are read and kept by updates; longer names are
// not indexed but survive updates unchanged.
TEST(ZipContainer, LongNames) {
    // With the 9 bytes of the folder the names are 309 and 609 bytes long, one on each side of the
    // 511-byte limit.
    const std::string medium = "Contents/" + std::string(300, 'm');
    const std::string longer = "Contents/" + std::string(600, 'l');
    kvtMemoryFileSystem fs;
    fs.setFile(kDoc, MakeContainer(11, 4, {{medium, Bytes(8, 'm')}, {longer, Bytes(9, 'l')}}));
    auto a = OpenArchive(fs);
    const std::u16string mediumName = Utf8ToUtf16(medium);
    EXPECT_EQ(Names(*a), std::vector<std::u16string>{mediumName});
    EXPECT_EQ(Read(*a, mediumName), Bytes(8, 'm'));
    ASSERT_EQ(a->open(kvtModeUpdate), kvtOK);
    ASSERT_EQ(a->writeEntry(u"X", Bytes(1)), kvtOK);
    ASSERT_EQ(a->close(), kvtOK);
    EXPECT_EQ(Read(*a, mediumName), Bytes(8, 'm'));
    const Bytes file = fs.file(kDoc);
    // The longer name is in no list, so the test looks for its stored bytes, halves swapped, in
    // the rewritten file.
    const std::string swappedName = fixtures::NibbleSwapped(longer);
    const Bytes swapped(swappedName.begin(), swappedName.end());
    EXPECT_NE(std::search(file.begin(), file.end(), swapped.begin(), swapped.end()), file.end());
}

// ---------------------------------------------------------------------------
// Damaged containers end in the container's failure answers.

struct BadContainer {
    const char* what;
    void (*patch)(Bytes& file, const fixtures::ZipRecords& r);  // offsets in the zip part; +8 in the file
    bool indexed;       // the entry is still listed
    bool updateFails;   // an update refuses to rewrite what it cannot read
};

// ZipRecords offsets count from the zip part; the 8 added here are the container header. Without
// them each patch would land 8 bytes early, in another field.
void At32(Bytes& file, std::size_t zipOffset, std::uint32_t v) { fixtures::Put32(file, 8 + zipOffset, v); }
void At16(Bytes& file, std::size_t zipOffset, std::uint16_t v) { fixtures::Put16(file, 8 + zipOffset, v); }

// The two flags are opposites in each row. Damage to the end record or the directory leaves
// nothing to list, and an update refuses. Damage that shows only at the local header or the data
// leaves the entry listed, and the update goes through.
const BadContainer kBadContainers[] = {
    {"records of another signature", [](Bytes& f, const fixtures::ZipRecords&) {
         // The header now names table entry 201 while the records keep the triple of entry 200, so
         // the reader looks for signatures that are not there.
         const Bytes header = fixtures::ContainerHeader(kContainerSignatures[201], 4);
         std::copy(header.begin(), header.end(), f.begin());
     }, false, true},
    {"standard record signatures", [](Bytes& f, const fixtures::ZipRecords& r) {
         At32(f, r.endRecord, fixtures::kStandardTriple.end);
         At32(f, r.central[0], fixtures::kStandardTriple.central);
         At32(f, r.local[0], fixtures::kStandardTriple.local);
     }, false, true},
    {"mixed: local header of another triple", [](Bytes& f, const fixtures::ZipRecords& r) {
         At32(f, r.local[0], kContainerSignatureTriples[201].local);
     }, true, false},
    {"mixed: central record of another triple", [](Bytes& f, const fixtures::ZipRecords& r) {
         At32(f, r.central[0], kContainerSignatureTriples[201].central);
     }, false, true},
    {"directory count beyond the records", [](Bytes& f, const fixtures::ZipRecords& r) {
         // Both counts, for this disk and in total, get the same value, so it is the missing
         // records and not a disagreement that has to be noticed.
         At16(f, r.endRecord + 8, 500);
         At16(f, r.endRecord + 10, 500);
     }, false, true},
    {"directory offset outside the file", [](Bytes& f, const fixtures::ZipRecords& r) {
         At32(f, r.endRecord + 16, 0x7FFFFFF0u);
     }, false, true},
    {"directory size outside the file", [](Bytes& f, const fixtures::ZipRecords& r) {
         At32(f, r.endRecord + 12, 0xFFFFFFF0u);
     }, false, true},
    {"local header offset outside the file", [](Bytes& f, const fixtures::ZipRecords& r) {
         // The field sits in the central record, but what it points to is needed only when the
         // entry is opened, so the entry is still listed.
         At32(f, r.central[0] + 42, 0x10000000u);
     }, true, false},
    {"local header disagrees", [](Bytes& f, const fixtures::ZipRecords& r) { At32(f, r.local[0] + 22, 999); }, true, false},
    {"CRC mismatch", [](Bytes& f, const fixtures::ZipRecords& r) {
         // Local and central CRC are changed alike; the headers agree, and only the data can show
         // the mismatch.
         At32(f, r.local[0] + 14, 0xBAD);
         At32(f, r.central[0] + 16, 0xBAD);
     }, true, false},
    {"size claims gigabytes", [](Bytes& f, const fixtures::ZipRecords& r) {
         At32(f, r.local[0] + 22, 0xF0000000u);
         At32(f, r.central[0] + 24, 0xF0000000u);
     }, true, false},
};

TEST(ZipContainer, DamagedFilesEndInFailureAnswers) {
    for (const auto& bad : kBadContainers) {
        kvtMemoryFileSystem fs;
        fixtures::ZipRecords records;
        Bytes file = MakeContainer(200, 4, {{"Contents/DisplayLists", Bytes(40, 'z')}}, &records);
        bad.patch(file, records);
        fs.setFile(kDoc, file);
        auto a = OpenArchive(fs);
        EXPECT_EQ(Names(*a).size(), bad.indexed ? 1u : 0u) << bad.what;
        int result = kvtOK;
        const Bytes got = Read(*a, u"Contents/DisplayLists", &result);
        // Which failure is answered is left open; the rule is that damage does not give kvtOK and
        // that no partial data is handed out.
        EXPECT_NE(result, kvtOK) << bad.what;
        EXPECT_TRUE(got.empty()) << bad.what;
        // Opening for update succeeds even on a damaged file; the refusal comes from close(), and
        // then the file must be unchanged.
        ASSERT_EQ(a->open(kvtModeUpdate), kvtOK) << bad.what;
        EXPECT_EQ(a->close(), bad.updateFails ? kvtCloseFailed : kvtOK) << bad.what;
        if (bad.updateFails) {
            EXPECT_EQ(fs.file(kDoc), file) << bad.what;
        }
    }
}

TEST(ZipContainer, DeflateStreamEndingEarly) {
    kvtMemoryFileSystem fs;
    auto a = OpenArchive(fs);
    ASSERT_EQ(a->open(kvtModeWrite), kvtOK);
    ASSERT_EQ(a->writeEntry(u"E", fixtures::Pattern(100000, 2)), kvtOK);
    ASSERT_EQ(a->close(), kvtOK);
    Bytes file = fs.file(kDoc);
    // This walk runs over the whole file with the header's 8 bytes given, so its offsets are file
    // offsets and the patches below add nothing.
    const fixtures::ZipRecords r = fixtures::WalkZipImage(file, TripleOf(fixtures::SignatureIndexOf(file)), 8);
    // The compressed size is halved in both records, so the headers agree and inflating runs out
    // of input in the middle of the stream.
    const std::uint32_t half = fixtures::LoadLE32(&file[r.central[0] + 20]) / 2;
    fixtures::Put32(file, r.central[0] + 20, half);
    fixtures::Put32(file, r.local[0] + 18, half);
    fs.setFile(kDoc, file);
    int result = kvtOK;
    Read(*OpenArchive(fs), u"E", &result);
    EXPECT_EQ(result, kvtEntryNotWritable);
}

}  // namespace
}  // namespace qmdl
