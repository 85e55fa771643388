// Line widths: the pixel rule, comparisons, and the archive forms before and
// from the two-field version, against bytes written from the layout.
#include "display/styles/line_width.h"

#include <gtest/gtest.h>

#include <vector>

#include "fixtures/display_records.h"
#include "fixtures/versioned_archive.h"
#include "framework/archive.h"
#include "framework/file.h"

namespace qmdl {
namespace {

using fixtures::ArchiveWriter;
using fixtures::Bytes;
using fixtures::FromHex;
using fixtures::LineWidthFields;
using fixtures::VersionedArchive;
using fixtures::WeightForm;

// The expected pixel count is the index of the nearest table entry plus one, so 0.0013, which lies
// 0.0001 from entry 6 (0.0014), gives 7. Widths outside the table take the count of the nearer
// end: 1e-9 gives 1 and 100 gives 10.
TEST(LineWidth, PixelsOfCustomWidths) {
    const struct {
        float width;
        int pixels;
    } cases[] = {
        {0.00026f, 2},  // nearer 0.00025 (entry 1)
        {0.0013f, 7},   // nearer 0.0014 (entry 6)
        {0.005f, 10},   // past the last entry
        {0.004f, 10},   // on the last entry
        {0.00018f, 1},  // on the first entry
        {0.0001f, 1},   // below the first entry: no lower neighbour
        {1e-9f, 1},
        {0.00055f, 4},  // nearer 0.0005
        {0.00065f, 5},  // nearer 0.0007
        {100.0f, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        // For a custom width both getters must give the same count, whether the width came through
        // the constructor or the setter. They part for a standard weight, as the next test shows.
        EXPECT_EQ(utLineWidth_c(c.width).getWidthInScreenPixels(), c.pixels);
        utLineWidth_c w;
        w.setCustomWidth(c.width);
        EXPECT_EQ(w.getPixels(), c.pixels);
        EXPECT_EQ(w.getStandardWidth(), qmLineWeightCustom);
    }
}

TEST(LineWidth, StandardWidthsAndQueries) {
    // An unset width is marked by -1, not 0, and asks for no pixels at all.
    utLineWidth_c unset;
    EXPECT_FALSE(unset.isSet());
    EXPECT_FALSE(unset.isCustomWidth());
    EXPECT_EQ(unset.getWidthInScreenPixels(), 0);
    EXPECT_EQ(unset.getWidth(), -1.0f);

    // A standard weight is drawn at its own number plus one: weight 3 gives 4 here, and weight 0
    // gives 1 below.
    utLineWidth_c three(qmLineWeight3);
    EXPECT_TRUE(three.isSet());
    EXPECT_FALSE(three.isCustomWidth());
    EXPECT_EQ(three.getWidthInScreenPixels(), 4);

    // Choosing a standard weight discards the custom width: 0.001 falls back to -1 and getPixels
    // to 0, so the screen count comes from the weight alone.
    utLineWidth_c custom(0.001f);
    custom.setStandardWidth(qmLineWeight0);
    EXPECT_EQ(custom.getWidth(), -1.0f);
    EXPECT_EQ(custom.getPixels(), 0);
    EXPECT_EQ(custom.getWidthInScreenPixels(), 1);

    // A width of zero is no custom width even with the custom weight.
    utLineWidth_c zero(0.0f);
    // The float constructor still picks the custom weight, so the object counts as set. The screen
    // count then follows the weight rule: the custom weight is number 10, and one more makes 11.
    EXPECT_FALSE(zero.isCustomWidth());
    EXPECT_TRUE(zero.isSet());
    EXPECT_EQ(zero.getPixels(), 0);
    EXPECT_EQ(zero.getWidthInScreenPixels(), 11);

    // getCustomWidth limits its result to the range 0.00018 to 0.004; a width inside it, such as
    // 0.001, comes back unchanged.
    EXPECT_EQ(utLineWidth_c(0.01f).getCustomWidth(), 0.004f);
    EXPECT_EQ(utLineWidth_c(0.0001f).getCustomWidth(), 0.00018f);
    EXPECT_EQ(utLineWidth_c(0.001f).getCustomWidth(), 0.001f);
}

TEST(LineWidth, Equality) {
    utLineWidth_c a, b;
    // The two values differ by 1e-15, far less than the spacing of floats near 0.001 (about
    // 1.2e-10), so they must compare equal, while 0.0011 must not.
    a.setCustomWidth(0.001);
    b.setCustomWidth(0.001000000000001);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a != b);
    b.setCustomWidth(0.0011);
    EXPECT_FALSE(a == b);
    // Neither side has a custom width, so only the weight can tell these apart.
    EXPECT_TRUE(utLineWidth_c(qmLineWeight2) == utLineWidth_c(qmLineWeight2));
    EXPECT_FALSE(utLineWidth_c(qmLineWeight2) == utLineWidth_c(qmLineWeight3));
}

TEST(LineWidth, LessIsAStrictWeakOrder) {
    // A lighter weight with a wider width and a heavier one with a narrower
    // width: each was "less" than the other when only the widths decided.
    std::vector<utLineWidth_c> widths = {utLineWidth_c(qmLineWeight0), utLineWidth_c(qmLineWeight1),
                                         utLineWidth_c(qmLineWeight7), utLineWidth_c(qmLineWeightUnset),
                                         utLineWidth_c(0.002f),        utLineWidth_c(0.0005f),
                                         utLineWidth_c(0.0005f)};
    // The order matters: setCustomWidth also switches the weight to qmLineWeightCustom, so the
    // standard weight has to be set last for this entry to end up with weight 0.
    widths[0].setCustomWidth(0.002);
    widths[0].setStandardWidth(qmLineWeight0);
    // Checks over all triples that nothing is less than itself, that no pair is less both ways and
    // that the order is transitive, which sorting and ordered containers rely on. The two equal
    // 0.0005 entries cover equivalent elements.
    for (const auto& a : widths) {
        EXPECT_FALSE(a < a);
        for (const auto& b : widths) {
            EXPECT_FALSE(a < b && b < a);
            for (const auto& c : widths)
                if (a < b && b < c) {
                    EXPECT_TRUE(a < c);
                }
        }
    }
    // The weight decides first, whatever width the lighter one was built with; between two custom
    // weights the narrower width is the lesser.
    utLineWidth_c light(0.002f), heavy(qmLineWeight1);
    light.setStandardWidth(qmLineWeight0);
    EXPECT_TRUE(light < heavy);
    EXPECT_FALSE(heavy < light);
    EXPECT_TRUE(utLineWidth_c(0.0005f) < utLineWidth_c(0.002f));
}

TEST(LineWidth, ReadsEachFormAtTheVersionThatHoldsIt) {
    const struct {
        int version;
        // The form matters only before 3905. The 8000 case asks for the byte form and still takes
        // 6 bytes: 2 of weight and 4 of width.
        WeightForm form;
        LineWidthFields stored;
        std::size_t bytes;
        // The weight is signed in the short forms too: a stored byte of -1 must come back as -1,
        // not 255.
        int weight;
        float width;
        int pixels;
    } cases[] = {
        // From 3905: weight and width; pixels recomputed.
        {3905, WeightForm::word, {10, 0.0013f}, 6, 10, 0.0013f, 7},
        {8000, WeightForm::byte, {3, -1.0f}, 6, 3, -1.0f, 0},
        // Before: only the weight, in the restore type's form; the width
        // keeps what it held.
        {3904, WeightForm::byte, {5, 0.0f}, 1, 5, 0.0013f, 7},
        {3904, WeightForm::byte, {-1, 0.0f}, 1, -1, 0.0013f, 7},
        {3904, WeightForm::word, {2, 0.0f}, 2, 2, 0.0013f, 7},
        {3904, WeightForm::dword, {-1, 0.0f}, 4, -1, 0.0013f, 7},
        {100, WeightForm::dword, {7, 0.0f}, 4, 7, 0.0013f, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << " form " << static_cast<int>(c.form));
        ArchiveWriter w;
        WriteLineWidth(w, c.version, c.stored, c.form);
        ASSERT_EQ(w.size(), c.bytes);
        VersionedArchive in(w.bytes(), c.version);
        // Starts from a custom width with 7 pixels, so that a read which should leave the width
        // alone can be told from one that resets it.
        utLineWidth_c width(0.0013f);
        // The cast needs WeightForm and RestoreType_e to number their forms alike.
        width.Serialize(in.ar(), static_cast<utLineWidth_c::RestoreType_e>(c.form));
        EXPECT_TRUE(in.atEnd());
        EXPECT_EQ(width.getStandardWidth(), c.weight);
        EXPECT_EQ(width.getWidth(), c.width);
        EXPECT_EQ(width.getPixels(), c.pixels);
    }
}

TEST(LineWidth, StoresWeightThenWidth) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        utLineWidth_c width(0.001f);
        width.Serialize(ar, utLineWidth_c::RestoreShort);
        // Closing flushes the archive's buffer into the file; the bytes are taken from the file
        // only after that.
        ar.Close();
    }
    // Weight 10 as a 16-bit integer, then the width as a 32-bit float, both little-endian. The
    // pixel count is not stored.
    EXPECT_EQ(file.Detach(), FromHex("0A00 6F12833A"));

