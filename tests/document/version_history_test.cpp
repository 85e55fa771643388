// The save history: the date-code expansion, each state's date codes on
// both sides of its version gates (with the sentinel at 8000), the history's
// fields gated by its last state's version, the records that also store
// themselves, and the history step of the document reader.
#include "document/version_history.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "fixtures/history_records.h"
#include "fixtures/versioned_archive.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "framework/file.h"

namespace qmdl {
namespace {

using fixtures::ArchiveWriter;
using fixtures::Bytes;
using fixtures::DateCodesFields;
using fixtures::VersionHistoryFields;
using fixtures::VersionStateFields;
using fixtures::VersionedArchive;

// The pairs mark the borders of the rule: 5100 and 9599 gain 2000000, 9600 up to 99999 gain
// 1900000, and 0 and the codes from 100000 on come back as they are.
TEST(DateCode, Expansion) {
    struct Case {
        int code, expanded;
    } const cases[] = {
        {0, 0},           {99150, 1999150}, {5100, 2005100}, {9599, 2009599}, {9600, 1909600},
        {96001, 1996001}, {99999, 1999999}, {100000, 100000}, {2013120, 2013120}, {9999999, 9999999},
    };
    for (const Case& c : cases) EXPECT_EQ(moExpandDateCode(c.code), c.expanded) << c.code;
}

// Writes the fields as bytes and reads them into a new state, which the caller owns. The end check
// counts as much as the values: a gate that skips a stored field leaves bytes behind, even where
// the getters look right.
std::unique_ptr<moVersionState_c> ReadState(const VersionStateFields& f) {
    ArchiveWriter w;
    fixtures::WriteVersionState(w, f);
    // The state's gates test its own version, not the archive's.
    VersionedArchive in(w.bytes(), 1000);
    auto state = std::make_unique<moVersionState_c>(0, -1, -1, 0);
    state->Serialize(in.ar());
    EXPECT_TRUE(in.atEnd());
    return state;
}

// A state without a list gives an empty vector, just as an empty list does, so callers that care
// test getDateCodes for null as well.
std::vector<int> CodesOf(const moVersionState_c& state) {
    std::vector<int> out;
    if (const moDateCodeHistory_c* codes = state.getDateCodes())
        for (int i = 0; i < codes->getNumDateCodes(); ++i) out.push_back(codes->getDateCodeState(i)->getValue());
    return out;
}

TEST(VersionState, DateCodesOnBothSidesOfTheGates) {
    using Form = DateCodesFields::Form;
    struct Case {
        const char* name;
        int version;
        int oldCode;  // 373 to 375
        Form form;
        std::vector<int> stored;  // from 376
        // Tells the last two rows apart: an empty list and a null reference both give no codes and
        // -1 as the current code, but only the first leaves a list behind.
        bool hasCodes;
        std::vector<int> codes;
        // Follows the last code read, not the sentinel added afterwards, and keeps its low 24
        // bits. Stored {2013120} at 8000 becomes {2013120, 9999999} with 2013120 current; a stored
        // list that ends in 9999999 gains nothing and has 9999999 current.
        int current;
    } const cases[] = {
        {"below 373 nothing is read: code 0", 372, 99150, Form::object, {}, true, {0}, 0},
        {"373 reads its LONG, expanded", 373, 99150, Form::object, {}, true, {1999150}, 1999150},
        {"374 reads its LONG", 374, 5100, Form::object, {}, true, {2005100}, 2005100},
        {"375 reads its LONG", 375, 0, Form::object, {}, true, {0}, 0},
        {"376 reads the object", 376, 99150, Form::object, {1998001, 1999002}, true, {1998001, 1999002}, 1999002},
        {"7999 appends nothing", 7999, 0, Form::object, {2013120}, true, {2013120}, 2013120},
        {"8000 appends the sentinel", 8000, 0, Form::object, {2013120}, true, {2013120, 9999999}, 2013120},
        {"8000 ending in the sentinel", 8000, 0, Form::object, {2013120, 9999999}, true, {2013120, 9999999},
         9999999},
        {"the low 24 bits are the code", 8000, 0, Form::object, {0x7F000000 | 2013120}, true,
         {0x7F000000 | 2013120, 9999999}, 2013120},
        {"8000 with an empty list", 8000, 0, Form::object, {}, true, {}, -1},
        {"8000 with a null reference", 8000, 0, Form::null, {}, false, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VersionStateFields f;
        f.version = c.version;
        // Both forms are filled in whatever the version, so a gate that takes the wrong one shows:
        // row 376 carries 99150 but must give the stored 1998001 and 1999002, and row 372 carries
        // 99150 but must give 0.
        f.oldDateCode = c.oldCode;
        f.dateCodes.form = c.form;
        f.dateCodes.codes = c.stored;
        f.stamp = {2, 0xFFFF, 7, 1367323200, u"a save"};
        const auto state = ReadState(f);
        EXPECT_EQ(state->getVersion(), c.version);
        EXPECT_EQ(state->getDateCodes() != nullptr, c.hasCodes);
        EXPECT_EQ(CodesOf(*state), c.codes);
        EXPECT_EQ(state->getCurrentDateCode(), c.current);
        EXPECT_EQ(state->getStamp().getKind(), 2);
        EXPECT_EQ(state->getStamp().getValueA(), 0xFFFF);  // widened, not sign-extended
        EXPECT_EQ(state->getStamp().getValueB(), 7);
        EXPECT_EQ(state->getStamp().getTime().GetTime(), 1367323200);
        EXPECT_EQ(state->getStamp().getText(), CString(u"a save"));
    }
}

// An object of some other class where the date codes belong must stop the read, and the rejected
// object must not end up in the state.
TEST(VersionState, DateCodesOfAnotherClassAreABadClass) {
    VersionStateFields f;
    f.dateCodes.form = DateCodesFields::Form::foreign;
    ArchiveWriter w;
    fixtures::WriteVersionState(w, f);
    VersionedArchive in(w.bytes(), 8000);
    moVersionState_c state(0, -1, -1, 0);
    try {
        state.Serialize(in.ar());
        FAIL() << "no exception";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badClass);
    }
    EXPECT_EQ(state.getDateCodes(), nullptr);
}

// Reads a whole history object, class tag included, and passes its ownership to the caller. Being
// at the end afterwards shows that the gates asked for just the fields the stream holds.
std::unique_ptr<moVersionHistory_c> ReadHistory(const VersionHistoryFields& f, bool forceFlat = false) {
    VersionedArchive in(fixtures::HistoryStream(f), 8000);
    in.ar().m_bForceFlat = forceFlat;
    std::unique_ptr<moVersionHistory_c> history(
        static_cast<moVersionHistory_c*>(in.ar().ReadObject(RUNTIME_CLASS(moVersionHistory_c))));
    EXPECT_TRUE(in.atEnd());
    return history;
}

// The gates look at the last state, not at the highest version: {8000, 792} and {1132, 376} read
// none of the gated fields, {376, 8000} reads them all. Values 2 and 3 start at 793, the history
// code at 1116, values 4 to 6 at 1132, with rows on both sides of each border.
TEST(VersionHistory, FieldsGatedByTheLastStatesVersion) {
    struct Case {
        std::vector<int> versions;
        bool values23, historyCode, values456;
    } const cases[] = {
        {{}, false, false, false},
        {{8000, 792}, false, false, false},
        {{700, 793}, true, false, false},
        {{1115}, true, false, false},
        {{1116}, true, true, false},
        {{1131}, true, true, false},
        {{1132}, true, true, true},
        {{1132, 376}, false, false, false},
        {{376, 8000}, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.versions.empty() ? 0 : c.versions.back());
        VersionHistoryFields f = fixtures::HistoryOf(c.versions);
        f.historyCode = 17;
        const auto history = ReadHistory(f);
        ASSERT_EQ(history->getNumStates(), static_cast<int>(c.versions.size()));
        for (std::size_t i = 0; i < c.versions.size(); ++i) {
            EXPECT_EQ(history->getState(static_cast<int>(i))->getVersion(), c.versions[i]);
            EXPECT_EQ(history->getState(static_cast<int>(i))->getStamp().getValueA(), static_cast<int>(100 + i));
        }
        EXPECT_EQ(history->getCurrentVersion(), c.versions.empty() ? 0u : static_cast<DWORD>(c.versions.back()));
        EXPECT_EQ(history->getValue1(), 0);
        EXPECT_EQ(history->getValue2(), c.values23 ? f.value2 : 0u);
        // Unread, this field is -1 where the others are 0.
        EXPECT_EQ(history->getValue3(), c.values23 ? f.value3 : -1);
        EXPECT_EQ(history->getHistoryCode(), c.historyCode ? 17u : 0u);
        EXPECT_EQ(history->getValue4(), c.values456 ? f.value4 : 0);
        EXPECT_EQ(history->getValue5(), c.values456 ? f.value5 : 0u);
        EXPECT_EQ(history->getValue6(), c.values456 ? f.value6 : 0u);
    }
}

// Version 8000 passes each gate, as the test above shows, so the missing values and code are the
// work of the switch alone.
TEST(VersionHistory, TheForceFlatSwitchSkipsTheValuesAndTheCodeButNotTheLastThree) {
    VersionHistoryFields f = fixtures::HistoryOf({8000});
    // What a flat archive holds: the states, then only the last three values.
    ArchiveWriter w;
    w.object("moVersionHistory_c");
    w.i32(1);
    fixtures::WriteVersionState(w, f.states[0]);
    // Values 4 to 6 as stored: 16 bits, then two DWORDs. 0xB004 has its top bit set and must come
    // back as 45060, not as a negative number.
    w.u16(0xB004).u32(5).u32(6);
    VersionedArchive in(w.bytes(), 8000);
    in.ar().m_bForceFlat = true;
    std::unique_ptr<moVersionHistory_c> history(
        static_cast<moVersionHistory_c*>(in.ar().ReadObject(RUNTIME_CLASS(moVersionHistory_c))));
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(history->getValue2(), 0u);
    EXPECT_EQ(history->getHistoryCode(), 0u);
    EXPECT_EQ(history->getValue4(), 0xB004);
    EXPECT_EQ(history->getValue6(), 6u);
}

TEST(VersionHistory, CountsAndCutsFailWithoutReservingOrLeaking) {
    VersionHistoryFields f = fixtures::HistoryOf({7000, 8000});
    const Bytes whole = fixtures::HistoryStream(f);
    // Stops short of the full length, since the whole stream is valid; each shorter prefix tried
    // must throw, the empty one included.
    for (std::size_t cut = 0; cut < whole.size(); cut += 3) {
        VersionedArchive in(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)), 8000);
        EXPECT_THROW(delete in.ar().ReadObject(RUNTIME_CLASS(moVersionHistory_c)), CArchiveException) << cut;
    }
    // A count of two billion states over two stored ones ends at the data.
    f.storedCount = 0x7FFFFFFF;
    VersionedArchive in(fixtures::HistoryStream(f), 8000);
    EXPECT_THROW(delete in.ar().ReadObject(RUNTIME_CLASS(moVersionHistory_c)), CArchiveException);
    // So does a date-code count.
    VersionHistoryFields g = fixtures::HistoryOf({8000});
    g.states[0].dateCodes.storedCount = 0x7FFFFFFF;
    VersionedArchive in2(fixtures::HistoryStream(g), 8000);
    EXPECT_THROW(delete in2.ar().ReadObject(RUNTIME_CLASS(moVersionHistory_c)), CArchiveException);
    // A negative count reads no states.
    VersionHistoryFields h;
    // No states means version 0, so no gated field follows and ReadHistory still finds the end of
    // the stream.
    h.storedCount = -5;
    EXPECT_EQ(ReadHistory(h)->getNumStates(), 0);
}

