// Configurations and component properties: every field on both sides of its
// gate, the configuration header written back in its own layout, the active
// configuration of a document read from "CMgrHdr" or "CMgrHdr2" under the
// file version, and the objects of property holders freed once.
#include "document/config_mgr_header.h"

#include <gtest/gtest.h>

#include <climits>

#include "document/component_property.h"
#include "document/disp_lists_doc.h"
#include "fixtures/config_records.h"
#include "fixtures/document_builder.h"
#include "fixtures/versioned_archive.h"
#include "framework/exceptions.h"

namespace qmdl {
namespace {

using fixtures::ArchiveWriter;
using fixtures::Bytes;
using fixtures::ConfigEntry;
using fixtures::ConfigHeaderFields;
using fixtures::VersionedArchive;

// Each value differs from what a reader leaves in the field when its gate is closed, so a skipped
// field cannot pass for a read one. State 1 is the one that makes a configuration active, and
// value3 is negative so that a lost sign shows.
ConfigHeaderFields FullHeader() {
    ConfigHeaderFields f;
    f.state = 1;
    f.name = u"Default";
    f.value1 = 11;
    f.value3 = -13;
    f.text2 = u"two";
    f.value2 = 12;
    f.value5 = 15;
    f.text3 = u"three";
    f.text4 = u"four";
    f.value6 = 16;
    return f;
}

// Reads one object from the bytes and hands its ownership to the caller. The archive is local and
// gone when the function returns, so the object must stand without it. Passing RUNTIME_CLASS(T) to
// the read is what the static_cast relies on.
template <class T>
std::unique_ptr<T> ReadObject(const Bytes& bytes, int version) {
    VersionedArchive in(bytes, version);
    std::unique_ptr<T> object(static_cast<T*>(in.ar().ReadObject(RUNTIME_CLASS(T))));
    // A gate at the wrong version makes the reader take too few or too many bytes. Checking the
    // end finds the leftover ones even where the fields themselves look right.
    EXPECT_TRUE(in.atEnd()) << version;
    return object;
}

TEST(ConfigHeader, EveryFieldOnBothSidesOfItsGate) {
    // The versions come in pairs, the last without a field and the first with it: 1341 brings
    // value3, 2037 text2 and value2, 2136 value5, 2610 text3 and text4, and 3928 value6. State,
    // name and value1 are read at all ten.
    for (const int v : {1340, 1341, 2036, 2037, 2135, 2136, 2609, 2610, 3927, 3928}) {
        SCOPED_TRACE(v);
        ArchiveWriter w;
        fixtures::WriteConfigHeaderObject(w, v, FullHeader());
        const auto h = ReadObject<dmConfigHeader_c>(w.bytes(), v);
        EXPECT_EQ(h->getState(), 1u);
        EXPECT_TRUE(h->isActive());
        EXPECT_EQ(h->getName(), CString(u"Default"));
        EXPECT_EQ(h->getValue1(), 11u);
        EXPECT_EQ(h->getValue3(), v >= 1341 ? -13 : 0);
        EXPECT_EQ(h->getText2(), CString(v >= 2037 ? u"two" : u""));
        // The default here is all bits set, unlike the other numbers, which stay 0. At 2036 the
        // expected value is therefore 0xFFFFFFFF, and at 2037 it is 12.
        EXPECT_EQ(h->getValue2(), v >= 2037 ? 12u : 0xFFFFFFFFu);
        EXPECT_EQ(h->getValue5(), v >= 2136 ? 15u : 0u);
        EXPECT_EQ(h->getText3(), CString(v >= 2610 ? u"three" : u""));
        EXPECT_EQ(h->getText4(), CString(v >= 2610 ? u"four" : u""));
        EXPECT_EQ(h->getValue6(), v >= 3928 ? 16u : 0u);
        // No version in the list brings a value for this field, so it stays 0 throughout, and
        // FullHeader sets nothing for it.
        EXPECT_EQ(h->getValue4(), 0u);
    }
}

// The header stores itself in the layout it is read in.
TEST(ConfigHeader, StoresItsOwnLayout) {
    // 1000 lies below all the gates of the test above, 2100 between those at 2037 and 2136, and
    // 8000 above them all. The three layouts thus have different lengths.
    for (const int v : {1000, 2100, 8000}) {
        SCOPED_TRACE(v);
        ArchiveWriter expected;
        // Holds the bare fields without an object tag, because Serialize is called directly
        // further down and a direct call writes no tag. The input archive does need the tag, as
        // ReadObject creates the object from it.
        fixtures::WriteConfigHeader(expected, v, FullHeader());

        ArchiveWriter w;
        w.object("dmConfigHeader_c");
        fixtures::WriteConfigHeader(w, v, FullHeader());
        auto h = ReadObject<dmConfigHeader_c>(w.bytes(), v);

        // Declared outside the inner block so that it outlives the archive writing into it; the
        // bytes are looked at after the archive is gone.
        CMemFile file;
        {
            CArchive out(&file, CArchive::store);
            moArchiveHelperObject_c helper(&out);
            // The version must be set on the archive before Serialize runs, since the gates are
            // decided by it when storing as well as when loading.
            helper.setVersion(v);
            h->Serialize(out);
            // Closing flushes the archive's buffer into the memory file. Without it the comparison
            // below could see a short or empty file.
            out.Close();
        }
        const Bytes written(file.Data(), file.Data() + file.Size());
        EXPECT_EQ(written, expected.bytes());
    }
}

// The first header with state 1 is the active one, and other states are passed over. States {1, 1}
// give Config0, not the later one, and {0, 3, 1} give Config2. With no state 1, or no headers at
// all, the answer is null.
TEST(ConfigMgrHeader, ActiveConfiguration) {
    struct Case {
        std::vector<std::uint32_t> states;
        const char16_t* active;  // null: none
    };
    const Case cases[] = {
        {{2, 1}, u"Config1"}, {{1, 1}, u"Config0"}, {{2, 2}, nullptr},
        {{}, nullptr},        {{0, 3, 1}, u"Config2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.states.size());
        ArchiveWriter w;
        fixtures::WriteConfigMgrHeaderObject(w, 8000, fixtures::ConfigsWithStates(c.states));
        const auto m = ReadObject<dmConfigMgrHeader_c>(w.bytes(), 8000);
        EXPECT_EQ(m->getHeaders().GetSize(), static_cast<int>(c.states.size()));
        // The pointer is borrowed: the header belongs to the manager and is valid no longer than
        // m.
        const dmConfigHeader_c* active = m->getActiveHeader();
        if (c.active) {
            // A fatal check, because the next line dereferences the pointer.
            ASSERT_NE(active, nullptr);
            EXPECT_EQ(active->getName(), CString(c.active));
        } else {
            EXPECT_EQ(active, nullptr);
        }
    }
}

// Version 1282 brings the flag, which the fixture writes as 1. At 1281 it keeps its default 0, and
// ReadObject checks in both cases that the stream was used up exactly.
TEST(ConfigMgrHeader, FlagAndValue) {
    for (const int v : {1281, 1282}) {
        ArchiveWriter w;
        fixtures::WriteConfigMgrHeaderObject(w, v, fixtures::ConfigsWithStates({1}));
        const auto m = ReadObject<dmConfigMgrHeader_c>(w.bytes(), v);
        EXPECT_EQ(m->getFlag(), v >= 1282 ? 1 : 0);
        EXPECT_EQ(m->getValue(), 0);
    }
}

// Null elements are skipped; an element of another class is refused before
// anything reads it as a header, and a header listed twice is a second owner.
TEST(ConfigMgrHeader, ElementsOtherThanHeaders) {
    std::vector<ConfigEntry> entries = fixtures::ConfigsWithStates({2, 1});
    // The null goes to the front, so the search for the active header meets it first. The list is
    // then null, Config0 with state 2, Config1 with state 1, and Config1 must still be found.
    entries.insert(entries.begin(), ConfigEntry{ConfigEntry::Form::null, {}, 0});
    {
        ArchiveWriter w;
        fixtures::WriteConfigMgrHeaderObject(w, 8000, entries);
        const auto m = ReadObject<dmConfigMgrHeader_c>(w.bytes(), 8000);
        ASSERT_NE(m->getActiveHeader(), nullptr);
        EXPECT_EQ(m->getActiveHeader()->getName(), CString(u"Config1"));
    }
    // Added after the good headers, so an active one has already been seen when the wrong class
    // turns up. The whole manager is refused all the same.
    entries.push_back(ConfigEntry{ConfigEntry::Form::foreign, {}, 0});
    {
        ArchiveWriter w;
        fixtures::WriteConfigMgrHeaderObject(w, 8000, entries);
        VersionedArchive in(w.bytes(), 8000);
        EXPECT_THROW(in.ar().ReadObject(RUNTIME_CLASS(dmConfigMgrHeader_c)), CFileException);
    }
    {
        // Class 1, manager 2, class 3, headers 4 and 5.
        std::vector<ConfigEntry> twice = fixtures::ConfigsWithStates({2});
        // Index 4 is the header written just before, since classes and objects share one count in
        // the archive. The list would then own the same header twice and delete it twice.
        twice.push_back(ConfigEntry{ConfigEntry::Form::ref, {}, 4});
        ArchiveWriter w;
        fixtures::WriteConfigMgrHeaderObject(w, 8000, twice);
        VersionedArchive in(w.bytes(), 8000);
        // The exception is caught by hand because its cause matters too, not just its type.
        // ADD_FAILURE covers a read that returns without throwing.
        try {
            in.ar().ReadObject(RUNTIME_CLASS(dmConfigMgrHeader_c));
            ADD_FAILURE();
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
        }
    }
}

// ---------------------------------------------------------------------------
// Component properties

fixtures::ComponentPropertyFields FullProperty() {
    // As with the header, the values differ from the defaults expected below a gate, such as
    // 0xFFFF for word1, 1 for byteValue and -1 for styleId. The negative styleId also checks that
    // the sign survives.
    fixtures::ComponentPropertyFields f;
    f.word1 = 0x1234;
    f.word2 = 0x5678;
    f.byteValue = 9;
    f.styleId = -7;
    f.styleWord = 0xBEEF;
    f.width = {3, -1.0f};
    f.flag = 5;
    f.value = 0xCAFE;
    return f;
}

TEST(ComponentProperty, LineFontsByVersion) {
    // Each step is given by its last old and first new version: 1297 still has 11 fonts and 1298
    // has 13. The entries for 1000 and 8000 lie inside a step.
    const std::pair<int, int> cases[] = {{708, 9},    {709, 10},   {921, 10},   {922, 11},   {1000, 11},
                                         {1297, 11},  {1298, 13},  {1901, 13},  {1902, 14},  {2019, 14},
                                         {2020, 15},  {3889, 15},  {3890, 23},  {3931, 23},  {3932, 24},
                                         {4787, 24},  {4788, 25},  {4818, 25},  {4819, 26},  {5102, 26},
                                         {5103, 30},  {8000, 30}};
    for (const auto& [v, count] : cases) {
        SCOPED_TRACE(v);
        // The count function is checked on its own before the object is read. A wrong step in it
        // can so be told from a fault in reading the fonts.
        EXPECT_EQ(moComponentProperty::lineFontCountFor(v), count);
        ArchiveWriter w;
        fixtures::WriteComponentPropertyObject(w, v, FullProperty());
        const auto p = ReadObject<moComponentProperty>(w.bytes(), v);
        // Runs over all the slots and not just the stored ones. At 708 fonts 0 to 8 come from the
        // stream, and from 9 on the defaults must be untouched.
        for (int i = 0; i < moComponentProperty::kLineFontCount; ++i) {
            SCOPED_TRACE(i);
            if (i < count) {
                // The names go on past the alphabet: font 0 is "FA", font 25 is "FZ", and font 26
                // is "F[", the next character code. The cast is needed because the sum is an int,
                // which cannot be appended to the string.
                EXPECT_EQ(p->getLineFont(i).getName(), CString(std::u16string(u"F") + char16_t(u'A' + i)));
                // The fixture's widths repeat after eight fonts, so font 7 has width 7, font 8 has
                // 0 and font 29 has 5.
                EXPECT_EQ(p->getLineFont(i).getWidth().getStandardWidth(), i % 8);
            } else {
                // The others keep their defaults.
                EXPECT_EQ(p->getLineFont(i).getName(), CString(u"Visible"));
            }
        }
    }
}

// Three gates that do not depend on each other: 1171 brings the line record as a whole, 1303 the
// flag and 5244 the value. At 1302 the record is there while the flag is still 0.
TEST(ComponentProperty, LineRecordFlagAndValue) {
    for (const int v : {1170, 1171, 1302, 1303, 5243, 5244}) {
        SCOPED_TRACE(v);
        ArchiveWriter w;
        fixtures::WriteComponentPropertyObject(w, v, FullProperty());
        const auto p = ReadObject<moComponentProperty>(w.bytes(), v);
        const moComponentProperty::LineRecord& line = p->getLineRecord();
        const bool hasLine = v >= 1171;
        // Below 1171 the record keeps its defaults, which are mostly not zero. A record merely
        // cleared to zeros would fail here.
        EXPECT_EQ(line.word1, hasLine ? 0x1234 : 0xFFFF);
        EXPECT_EQ(line.word2, hasLine ? 0x5678 : 0);
        EXPECT_EQ(line.byteValue, hasLine ? 9 : 1);
        EXPECT_EQ(line.styleId, hasLine ? -7 : -1);
        EXPECT_EQ(line.styleWord, hasLine ? 0xBEEFu : 65535u);
        EXPECT_EQ(line.width.getStandardWidth(), hasLine ? 3 : -1);
        EXPECT_EQ(p->getFlag(), v >= 1303 ? 5 : 0);
        EXPECT_EQ(p->getValue(), v >= 5244 ? 0xCAFEu : 0u);
    }
}

fixtures::PropertyHolderFields FullHolder() {
    fixtures::PropertyHolderFields f;
    // The object is given as a function that writes it, so a test can put a back reference in its
    // place without changing the rest of the holder.
    f.object = [](ArchiveWriter& w) { fixtures::WriteNodeNameObject(w, u"node"); };
    f.name = u"holder";
    f.property = FullProperty();
    f.ids = {4, 5, 6};
    // 8 is not among the ids above. The result therefore shows whether the single old word or the
    // list was read.
    f.oldId = 8;
    f.value1 = 41;
    f.value2 = 42;
    return f;
}

TEST(PropertyHolder, EveryFieldOnBothSidesOfItsGate) {
    // Version 2139 turns the one id into a list, 2606 brings the object, 2711 the name after a
    // gap, and 4202 the two values.
    for (const int v : {2138, 2139, 2605, 2606, 2710, 2711, 4201, 4202}) {
        SCOPED_TRACE(v);
        ArchiveWriter w;
        fixtures::WritePropertyHolderObject(w, v, FullHolder());
        const auto h = ReadObject<moComponentPropertyHolder>(w.bytes(), v);
        EXPECT_EQ(h->getObject() != nullptr, v >= 2606);
        // The name has two gates. It is read below 2606, is absent from 2606 to 2710, and is read
        // again from 2711, so 2605 gives "holder", 2606 an empty name and 2711 "holder" once more.
        EXPECT_EQ(h->getName(), CString(v < 2606 || v >= 2711 ? u"holder" : u""));
        ASSERT_NE(h->getProperty(), nullptr);
        // The property is nested and read under the same version. All versions listed lie above
        // 1303, so its flag is 5 each time.
        EXPECT_EQ(h->getProperty()->getFlag(), 5);
        if (v >= 2139) {
            ASSERT_EQ(h->getIds().GetSize(), 3);
            EXPECT_EQ(h->getIds()[2], 6u);
        } else {
            ASSERT_EQ(h->getIds().GetSize(), 1);
            EXPECT_EQ(h->getIds()[0], 8u);
        }
        EXPECT_EQ(h->getValue1(), v >= 4202 ? 41u : 0u);
        EXPECT_EQ(h->getValue2(), v >= 4202 ? 42u : 0u);
    }
}

// Below 2139 one id word, kept when it is not negative (0 is an id).
TEST(PropertyHolder, NegativeOldIdGivesNoIds) {
    // INT_MIN stands beside -1 to show that the sign decides and not one special value; 0 is the
    // smallest id that is kept.
    for (const std::int32_t id : {-1, INT_MIN, 0}) {
        SCOPED_TRACE(id);
        fixtures::PropertyHolderFields f = FullHolder();
        f.oldId = id;
        // With no property given, the holder must read to its end and answer null for it.
        f.property.reset();
        ArchiveWriter w;
        fixtures::WritePropertyHolderObject(w, 2100, f);
        const auto h = ReadObject<moComponentPropertyHolder>(w.bytes(), 2100);
        ASSERT_EQ(h->getIds().GetSize(), id < 0 ? 0 : 1);
        if (id >= 0) EXPECT_EQ(h->getIds()[0], 0u);
        EXPECT_EQ(h->getProperty(), nullptr);
    }
}

// Two holders, the second referring back to the first one's object: the
// first holder keeps it, the second only refers to it, and it outlives the
// archive (the sanitizer preset shows a double delete or a leak).
TEST(PropertyHolder, ObjectSharedByBackReferenceIsFreedOnce) {
    // Both holders go into one archive, because a back reference counts the objects of the archive
    // it stands in.
    ArchiveWriter w;
    fixtures::PropertyHolderFields first = FullHolder();
    std::uint32_t nodeIndex = 0;
    // The index becomes known when this function runs, that is, while the first holder is written.
    // The second one's function reads it later through the same reference, so the order of the two
    // write calls matters.
    first.object = [&](ArchiveWriter& out) { nodeIndex = fixtures::WriteNodeNameObject(out, u"node"); };
    fixtures::PropertyHolderFields second = FullHolder();
    second.object = [&](ArchiveWriter& out) { out.ref(nodeIndex); };
    fixtures::WritePropertyHolderObject(w, 8000, first);
    fixtures::WritePropertyHolderObject(w, 8000, second);
    std::unique_ptr<moComponentPropertyHolder> a, b;
    {
        VersionedArchive in(w.bytes(), 8000);
        // ReadObject above cannot be used here: it opens an archive of its own for one object and
        // expects the end right after it.
        a.reset(static_cast<moComponentPropertyHolder*>(in.ar().ReadObject(RUNTIME_CLASS(moComponentPropertyHolder))));
        b.reset(static_cast<moComponentPropertyHolder*>(in.ar().ReadObject(RUNTIME_CLASS(moComponentPropertyHolder))));
        EXPECT_TRUE(in.atEnd());
    }
    ASSERT_NE(a->getObject(), nullptr);
    // The same address in both holders, not an equal copy; the test of ownership below depends on
    // it.
    EXPECT_EQ(a->getObject(), b->getObject());
    EXPECT_STREQ(a->getObject()->GetRuntimeClass()->m_lpszClassName, "moNodeName_c");
    // The second goes first: it deletes nothing of the first's.
    b.reset();
    EXPECT_STREQ(a->getObject()->GetRuntimeClass()->m_lpszClassName, "moNodeName_c");
}

// ---------------------------------------------------------------------------
// The document's active configuration

class ActiveConfigurationTest : public ::testing::TestWithParam<bool> {
protected:
    // The test parameter picks the container, true for zip and false for a compound file. The path
    // is the same at each call, so a later case in a loop replaces the file of the one before.
    std::string Write(fixtures::DocumentBuilder doc) {
        const std::string path = dir.file("model.kvtprt");
        if (GetParam()) {
            doc.writeZipContainer(path, fixtures::LibraryZipFormat());
        } else {
            doc.writeCompoundFile(path);
        }
        return path;
    }
    // The name is returned by value, since the document it comes from ends with this function. The
    // check on the result code also shows that trouble with the configuration has not changed the
    // outcome of the read.
    CString Read(const std::string& path) {
        CDispListsDoc doc;
        DWORD version = 0;
        // An empty container: the configuration step comes before it.
        EXPECT_EQ(doc.ReadFile(CString(path.c_str()), version), QMXDLReader_FileLoad_EmptyDocument);
        return doc.getActiveConfigName();
    }

    fixtures::TempDir dir;
};

Bytes ConfigStream(int version, const std::vector<std::uint32_t>& states) {
    ArchiveWriter w;
    fixtures::WriteConfigMgrHeaderObject(w, version, fixtures::ConfigsWithStates(states));
    return w.bytes();
}

// The switch lies between 2069 and 2070. The cases with the names exchanged show that the reader
// does not try the other stream when its own is absent.
TEST_P(ActiveConfigurationTest, FromTheStreamOfTheFileVersion) {
    struct Case {
        std::uint32_t fileVersion;
        const char16_t* stream;
        std::vector<std::uint32_t> states;
        const char16_t* expected;
    };
    const Case cases[] = {
        {8000, u"CMgrHdr2", {2, 1}, u"Config1"},
        {2070, u"CMgrHdr2", {1}, u"Config0"},
        {2069, u"CMgrHdr", {2, 2, 1}, u"Config2"},
        {8000, u"CMgrHdr", {1}, u""},      // the other stream's name is not read
        {2069, u"CMgrHdr2", {1}, u""},
        {8000, u"CMgrHdr2", {2, 2}, u""},  // no active configuration
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileVersion);
        // The header is read under the file version: a display-list version
        // of 1000 would drop the gated fields and misread the stream.
        fixtures::DocumentBuilder doc = fixtures::DocumentBuilder::Standard(c.fileVersion, 1000);
        // Four zero bytes are an empty container, which lets the read end with the result that
        // Read expects.
        doc.displayLists({0, 0, 0, 0});
        doc.contentsStream(c.stream, ConfigStream(static_cast<int>(c.fileVersion), c.states));
        EXPECT_EQ(Read(Write(doc)), CString(c.expected));
    }
}

TEST_P(ActiveConfigurationTest, DamagedHeaderLeavesNoNameAndTheReadGoesOn) {
    // Four kinds of damage follow: a stream cut three bytes short, a manager with an element of
    // another class, an object that is no manager, and no bytes at all.
    Bytes cut = ConfigStream(8000, {2, 1});
    cut.resize(cut.size() - 3);
    Bytes foreign;
    {
        ArchiveWriter w;
        // Here an active configuration stands before the foreign element. Its name must not be
        // kept from a manager that then fails to load.
        std::vector<ConfigEntry> entries = fixtures::ConfigsWithStates({1});
        entries.push_back(ConfigEntry{ConfigEntry::Form::foreign, {}, 0});
        fixtures::WriteConfigMgrHeaderObject(w, 8000, entries);
        foreign = w.bytes();
    }
    // A well-formed object, with state 1 and a name, but of the header's class where the manager's
    // is expected.
    ArchiveWriter other;
    fixtures::WriteConfigHeaderObject(other, 8000, FullHeader());
    for (const Bytes& bytes : {cut, foreign, other.bytes(), Bytes{}}) {
        fixtures::DocumentBuilder doc = fixtures::DocumentBuilder::Standard(8000, 8000);
        doc.displayLists({0, 0, 0, 0});
        doc.contentsStream(u"CMgrHdr2", bytes);
        EXPECT_EQ(Read(Write(doc)), CString(u""));
    }
}

// The suffixes end up in the test names, where they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Containers, ActiveConfigurationTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "zip" : "compound"; });

}  // namespace
}  // namespace qmdl
