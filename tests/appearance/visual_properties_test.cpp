// Visual properties read through object tags from records built after the
// layout, their colour conversions of old versions, assignment and copies.
#include <gtest/gtest.h>

#include <memory>

#include "appearance/visual_properties.h"
#include "appearance_records_compare.h"
#include "fixtures/appearance_records.h"
#include "record_reading.h"
#include "support/failing_allocation.h"

namespace qmdl {
namespace {

using fixtures::ArchiveWriter;
using fixtures::VisualRecord;

// Writes the record with its object tag and reads it back through the pointer operator, so class
// lookup and creation run as well as the field reads. The caller owns the result. A failed
// expectation here does not stop the test, so callers check for null before using the pointer.
std::unique_ptr<moVisualProperties_c> readVisual(const VisualRecord& r, int version) {
    ArchiveWriter w;
    fixtures::writeVisualObject(w, r, version);
    moVisualProperties_c* p = nullptr;
    EXPECT_EQ(test::readAt(w.bytes(), version, [&](CArchive& ar) { ar >> p; }), 0u);
    return std::unique_ptr<moVisualProperties_c>(p);
}

TEST(VisualRecord, EveryFieldOnBothSidesOfEachGate) {
    const VisualRecord r;
    for (int v : test::aroundGates({145, 173, 174, 212, 371, 372, 452, 2360, 2389, 2566, 2860, 2900, 2902, 3506,
                                    3508, 3669, 3870, 4178, 4258, 4288, 4453, 4474, 4511, 4525, 5142, 5154, 5196,
                                    5219})) {
        // The field checks sit in a shared helper, so the trace is what tells which version a
        // failure belongs to.
        SCOPED_TRACE(test::versionName(v));
        const auto p = readVisual(r, v);
        ASSERT_NE(p, nullptr);
        test::expectVisual(*p, r, v);
    }
}

TEST(VisualRecord, ColoursOfOldVersions) {
    // At 144 both stored colours are ignored, giving face 0 and HLR 0xC0C0C0. At 145 and 173 the
    // face colour is taken, except that a stored 0xC0C0C0 becomes 0, and the HLR colour stays
    // 0xC0C0C0 even when 0x00FF00 is stored. From 174 both come back as stored, so a face of
    // 0xC0C0C0 is kept.
    const struct {
        int version;
        COLORREF storedFace, storedHlr;
        COLORREF face, hlr;
    } cases[] = {
        {144, 0x0000FF, 0x00FF00, 0, 0xC0C0C0},  // no colour stored
        {145, 0x0000FF, 0x00FF00, 0x0000FF, 0xC0C0C0},
        {145, 0xC0C0C0, 0x00FF00, 0, 0xC0C0C0},
        {173, 0xC0C0C0, 0x00FF00, 0, 0xC0C0C0},
        {173, 0x0000FF, 0xC0C0C0, 0x0000FF, 0xC0C0C0},
        {174, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0, 0xC0C0C0},
        {174, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF},
    };
    for (const auto& c : cases) {
        VisualRecord r;
        r.faceColor = c.storedFace;
        r.hlrColor = c.storedHlr;
        const auto p = readVisual(r, c.version);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->getColor(), c.face) << c.version;
        EXPECT_EQ(p->getHLRColor(), c.hlr) << c.version;
    }
}

TEST(VisualRecord, StoringWritesNothing) {
    moVisualProperties_c p;
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        p.Serialize(ar);
        // The archive buffers what it stores, so it is closed before the size is checked;
        // otherwise bytes still in the buffer would go unnoticed.
        ar.Close();
    }
    EXPECT_EQ(file.Size(), 0u);
}

TEST(VisualRecord, ObjectMadeWithoutMaterialGetsOneWhenRead) {
    const VisualRecord r;
    ArchiveWriter w;
    // Only the body is written, without an object tag, because Serialize is called directly on an
    // object that already exists.
    fixtures::writeVisual(w, r, 8000);
    moVisualProperties_c p(1, 2, 3, nullptr);
    EXPECT_EQ(test::readAt(w.bytes(), 8000, [&](CArchive& ar) { p.Serialize(ar); }), 0u);
    test::expectVisual(p, r, 8000);
}