    // The fixture's writer is held to the same bytes, so the read tests rest on the layout the
    // class itself stores.
    ArchiveWriter w;
    WriteLineWidth(w, 3905, {10, 0.001f}, WeightForm::word);
    EXPECT_EQ(w.bytes(), FromHex("0A00 6F12833A"));
}

TEST(LineWidthPrintData, DefaultsAccessAndArchiveForm) {
    utLineWidthPrintData_c data;
    const float defaults[8] = {0.00018f, 0.00025f, 0.00035f, 0.0005f, 0.0007f, 0.001f, 0.0014f, 0.002f};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(data.getLineWeight(static_cast<qmLineWeights_e>(i)), defaults[i]);
    // There are eight entries; a weight without one, here 9 and unset, reads as the first entry.
    EXPECT_EQ(data.getLineWeight(static_cast<qmLineWeights_e>(9)), 0.00018f);
    EXPECT_EQ(data.getLineWeight(qmLineWeightUnset), 0.00018f);

    data.setLineWeight(qmLineWeight3, 0.25f);
    // Weights 8 and custom lie past the eight entries, and setting them must leave entry 3 as it
    // was.
    data.setLineWeight(static_cast<qmLineWeights_e>(8), 9.0f);
    data.setLineWeight(qmLineWeightCustom, 9.0f);
    EXPECT_EQ(data.getLineWeight(qmLineWeight3), 0.25f);
    utLineWidthPrintData_c copy;
    copy = data;
    EXPECT_EQ(copy.getLineWeight(qmLineWeight3), 0.25f);

    const float stored[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ArchiveWriter w;
    WriteLineWidthPrintData(w, stored);
    VersionedArchive in(w.bytes(), 100);
    utLineWidthPrintData_c read;
    read.Serialize(in.ar());
    EXPECT_TRUE(in.atEnd());
    for (int i = 0; i < 8; ++i) EXPECT_EQ(read.getLineWeight(static_cast<qmLineWeights_e>(i)), stored[i]);

    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        read.Serialize(ar);
        ar.Close();
    }
    EXPECT_EQ(file.Detach(), w.bytes());
}

TEST(LineWidth, TruncatedWidthIsEndOfFile) {
    for (int version : {3904, 3905}) {
        ArchiveWriter w;
        // In the dword form the missing last byte belongs to the weight at 3904 and to the width
        // at 3905, so both reads are cut short.
        WriteLineWidth(w, version, {10, 0.001f}, WeightForm::dword);
        Bytes cut = w.bytes();
        cut.pop_back();
        VersionedArchive in(cut, version);
        utLineWidth_c width;
        try {
            width.Serialize(in.ar(), utLineWidth_c::RestoreInt);
            ADD_FAILURE() << "no exception at " << version;
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
        }
    }
}

}  // namespace
}  // namespace qmdl
