// View environments, their pane layouts and node names against bytes written
// from the records' layouts.
#include <gtest/gtest.h>

#include <memory>

#include "display/node_name.h"
#include "display/splitter_info.h"
#include "display/user_model_env.h"
#include "fixtures/display_records.h"
#include "fixtures/versioned_archive.h"

namespace qmdl {
namespace {

using fixtures::ArchiveWriter;
using fixtures::Bytes;
using fixtures::FromHex;
using fixtures::PaneFields;
using fixtures::SplitterFields;
using fixtures::UserModelEnvFields;
using fixtures::VersionedArchive;
using fixtures::XformFields;

// Reads the next object from the archive and hands its ownership to the caller. ReadObject is
// given the class of T, and MFC throws CArchiveException when the stored class does not derive
// from it, so the static_cast needs no check of its own.
template <class T>
std::unique_ptr<T> ReadAs(VersionedArchive& in) {
    return std::unique_ptr<T>(static_cast<T*>(in.ar().ReadObject(RUNTIME_CLASS(T))));
}

// tx goes to x in the first transform and to y in the second, so a reader that swapped the two or
// mixed up the axes would fail the comparisons. The second transform has no matrix, which covers
// the form with translation and scale alone.
PaneFields Pane(double tx, std::uint16_t valueA, std::uint16_t valueB, double number, std::u16string text) {
    PaneFields p;
    p.transformA.translation = {tx, 0, 0};
    p.transformB.hasMatrix = false;
    p.transformB.translation = {0, tx, 0};
    p.transformB.scale = 2.0;
    p.valueA = valueA;
    p.valueB = valueB;
    p.number = number;
    p.text = std::move(text);
    return p;
}

// The state of a slot that no pane was read into. Null transforms and -1 tell it apart from a pane
// that was read and held zeros.
void ExpectDefaultPane(const uiSplitterInfo_c::Pane& p) {
    EXPECT_EQ(p.transformA, nullptr);
    EXPECT_EQ(p.transformB, nullptr);
    EXPECT_EQ(p.valueA, -1);
    EXPECT_EQ(p.valueB, -1);
    EXPECT_EQ(p.number, -1.0);
    EXPECT_TRUE(p.text.IsEmpty());
}

TEST(NodeName, ReadsItsName) {
    ArchiveWriter w;
    fixtures::WriteNodeNameObject(w, u"Sketch1");
    // Class tag, schema 1, the name's length and bytes, then the wide string.
    EXPECT_EQ(w.bytes(), FromHex("FFFF 0100 0C00 6D6F4E6F64654E616D655F63"
                                 "FF FEFF 07 5300 6B00 6500 7400 6300 6800 3100"));
    VersionedArchive in(w.bytes(), 8000);
    const auto node = ReadAs<moNodeName_c>(in);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->getName().str(), u"Sketch1");
    // A reader that stopped short of the stored bytes would still return the right name; the end
    // check catches that.
    EXPECT_TRUE(in.atEnd());
}

TEST(SplitterInfo, ReadsRowsTimesColumnsPanes) {
    SplitterFields f;
    f.rows = 1;
    f.columns = 2;
    // The last value is 65535, so a reader that sign-extended the word would return -1 and fail.
    f.values = {11, 12, 13, 14, 15, 65535};
    f.panes = {Pane(1.5, 7, 8, 0.25, u"left"), Pane(2.5, 65535, 65534, 0.5, u"right")};
    ArchiveWriter w;
    w.object("uiSplitterInfo_c");
    WriteSplitterInfo(w, 3035, f);
    VersionedArchive in(w.bytes(), 3035);
    const auto layout = ReadAs<uiSplitterInfo_c>(in);
    ASSERT_TRUE(layout);
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(layout->getRows(), 1);
    EXPECT_EQ(layout->getColumns(), 2);
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(layout->getValue(i), f.values[i - 1]);

    const auto& left = layout->getPane(0);
    ASSERT_TRUE(left.transformA && left.transformB);
    EXPECT_EQ(left.transformA->translation().x(), 1.5);
    EXPECT_EQ(left.transformB->translation().y(), 1.5);
    EXPECT_EQ(left.transformB->scaling(), 2.0);
    EXPECT_EQ(left.valueA, 7);
    EXPECT_EQ(left.valueB, 8);
    EXPECT_EQ(left.number, 0.25);
    EXPECT_EQ(left.text.str(), u"left");

    const auto& right = layout->getPane(1);
    EXPECT_EQ(right.valueA, 65535);  // only value B maps 65535 to 0
    EXPECT_EQ(right.valueB, 65534);
    EXPECT_EQ(right.text.str(), u"right");
    // 1 x 2 panes fill slots 0 and 1; slots 2 and 3 must keep their defaults.
    ExpectDefaultPane(layout->getPane(2));
    ExpectDefaultPane(layout->getPane(3));
}

TEST(SplitterInfo, PaneFieldsByVersion) {
    // Number is read from 438, value B from 1117 and the text from 3035. Below its version a field
    // keeps its default, so value B is -1 at 1116 and 0 at 1117, where the stored 65535 is mapped
    // to 0.
    const struct {
        int version;
        int valueB;
        double number;
        const char16_t* text;
    } cases[] = {
        {437, -1, -1.0, u""},       {438, -1, 0.75, u""},      {1116, -1, 0.75, u""},
        {1117, 0, 0.75, u""},       {3034, 0, 0.75, u""},      {3035, 0, 0.75, u"pane"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        SplitterFields f;
        f.panes = {Pane(1.0, 3, 65535, 0.75, u"pane")};
        ArchiveWriter w;
        w.object("uiSplitterInfo_c");
        WriteSplitterInfo(w, c.version, f);
        VersionedArchive in(w.bytes(), c.version);
        const auto layout = ReadAs<uiSplitterInfo_c>(in);
        // The writer lays the record out for the same version, so a field read too early or too
        // late leaves the archive short of its end or runs past it.
        EXPECT_TRUE(in.atEnd());
        const auto& p = layout->getPane(0);
        EXPECT_EQ(p.valueA, 3);
        EXPECT_EQ(p.valueB, c.valueB);
        EXPECT_EQ(p.number, c.number);
        EXPECT_EQ(p.text.str(), c.text);
        ExpectDefaultPane(layout->getPane(1));
    }
}

TEST(SplitterInfo, NoPanesOrMoreThanFour) {
    // No rows: nothing after the eight words.
    SplitterFields none;
    none.rows = 0;
    ArchiveWriter w0;
    w0.object("uiSplitterInfo_c");
    WriteSplitterInfo(w0, 8000, none);
    VersionedArchive in0(w0.bytes(), 8000);
    const auto empty = ReadAs<uiSplitterInfo_c>(in0);
    EXPECT_TRUE(in0.atEnd());
    ExpectDefaultPane(empty->getPane(0));

    // Four slots: 2 x 3 or 65535 x 65535 panes are refused before any pane
    // is read.
    const struct {
        // 65535 x 65535 is 4294836225, which does not fit a signed 32-bit int and would wrap to
        // -131071. A limit tested on that product would let it pass. 5 x 1 and 1 x 5 exceed the
        // limit by one pane along a single dimension.
        std::uint16_t rows, columns;
    } refused[] = {{2, 3}, {5, 1}, {1, 5}, {65535, 65535}, {3, 2}};
    for (const auto& r : refused) {
        SCOPED_TRACE(testing::Message() << r.rows << " x " << r.columns);
        SplitterFields f;
        f.rows = r.rows;
        f.columns = r.columns;
        // Six panes are enough data for the products 5 and 6, so those layouts are not refused for
        // lack of bytes.
        for (int i = 0; i < 6; ++i) f.panes.push_back(Pane(i, 0, 0, 0, u"p"));
        ArchiveWriter w;
        w.object("uiSplitterInfo_c");
        WriteSplitterInfo(w, 8000, f);
        VersionedArchive in(w.bytes(), 8000);
        try {
            ReadAs<uiSplitterInfo_c>(in);
            ADD_FAILURE() << "read";
        } catch (const CArchiveException& e) {
            // A read past the end of the archive throws with the cause endOfFile. The generic
            // cause therefore shows that the count itself was refused.
            EXPECT_EQ(e.m_cause, CArchiveException::genericException);
        }
    }
    // 2 x 2 is the largest layout.
    SplitterFields four;
    four.rows = 2;
    four.columns = 2;
    // Value A carries the pane's index, so finding 3 in slot 3 below shows that the last pane
    // landed in the last slot.
    for (int i = 0; i < 4; ++i) four.panes.push_back(Pane(i, static_cast<std::uint16_t>(i), 0, 0, u"p"));
    ArchiveWriter w4;
    w4.object("uiSplitterInfo_c");
    WriteSplitterInfo(w4, 8000, four);
    VersionedArchive in4(w4.bytes(), 8000);
    const auto full = ReadAs<uiSplitterInfo_c>(in4);
    EXPECT_TRUE(in4.atEnd());
    EXPECT_EQ(full->getPane(3).valueA, 3);
}

// The two layouts differ in row count and pane values, and the five values are distinct, so
// anything read into the wrong member shows up.
UserModelEnvFields Env() {
    UserModelEnvFields f;
    f.name = u"Default";
    f.layout1.panes = {Pane(1.0, 1, 1, 1.0, u"a")};
    f.layout2.rows = 2;
    f.layout2.panes = {Pane(2.0, 2, 2, 2.0, u"b"), Pane(3.0, 3, 3, 3.0, u"c")};
    f.values = {101, 102, 103, 104, 105};
    return f;
}

TEST(UserModelEnv, FieldsByVersion) {
    // Values 1 and 2 start at 904 and default to -1; the others default to 0. The second layout
    // starts at 1301, and an unread one has a single row. Values 3 and 4 are present by 2278,
    // value 5 from 3926.
    const struct {
        int version;
        int values[5];
        int layout2Rows;
    } cases[] = {
        {903, {-1, -1, 0, 0, 0}, 1},        {904, {101, 102, 0, 0, 0}, 1},
        {1300, {101, 102, 0, 0, 0}, 1},     {1301, {101, 102, 0, 0, 0}, 2},
        {2278, {101, 102, 103, 104, 0}, 2}, {3925, {101, 102, 103, 104, 0}, 2},
        {3926, {101, 102, 103, 104, 105}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        ArchiveWriter w;
        WriteUserModelEnvObject(w, c.version, Env());
        VersionedArchive in(w.bytes(), c.version);
        const auto env = ReadAs<uiUserModelEnv_c>(in);
        ASSERT_TRUE(env);
        EXPECT_TRUE(in.atEnd());
        EXPECT_EQ(env->getName().str(), u"Default");
        for (int i = 0; i < 5; ++i) EXPECT_EQ(env->getValue(i + 1), c.values[i]);
        EXPECT_EQ(env->getLayout1().getPane(0).valueA, 1);
        EXPECT_EQ(env->getLayout2().getRows(), c.layout2Rows);
        // Slot 1 holds the pane with value 3 once the second layout is read; before that it is a
        // default pane with -1.
        EXPECT_EQ(env->getLayout2().getPane(1).valueA, c.layout2Rows == 2 ? 3 : -1);
    }
}

TEST(UserModelEnv, TruncationsEndInTheArchiveException) {
    ArchiveWriter w;
    WriteUserModelEnvObject(w, 3926, Env());
    // Covers all proper prefixes, the empty one included. The whole record is consumed at 3926, as
    // the test above shows, so a prefix always lacks bytes the reader asks for.
    for (std::size_t n = 0; n < w.size(); ++n) {
        VersionedArchive in(Bytes(w.bytes().begin(), w.bytes().begin() + n), 3926);
        EXPECT_THROW(ReadAs<uiUserModelEnv_c>(in), CArchiveException) << n;
    }
}

}  // namespace
}  // namespace qmdl