TEST(VisualRecord, RegisteredUnderItsNameAndSchema) {
    const CRuntimeClass* cls = CRuntimeClass::FromName("moVisualProperties_c");
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls, RUNTIME_CLASS(moVisualProperties_c));
    // The high bit is the versionable flag of the schema and the low part is schema 1.
    EXPECT_EQ(cls->m_wSchema, 0x80000001u);
    // A versionable class reads other stored schemas too.
    for (std::uint16_t schema : {1, 2}) {
        ArchiveWriter w;
        // The tag is written by hand to choose its schema. Schema 2 differs from the registered 1,
        // and without the versionable flag the archive would refuse it.
        w.object("moVisualProperties_c", schema);
        fixtures::writeVisual(w, VisualRecord(), 8000);
        moVisualProperties_c* p = nullptr;
        EXPECT_EQ(test::readAt(w.bytes(), 8000, [&](CArchive& ar) { ar >> p; }), 0u);
        EXPECT_NE(p, nullptr);
        delete p;
    }
}

TEST(VisualProperties, Constructors) {
    const moVisualProperties_c byDefault;
    EXPECT_EQ(byDefault.getColor(), 0xC0C0C0u);
    EXPECT_EQ(byDefault.getSecondColor(), 0xC0C0C0u);
    EXPECT_EQ(byDefault.getWireColor(), 0u);
    EXPECT_EQ(byDefault.getHLRColor(), 0xC0C0C0u);
    ASSERT_NE(byDefault.getMatProps(), nullptr);
    // The default constructor makes a material of its own, equal to a default one, whereas passing
    // null to the other constructor leaves the object with none.
    EXPECT_TRUE(byDefault.getMatProps()->hasSameProperties(uoMaterialProperties()));
    EXPECT_EQ(byDefault.getState(), 0);
    EXPECT_FALSE(byDefault.isValidOnlyForAddin());
    EXPECT_TRUE(byDefault.shouldUseInLWRendering());
    EXPECT_EQ(byDefault.getValue3(), -1);
    EXPECT_EQ(byDefault.getAux(4), 33);

    // The object takes over this pointer rather than copying the material, so the test must not
    // delete it.
    auto* material = new uoMaterialProperties(u"u", u"i", 1, 1, 1, 1, 0, 0);
    const moVisualProperties_c colours(0x0000FF, 0x00FF00, 0xFF0000, material);
    EXPECT_EQ(colours.getColor(), 0x0000FFu);
    EXPECT_EQ(colours.getWireColor(), 0x00FF00u);
    EXPECT_EQ(colours.getHLRColor(), 0xFF0000u);
    EXPECT_EQ(colours.getSecondColor(), 0xC0C0C0u);
    EXPECT_EQ(colours.getMatProps(), material);
    EXPECT_TRUE(colours.shouldUseInLWRendering());
    const moVisualProperties_c none(1, 2, 3, nullptr);
    EXPECT_EQ(none.getMatProps(), nullptr);
}

TEST(VisualProperties, AssignmentCopiesIntoTheMaterialHeld) {
    const VisualRecord r;
    const auto read = readVisual(r, 8000);
    moVisualProperties_c target;
    // Remembered to show that assignment writes into this same object, so pointers to the material
    // that others hold stay valid.
    uoMaterialProperties* held = target.getMatProps();
    moUserValue_c mine;
    mine.type = moUserValue_c::kInteger;
    mine.number = 5;
    held->addUserValue(mine);
    target = *read;
    EXPECT_EQ(target.getMatProps(), held);
    // The record's fields, except the material's user values, which stay.
    VisualRecord expected = r;
    // One value of type 1 with number 5, the one added to the target above. The record's own
    // values are not brought over by assignment.
    expected.material.userValues = {{1, 5, {}}};
    test::expectVisual(target, expected, 8000);

    // Assigning through a reference avoids the warning some compilers give for a plain
    // self-assignment.
    const moVisualProperties_c& self = target;
    target = self;
    EXPECT_EQ(target.getMatProps(), held);
    test::expectVisual(target, expected, 8000);
}

TEST(VisualProperties, AssignmentWithoutMaterialOnEitherSide) {
    const auto read = readVisual(VisualRecord(), 8000);
    moVisualProperties_c noMaterial(1, 2, 3, nullptr);
    // With no material to write into, the target has to get a new one with the source's
    // properties.
    noMaterial = *read;
    ASSERT_NE(noMaterial.getMatProps(), nullptr);
    EXPECT_TRUE(noMaterial.getMatProps()->hasSameProperties(*read->getMatProps()));

    moVisualProperties_c withMaterial;
    // A source without a material takes the target's away, instead of leaving the old one beside
    // the new colours.
    withMaterial = moVisualProperties_c(7, 8, 9, nullptr);
    EXPECT_EQ(withMaterial.getMatProps(), nullptr);
    EXPECT_EQ(withMaterial.getColor(), 7u);

    moVisualProperties_c bothWithout(1, 1, 1, nullptr);
    bothWithout = moVisualProperties_c(4, 5, 6, nullptr);
    EXPECT_EQ(bothWithout.getMatProps(), nullptr);
    EXPECT_EQ(bothWithout.getHLRColor(), 6u);
}