// Stamps and date-code lists write the form they read.
TEST(VersionHistory, StampsAndDateCodesStoreTheirReadForm) {
    ArchiveWriter expected;
    fixtures::WriteStamp(expected, {3, 0x0102, 0xFFFF, 1367323200, u"text"});
    // The list keeps its own form: two codes go in and two come out, although the archive's
    // version is 8000. The sentinel is added by the state, not by the list.
    expected.u32(2).i32(2013120).i32(-1);
    CMemFile file;
    {
        CArchive out(&file, CArchive::store);
        VersionedArchive in(expected.bytes(), 8000);
        moStamp_c stamp;
        stamp.Serialize(in.ar());
        moDateCodeHistory_c codes;
        codes.Serialize(in.ar());
        ASSERT_TRUE(in.atEnd());
        // Same order as the read, since the two records follow each other without class tags.
        stamp.Serialize(out);
        codes.Serialize(out);
        // Pushes out the bytes still buffered, so that the length taken below covers everything.
        out.Close();
    }
    const std::size_t n = static_cast<std::size_t>(file.GetLength());
    Bytes written(n);
    file.SeekToBegin();
    ASSERT_EQ(file.Read(written.data(), static_cast<UINT>(n)), n);
    EXPECT_EQ(written, expected.bytes());
}

}  // namespace
}  // namespace qmdl