TEST(VisualProperties, CopyHasItsOwnUserValues) {
    const VisualRecord r;
    const auto read = readVisual(r, 8000);
    // The caller owns the copy. Unlike assignment, copying brings the user values along, which is
    // why the full record is expected here.
    const std::unique_ptr<moVisualProperties_c> copy(read->copy());
    ASSERT_NE(copy, nullptr);
    test::expectVisual(*copy, r, 8000);
    EXPECT_NE(copy->getMatProps(), read->getMatProps());
    const moUserValue_c& text = copy->getMatProps()->getUserValue(2);
    ASSERT_EQ(text.type, moUserValue_c::kString);
    // Each side frees its own string, so a shared pointer would be deleted twice.
    EXPECT_NE(text.text, read->getMatProps()->getUserValue(2).text);

    // No list gives no list.
    const moVisualProperties_c plain;
    const std::unique_ptr<moVisualProperties_c> plainCopy(plain.copy());
    EXPECT_EQ(plainCopy->getMatProps()->getUserValues(), nullptr);

    const moVisualProperties_c none(1, 2, 3, nullptr);
    const std::unique_ptr<moVisualProperties_c> noneCopy(none.copy());
    EXPECT_EQ(noneCopy->getMatProps(), nullptr);
    EXPECT_EQ(noneCopy->getHLRColor(), 3u);
}

TEST(VisualProperties, FailedCopyPassesTheFailureOnAndLeavesNothing) {
    const auto read = readVisual(VisualRecord(), 8000);
    const int failures = test::forEachFailingAllocation(
        [&] {
            std::unique_ptr<moVisualProperties_c> copy(read->copy());
            EXPECT_NE(copy, nullptr);
        },
        [](bool threw) { EXPECT_TRUE(threw) << "a copy cut short by a failed allocation was answered"; });
    // The check on the thrown failure runs only when an allocation fails, so without this lower
    // bound a copy that allocated nothing would pass.
    EXPECT_GT(failures, 10);
}

// A read cut short by a failed allocation anywhere (material, texture,
// appearance, user values, strings) passes the failure on and frees what it
// made (the sanitizer run shows a leak).
TEST(VisualProperties, FailedReadPassesTheFailureOnAndLeavesNothing) {
    for (const int version : {2360, 8000}) {
        SCOPED_TRACE(version);
        ArchiveWriter w;
        // Written before the failures start, so building the record is not among the steps cut
        // short.
        fixtures::writeVisualObject(w, VisualRecord(), version);
        const int failures = test::forEachFailingAllocation(
            [&] {
                moVisualProperties_c* p = nullptr;
                test::readAt(w.bytes(), version, [&](CArchive& ar) { ar >> p; });
                EXPECT_NE(p, nullptr);
                // Reached only when the read succeeds. If it throws, this is skipped and p is out
                // of reach, so the read itself has to free a half-built object.
                delete p;
            },
            [](bool threw) { EXPECT_TRUE(threw) << "a read cut short by a failed allocation was answered"; });
        EXPECT_GT(failures, 5);
    }
}

TEST(VisualProperties, FailedAssignmentChangesNothing) {
    const auto read = readVisual(VisualRecord(), 8000);
    // Each value differs from the record's, so a partly done assignment shows: colour 1, the name
    // "kept" and no texture.
    moVisualProperties_c target(1, 2, 3, new uoMaterialProperties(u"kept", u"kept id", 0.5, 0.5, 0.5, 0.5, 0, 0));
    // After each failure the target must still be as built above, so whatever can fail in an
    // assignment has to be done before the first change to the target. The same target is used for
    // every attempt, and a change left by one would show in the next.
    const int failures = test::forEachFailingAllocation([&] { target = *read; },
                                                        [&](bool threw) {
                                                            EXPECT_TRUE(threw);
                                                            EXPECT_EQ(target.getColor(), 1u);
                                                            EXPECT_EQ(target.getText1(), "");
                                                            EXPECT_EQ(target.getMatProps()->getUserName(), "kept");
                                                            EXPECT_EQ(target.getMatProps()->getTexture(), nullptr);
                                                        });
    EXPECT_GT(failures, 3);
    // The last attempt runs through, so the target now matches the record. Its user values are
    // expected empty, because the target had none and assignment leaves them alone.
    test::expectVisual(target, [] {
        VisualRecord expected;
        expected.material.userValues.clear();
        return expected;
    }(), 8000);
}

}  // namespace
}  // namespace qmdl
