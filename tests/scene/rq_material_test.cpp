// Rendering materials: the wrapper's stored layout on both sides of every
// gate, its dropped object lists, the record's own layout in both
// directions, copies, comparisons and the forwarding accessors.
#include "scene/rq_material_properties.h"

#include <gtest/gtest.h>

#include "fixtures/archive_writer.h"
#include "fixtures/rq_material_records.h"
#include "fixtures/scene_data_records.h"
#include "scene/color.h"
#include "scene_test_archive.h"

namespace qmdl {
namespace {

using scene_test::readAt;
using scene_test::storeAt;
using scene_test::u16;
using fixtures::ArchiveWriter;
using fixtures::RQMaterialValues;

// The label is streamed into each check because a failure is reported at a line in here, which by
// itself does not tell uDir from vDir or centerPoint.
void expectTriple(const mgVector_c& v, const fixtures::Triple& t, const char* what) {
    EXPECT_EQ(v.x(), t[0]) << what;
    EXPECT_EQ(v.y(), t[1]) << what;
    EXPECT_EQ(v.z(), t[2]) << what;
}

// The checks are non-fatal, so one run lists every field that differs. When a layout slips by one
// field, the first difference in the list is close to the place where the reader went wrong.
// Doubles are compared with ==, without a tolerance. The fields that the archive does not carry
// are not compared here; expectUnstoredDefaults looks after those.
void expectRecord(const RQMaterialProperties_c& r, const RQMaterialValues& v) {
    EXPECT_EQ(r.colorForm, v.colorForm);
    EXPECT_EQ(r.colors.color1, v.color1);
    EXPECT_EQ(r.colors.color2, v.color2);
    EXPECT_EQ(r.colors.color3, v.color3);
    EXPECT_EQ(r.colors.patternScale, v.patternScale);
    EXPECT_EQ(r.colors.colorEffect, v.colorEffect);
    EXPECT_EQ(r.mappingType, v.mappingType);
    EXPECT_EQ(r.projectionReference, v.projectionReference);
    EXPECT_EQ(r.scaleFactorU, v.scaleFactorU);
    EXPECT_EQ(r.scaleFactorV, v.scaleFactorV);
    EXPECT_EQ(r.useQMscale, v.useQMscale);
    EXPECT_EQ(r.x, v.x);
    EXPECT_EQ(r.y, v.y);
    EXPECT_EQ(r.rotation, v.rotation);
    EXPECT_EQ(r.width, v.width);
    EXPECT_EQ(r.height, v.height);
    EXPECT_EQ(r.mappingModelSize, v.mappingModelSize);
    EXPECT_EQ(r.widthMirror, v.widthMirror);
    EXPECT_EQ(r.heightMirror, v.heightMirror);
    EXPECT_EQ(r.fixedAspect, v.fixedAspect);
    EXPECT_EQ(r.fitWidth, v.fitWidth);
    EXPECT_EQ(r.fitHeight, v.fitHeight);
    EXPECT_EQ(r.axisDirection1, v.axisDirection1);
    EXPECT_EQ(r.axisDirection2, v.axisDirection2);
    EXPECT_EQ(r.faceWidth, v.faceWidth);
    EXPECT_EQ(r.faceHeight, v.faceHeight);
    EXPECT_EQ(r.correctlyRemapped, v.correctlyRemapped);
    EXPECT_EQ(r.linkToFile, v.linkToFile);
    // Strings are converted by u16 first, so that the CString on the left can be compared with the
    // fixture's UTF-16 text.
    EXPECT_EQ(u16(r.q4tFileName), v.q4tFileName);
    EXPECT_EQ(u16(r.textureFileName), v.textureFileName);
    EXPECT_EQ(u16(r.string2), v.string2);
    EXPECT_EQ(r.illuminationShaderType, v.illuminationShaderType);
    EXPECT_EQ(r.ambient, v.ambient);
    EXPECT_EQ(r.diffuse, v.diffuse);
    EXPECT_EQ(r.specular, v.specular);
    EXPECT_EQ(r.shininess, v.shininess);
    EXPECT_EQ(r.transparency, v.transparency);
    EXPECT_EQ(r.emission, v.emission);
    EXPECT_EQ(r.specularColor, v.specularColor);
    EXPECT_EQ(r.glossy, v.glossy);
    EXPECT_EQ(r.roughness, v.roughness);
    EXPECT_EQ(r.reflectivity, v.reflectivity);
    EXPECT_EQ(r.indexOfRefraction, v.indexOfRefraction);
    EXPECT_EQ(r.translucency, v.translucency);
    EXPECT_EQ(r.anisotropicFloorHeight, v.anisotropicFloorHeight);
    EXPECT_EQ(r.anisotropicCylinderDistance, v.anisotropicCylinderDistance);
    EXPECT_EQ(r.anisotropicBias, v.anisotropicBias);
    EXPECT_EQ(r.metallicMix, v.metallicMix);
    EXPECT_EQ(r.metallicRoughness, v.metallicRoughness);
    EXPECT_EQ(r.metallicScale, v.metallicScale);
    EXPECT_EQ(r.metallicAmplitude, v.metallicAmplitude);
    EXPECT_EQ(r.metallicFlakeMaterial, v.metallicFlakeMaterial);
    EXPECT_EQ(r.accurateReflections, v.accurateReflections);
    EXPECT_EQ(r.causticsCast, v.causticsCast);
    EXPECT_EQ(r.causticsReceive, v.causticsReceive);
    EXPECT_EQ(r.globalIlluminationCast, v.globalIlluminationCast);
    EXPECT_EQ(r.globalIlluminationReceive, v.globalIlluminationReceive);
    EXPECT_EQ(r.noUvExtraScale, v.noUvExtraScale);
    EXPECT_EQ(r.isMappingAbsolute, v.isMappingAbsolute);
    EXPECT_EQ(r.brightness, v.brightness);
    expectTriple(r.uDir, v.uDir, "uDir");
    expectTriple(r.vDir, v.vDir, "vDir");
    expectTriple(r.centerPoint, v.centerPoint, "centerPoint");
    EXPECT_EQ(r.surfaceFinishShaderType, v.surfaceFinishShaderType);
    EXPECT_EQ(r.bumpBlend, v.bumpBlend);
    EXPECT_EQ(r.bumpScale, v.bumpScale);
    EXPECT_EQ(r.bumpRadius, v.bumpRadius);
    EXPECT_EQ(r.bumpAmplitude, v.bumpAmplitude);
    EXPECT_EQ(r.bumpDetail, v.bumpDetail);
    EXPECT_EQ(r.bumpSharpness, v.bumpSharpness);
    EXPECT_EQ(r.bumpRoughLow, v.bumpRoughLow);
    EXPECT_EQ(r.bumpRoughHigh, v.bumpRoughHigh);
    EXPECT_EQ(r.bumpDentedScale, v.bumpDentedScale);
    EXPECT_EQ(r.bumpDentedThreshold, v.bumpDentedThreshold);
    EXPECT_EQ(r.bumpDentedAmplitude, v.bumpDentedAmplitude);
    EXPECT_EQ(u16(r.bumpFileName), v.bumpFileName);
    EXPECT_EQ(r.bumpUseMappingScale, v.bumpUseMappingScale);
    EXPECT_EQ(u16(r.glimraShaderName), v.glimraShaderName);
    EXPECT_EQ(r.transparencyMappingShaderType, v.transparencyMappingShaderType);
    EXPECT_EQ(r.densityOfHoles, v.densityOfHoles);
    EXPECT_EQ(r.transparencyEffect, v.transparencyEffect);
    EXPECT_EQ(r.ignoreMissingFile, v.ignoreMissingFile);
    EXPECT_EQ(r.objectAreaLight, v.objectAreaLight);
    EXPECT_EQ(r.nSamples, v.nSamples);
    EXPECT_EQ(r.phenInterfaceVersion, v.phenInterfaceVersion);
    EXPECT_EQ(r.realisticFalloff, v.realisticFalloff);
    EXPECT_EQ(r.featColorIndex, v.featColorIndex);
    EXPECT_EQ(r.rqMaterialPropertyID, v.rqMaterialPropertyID);
    EXPECT_EQ(u16(r.hatchName), v.hatchName);
    EXPECT_EQ(r.hatchAngle, v.hatchAngle);
    EXPECT_EQ(r.hatchScale, v.hatchScale);
    EXPECT_EQ(r.hatchID, v.hatchID);
    EXPECT_EQ(r.matID, v.matID);
    EXPECT_EQ(r.density, v.density);
}

// The fields that neither layout holds keep the constructor's values.
void expectUnstoredDefaults(const RQMaterialProperties_c& r) {
    EXPECT_EQ(r.id, 0);
    EXPECT_EQ(r.secondId, 0u);
    EXPECT_EQ(r.rqDefault, 0);
    EXPECT_EQ(u16(r.sceneryWallUserName), u"");
    EXPECT_EQ(r.sceneryWallId, -1);
    EXPECT_EQ(r.isCopy, 0);
    EXPECT_EQ(r.isEditing, 0);
}

// A value-initialised RQMaterialValues is taken as the statement of the constructor's defaults. A
// default changed in the record therefore has to be changed in the fixture too, or this test
// fails.
TEST(RQMaterial, DefaultsOfTheConstructor) {
    const moRQMaterialProperties_c m;
    expectRecord(*m.getRecord(), RQMaterialValues{});
    expectUnstoredDefaults(*m.getRecord());
    EXPECT_EQ(m.value1, 0);
    // The argument is a fallback: it comes back as long as no size has been set. After
    // setMappingModelSize(3.0) the same call gives 3.0, as AccessorsReachTheirFields checks.
    EXPECT_EQ(m.getMappingModelSize(5.0), 5.0);
    EXPECT_EQ(m.findFaceWidth(), 1.0);
}

// The parameter is the archive version at which the wrapper is encoded and read.
class RQMaterialVersions : public ::testing::TestWithParam<int> {};

// The encoder returns the values a reader should end up with at that version, which need not be
// the ones it was given: colour form 0, for instance, comes back as 4. That is why the comparison
// uses its result and not the input.
TEST_P(RQMaterialVersions, WrapperReadsEveryFieldOfTheVersion) {
    const int version = GetParam();
    ArchiveWriter w;
    // Reading through >> needs the class tag in front of the body. Tests that call Serialize on an
    // existing object leave the tag out.
    w.object("moRQMaterialProperties_c");
    const RQMaterialValues expected = fixtures::encodeRQMaterialWrapper(w, fixtures::distinctRQMaterial(1), version);
    moRQMaterialProperties_c* m = nullptr;
    // The result of readAt is the number of bytes left unread. Zero shows that the reader consumed
    // the whole layout, which comparing fields alone would not show if it stopped before a
    // trailing part that no field reflects.
    EXPECT_EQ(readAt(w.bytes(), version, [&](CArchive& ar) { ar >> m; }), 0u);
    // This has to be fatal, since the next lines dereference the pointer.
    ASSERT_NE(m, nullptr);
    expectRecord(*m->getRecord(), expected);
    expectUnstoredDefaults(*m->getRecord());
    // An object read through >> belongs to the caller, who has to delete it.
    delete m;
}

// Neighbouring versions such as 3214 and 3215 put one run on either side of a gate, so a gate that
// is off by one fails in one of the two. A new gate in the reader needs its own pair in this list.
INSTANTIATE_TEST_SUITE_P(Gates, RQMaterialVersions,
                         ::testing::Values(3000, 3214, 3215, 3229, 3230, 3235, 3236, 3261, 3262, 3266, 3267, 3468,
                                           3469, 3510, 3511, 3555, 3556, 3569, 3570, 3612, 3613, 3620, 3633, 3634,
                                           3643, 3644, 3690, 3691, 3869, 3870, 3875, 3880, 3881, 3994, 3995, 4151,
                                           4152, 8000));

// Stated values of old files, not the constructor's.
TEST(RQMaterial, OldWrapperGetsTheStatedValues) {
    ArchiveWriter w;
    RQMaterialValues in = fixtures::distinctRQMaterial(2);
    // The encoder's result is not used here. The expected values are written out as literals
    // below, so this test does not depend on the fixture's idea of them.
    fixtures::encodeRQMaterialWrapper(w, in, 3200);
    moRQMaterialProperties_c m;
    // Values that a version without the fields must overwrite.
    m.setCausticsCast(5);
    // Brace initialisation makes the enum value from a plain number, which C++17 allows for an
    // enum with a fixed underlying type.
    m.setTransparencyMappingShaderType(RQMaterialProperties_c::RQTransparencyMappingShaderTypes_e{3});
    m.setBrightness(7.0);
    m.setPhenInterfaceVersion(1);
    m.setFeatColorIndex(4);
    // The load goes into an object that already holds other values. A reader that merely skipped
    // the fields absent at 3200 would leave the 5, 3, 7.0, 1 and 4 set above in place.
    readAt(w.bytes(), 3200, [&](CArchive& ar) { m.Serialize(ar); });
    const RQMaterialProperties_c& r = *m.getRecord();
    // Only causticsCast was set beforehand, so a reader that left it alone would give a sum of 5.
    EXPECT_EQ(r.causticsCast + r.causticsReceive + r.globalIlluminationCast + r.globalIlluminationReceive, 0);
    EXPECT_EQ(r.transparencyMappingShaderType, -1);
    EXPECT_EQ(r.brightness, 1.0);
    // The setter above put 1 here, so 12 can only come from the load.
    EXPECT_EQ(r.phenInterfaceVersion, 12);
    EXPECT_EQ(r.featColorIndex, -1);
    EXPECT_EQ(r.mappingModelSize, -1.0);
}

TEST(RQMaterial, ColourFormZeroMeansFormFourInWhite) {
    // One version from each end of the range shows that the rule belongs to the colour form and
    // not to a version gate.
    for (int version : {3000, 8000}) {
        RQMaterialValues in = fixtures::distinctRQMaterial(3);
        in.colorForm = 0;
        // This colour has to disappear: with form 0 the first colour becomes white whatever was
        // stored, while the second colour is kept as read.
        in.color1 = 0x123456;
        ArchiveWriter w;
        const RQMaterialValues expected = fixtures::encodeRQMaterialWrapper(w, in, version);
        // This checks the fixture and not the reader. If the encoder did not apply the rule
        // itself, the version tests that rely on its result would expect the wrong form.
        ASSERT_EQ(expected.colorForm, 4);
        moRQMaterialProperties_c m;
        readAt(w.bytes(), version, [&](CArchive& ar) { m.Serialize(ar); });
        EXPECT_EQ(m.getColorForm(), 4);
        EXPECT_EQ(m.getColor1(), 0xFFFFFFu);
        EXPECT_EQ(m.getColor2(), in.color2);
    }
}

// The lists' objects are made and dropped, but stay alive for the archive:
// a later reference back to one of them gets the object, which the archive
// frees at the end (the sanitizer run shows leaks and double frees).
TEST(RQMaterial, ObjectListsAreReadAndDropped) {
    ArchiveWriter w;
    w.object("moRQMaterialProperties_c");
    // The index is known only once the first list's callback has run inside
    // encodeRQMaterialWrapper. Hence the capture by reference, and hence the first list has to be
    // encoded before the second.
    std::uint32_t colourIndex = 0;
    // The count covers null entries as well: one colour and one null make 2.
    fixtures::ObjectList first{2, [&](ArchiveWriter& a) {
                               colourIndex = a.object("color");
                               fixtures::encodeColor(a, {0.25, 0.5, 0.75});
                               a.null();
                           }};
    // The callback reads colourIndex when it is called, not when it is built, so it sees the index
    // set by the first list. The entry is a reference back to the same colour and not a second
    // object.
    fixtures::ObjectList second{1, [&](ArchiveWriter& a) { a.ref(colourIndex); }};
    fixtures::encodeRQMaterialWrapper(w, fixtures::distinctRQMaterial(4), 8000, first, second);
    // One more reference follows the complete wrapper. By then the wrapper has dropped its lists,
    // so the reference resolves only if the archive itself still holds the colour.
    w.ref(colourIndex);
    moRQMaterialProperties_c* m = nullptr;
    CObject* later = nullptr;
    EXPECT_EQ(readAt(w.bytes(), 8000,
                     [&](CArchive& ar) {
                         ar >> m;
                         // Take::none leaves the object with the archive, so this test must not
                         // delete it.
                         later = ar.ReadObject(RUNTIME_CLASS(color), CArchive::Take::none);
                         // A fatal check in a lambda returns from the lambda only; the test goes
                         // on after readAt and still reaches the delete of m.
                         ASSERT_NE(later, nullptr);
                         // The value has to be looked at in here, while the archive is alive,
                         // because the object is freed with it. 0.75 is the third double of the
                         // colour encoded above.
                         EXPECT_EQ(static_cast<color*>(later)->blue, 0.75);
                     }),
              0u);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getCenterPoint().x(), fixtures::distinctRQMaterial(4).centerPoint[0]);
    delete m;
}

// The tag names a class that exists but is neither the wanted one nor derived from it. The load
// has to stop with badClass instead of handing out a pointer of the wrong type.
TEST(RQMaterial, WrongClassInTheTagIsRefused) {
    ArchiveWriter w;
    w.object("color");
    // A complete body follows the tag, so running out of data cannot be the cause of the
    // exception.
    fixtures::encodeColor(w, {});
    moRQMaterialProperties_c* m = nullptr;
    try {
        readAt(w.bytes(), 8000, [&](CArchive& ar) { ar >> m; });
        // FAIL records the failure and returns; it does not throw, so the handler below cannot
        // swallow it.
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badClass);
    }
}

TEST(RQMaterial, EveryTruncationFailsWithoutLeaks) {
    ArchiveWriter w;
    w.object("moRQMaterialProperties_c");
    // The position of the nested tag depends on everything encoded before it, so the callback
    // notes it while writing.
    std::size_t nestedTag = 0;
    fixtures::ObjectList list{1, [&](ArchiveWriter& a) {
                              nestedTag = a.size();
                              a.object("rqWallInfo_c");
                              // These are the two strings and four ints that a wall info has from
                              // version 3601 on, here at 8000.
                              a.wstr(u"x").wstr(u"").i32(1).i32(2).i32(3).i32(4);
                          }};
    fixtures::encodeRQMaterialWrapper(w, fixtures::distinctRQMaterial(5), 8000, list);
    // The pairs in the last argument give where a class tag starts and how long its class name is:
    // 24 characters for moRQMaterialProperties_c at offset 0 and 12 for rqWallInfo_c at nestedTag.
    // Renaming a class or nesting another object means changing them.
    scene_test::expectEveryTruncationFails(
        w.bytes(), 8000,
        [](CArchive& ar) {
            moRQMaterialProperties_c* m = nullptr;
            ar >> m;
            // When the load throws, this line is not reached and the caller has nothing to delete.
            // An object that was only partly read has to be freed on the reading side.
            delete m;
        },
        {{0, 24}, {nestedTag, 12}});
}

// A list count far beyond the data ends at the data, without reserving for
// the count.
TEST(RQMaterial, HugeObjectListCountEndsAtTheData) {
    ArchiveWriter w;
    w.object("moRQMaterialProperties_c");
    std::size_t listEnd = 0;
    // The count claims nearly 2^32 entries, while the callback writes 1000 nulls and notes where
    // they end.
    fixtures::ObjectList list{0xFFFFFFF0u, [&](ArchiveWriter& a) {
                                  for (int i = 0; i < 1000; ++i) a.null();
                                  listEnd = a.size();
                              }};
    fixtures::encodeRQMaterialWrapper(w, fixtures::distinctRQMaterial(8), 8000, list);
    // The data is cut right after the last null. Otherwise the bytes of the fields that follow
    // would be taken for further list entries, and the load could end with some other error.
    const fixtures::Bytes cut(w.bytes().begin(), w.bytes().begin() + static_cast<std::ptrdiff_t>(listEnd));
    try {
        // Should the read return after all, its result is deleted on the spot, so an unexpected
        // success is reported as a failure and not also as a leak.
        readAt(cut, 8000, [&](CArchive& ar) { delete ar.ReadObject(RUNTIME_CLASS(moRQMaterialProperties_c)); });
        FAIL() << "read past the data";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
}

// The record's own layout has gates that differ from the wrapper's, so it gets a suite and a
// version list of its own.
class RQRecordVersions : public ::testing::TestWithParam<int> {};

// The bytes carry no class tag, as the record is read by calling Serialize on a local object. The
// encoder's result again states what a reader should hold at the version.
TEST_P(RQRecordVersions, RecordLayoutReadsEveryFieldOfTheVersion) {
    const int version = GetParam();
    ArchiveWriter w;
    const RQMaterialValues expected = fixtures::encodeRQMaterialRecord(w, fixtures::distinctRQMaterial(6), version);
    RQMaterialProperties_c r;
    EXPECT_EQ(readAt(w.bytes(), version, [&](CArchive& ar) { r.Serialize(ar); }), 0u);
    expectRecord(r, expected);
}

// The neighbours 3996 and 3997, 4018 and 4019, and 4151 and 4152 stand on either side of a gate;
// 8000 is well above them all.
INSTANTIATE_TEST_SUITE_P(Gates, RQRecordVersions, ::testing::Values(3996, 3997, 4018, 4019, 4151, 4152, 8000));

// Storing writes the layout the encoder gives; at versions below 3997 the
// hatch fields are still written.
TEST(RQMaterial, RecordStoresItsLayout) {
    for (int version : {3000, 3997, 4019, 4152, 8000}) {
        SCOPED_TRACE(version);
        ArchiveWriter source;
        RQMaterialValues in = fixtures::distinctRQMaterial(7);
        fixtures::encodeRQMaterialRecord(source, in, 8000);
        RQMaterialProperties_c r;
        // Reading at 8000 is a quick way to give the record distinct values throughout. The
        // version used for filling it is independent of the one it is stored at below.
        readAt(source.bytes(), 8000, [&](CArchive& ar) { r.Serialize(ar); });
        ArchiveWriter expected;
        // The last argument asks the encoder for the store form. It matters at 3000, where the
        // bytes written hold the hatch fields although the load form of that version does not.
        fixtures::encodeRQMaterialRecord(expected, in, version, true);
        // Comparing hex text makes a failure print both byte sequences in readable form.
        EXPECT_EQ(fixtures::ToHex(storeAt(version, [&](CArchive& ar) { r.Serialize(ar); })),
                  fixtures::ToHex(expected.bytes()));
    }
}

// Serialize on the wrapper works in the load direction only. A wrapper therefore cannot make a
// round trip through an archive, and the tests above take their input from the fixture encoder.
TEST(RQMaterial, WrapperStoresNothing) {
    moRQMaterialProperties_c m;
    EXPECT_TRUE(storeAt(8000, [&](CArchive& ar) { m.Serialize(ar); }).empty());
}

// Assignment copies the ordinary fields but treats the identifying ones differently: id is copied,
// while rqMaterialPropertyID, secondId and isEditing keep what the target had. A new field has to
// be placed on one side of that line.
TEST(RQMaterial, AssignmentLeavesTheEditingFlagAndTheIds) {
    RQMaterialProperties_c source;
    source.ambient = 0.5;
    source.hatchName = u"H";
    source.isEditing = 1;
    source.rqMaterialPropertyID = 11;
    source.secondId = 12;
    source.id = 13;
    RQMaterialProperties_c target;
    // The target gets a number of its own, so that a value kept (21) can be told from a value
    // copied (11) and from one reset (0).
    target.rqMaterialPropertyID = 21;
    target = source;
    EXPECT_EQ(target.ambient, 0.5);
    EXPECT_EQ(u16(target.hatchName), u"H");
    EXPECT_EQ(target.id, 13);
    EXPECT_EQ(target.isEditing, 0);
    EXPECT_EQ(target.rqMaterialPropertyID, 21u);
    EXPECT_EQ(target.secondId, 0u);
    // A copy-constructed record has no earlier value to keep, so its property id is the
    // constructor's 0 and not the source's 11.
    const RQMaterialProperties_c copied(source);
    EXPECT_EQ(copied.ambient, 0.5);
    EXPECT_EQ(copied.rqMaterialPropertyID, 0u);

    moRQMaterialProperties_c a;
    a.setAmbient(0.25);
    a.value1 = 3;
    moRQMaterialProperties_c b(a);
    EXPECT_EQ(b.getAmbient(), 0.25);
    // Each wrapper deletes its record, so a copy needs a record of its own. Two wrappers sharing
    // one would delete it twice.
    EXPECT_NE(b.getRecord(), a.getRecord());
    // Going through a reference keeps compilers from warning about a plain self-assignment. The
    // value must survive, which it would not if the old record were thrown away before being
    // copied from.
    moRQMaterialProperties_c& alias = b;
    b = alias;
    EXPECT_EQ(b.getAmbient(), 0.25);
}

// A record with an id set is deleted with its wrapper like any other (the
// sanitizer run shows a leak otherwise).
TEST(RQMaterial, WrapperDeletesTheRecordItOwns) {
    // Ownership passes to the wrapper at construction, so nothing here deletes the record, and r
    // must not be used after the inner block.
    auto* r = new RQMaterialProperties_c;
    r->rqMaterialPropertyID = 5;
    r->secondId = 6;
    { moRQMaterialProperties_c m(r); EXPECT_EQ(m.getRecord(), r); }
    // Given null, the wrapper makes a record of its own, so getRecord still has one to return.
    moRQMaterialProperties_c fromNull(nullptr);
    EXPECT_NE(fromNull.getRecord(), nullptr);
}

// Each row changes one field of a copy and states what both comparisons should say. A shift of
// 0.005 is still almost equal for the tolerant fields and 0.02 is not, so the tolerance lies
// between the two. A new field of the record should get a row under the group it belongs to.
TEST(RQMaterial, ComparisonTolerances) {
    struct Case {
        const char* field;
        // A plain function pointer is enough, because the lambdas in the table capture nothing.
        void (*change)(RQMaterialProperties_c&, double);
        double by;
        // The first flag is the result expected from ==, the second the one from isAlmostEqual.
        bool equal;
        bool almost;
    } cases[] = {
        {"ambient", [](RQMaterialProperties_c& r, double d) { r.ambient += d; }, 0.005, false, true},
        {"ambient", [](RQMaterialProperties_c& r, double d) { r.ambient += d; }, 0.02, false, false},
        {"patternScale", [](RQMaterialProperties_c& r, double d) { r.colors.patternScale += d; }, 0.005, false, true},
        {"metallicAmplitude", [](RQMaterialProperties_c& r, double d) { r.metallicAmplitude += d; }, 0.005, false, true},
        {"bumpDentedAmplitude", [](RQMaterialProperties_c& r, double d) { r.bumpDentedAmplitude += d; }, 0.005, false,
         true},
        {"nSamples", [](RQMaterialProperties_c& r, double d) { r.nSamples += d; }, 0.005, false, true},
        // Compared exactly whatever the flag.
        {"hatchAngle", [](RQMaterialProperties_c& r, double d) { r.hatchAngle += d; }, 0.005, false, false},
        {"x", [](RQMaterialProperties_c& r, double d) { r.x += d; }, 0.005, false, false},
        {"density", [](RQMaterialProperties_c& r, double d) { r.density += d; }, 0.005, false, false},
        {"uDir", [](RQMaterialProperties_c& r, double d) { r.uDir.set(1.0, d, 0.0); }, 0.005, false, false},
        {"centerPoint", [](RQMaterialProperties_c& r, double d) { r.centerPoint.set_z(d); }, 0.005, false, false},
        {"textureFileName", [](RQMaterialProperties_c& r, double) { r.textureFileName = u"Wood"; }, 0, false, false},
        {"sceneryWallId", [](RQMaterialProperties_c& r, double) { r.sceneryWallId = 2; }, 0, false, false},
        {"isCopy", [](RQMaterialProperties_c& r, double) { r.isCopy = 1; }, 0, false, false},
        // Taking no part.
        {"featColorIndex", [](RQMaterialProperties_c& r, double) { r.featColorIndex = 9; }, 0, true, true},
        {"rqMaterialPropertyID", [](RQMaterialProperties_c& r, double) { r.rqMaterialPropertyID = 9; }, 0, true, true},
        {"correctlyRemapped", [](RQMaterialProperties_c& r, double) { r.correctlyRemapped = 0; }, 0, true, true},
        {"phenInterfaceVersion", [](RQMaterialProperties_c& r, double) { r.phenInterfaceVersion = 3; }, 0, true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        moRQMaterialProperties_c a;
        // Both sides start with lower-case "wood", so the row that sets "Wood" shows that file
        // names differ by case alone.
        a.getRecord()->textureFileName = u"wood";
        moRQMaterialProperties_c b(a);
        // If the copy were not equal to begin with, the rows below would prove nothing about the
        // changed field.
        ASSERT_TRUE(a == b);
        c.change(*b.getRecord(), c.by);
        EXPECT_EQ(a == b, c.equal);
        // Both operators are checked, so that != cannot drift away from being the negation of ==.
        EXPECT_EQ(a != b, !c.equal);
        EXPECT_EQ(a.isAlmostEqual(b), c.almost);
    }
    RQMaterialProperties_c r1, r2;
    r2.rqDefault = 1;
    // The two records differ only in rqDefault, which hasSameProps does not look at. The tolerance
    // flag of 1 has no part in that.
    EXPECT_TRUE(r1.hasSameProps(r2, 1));
    EXPECT_FALSE(r1 == r2);  // the record's own equality adds rqDefault
}

TEST(RQMaterial, AccessorsReachTheirFields) {
    moRQMaterialProperties_c m;
    // The reference points into the record owned by m, so a value set through the wrapper shows up
    // in r at once and the other way round.
    RQMaterialProperties_c& r = *m.getRecord();
    m.setColor2(0x010203);
    EXPECT_EQ(r.colors.color2, 0x010203u);
    EXPECT_EQ(m.getColorProperties()->color2, 0x010203u);
    m.setPatternScale(2.5);
    EXPECT_EQ(r.colors.patternScale, 2.5);
    m.setColorEffect(7);
    EXPECT_EQ(r.colors.colorEffect, 7);
    // Despite its name, this setter changes the surface finish shader type, and it is read back
    // through the getter of that name.
    m.setBumpMap(RQMaterialProperties_c::RQSurfaceFinishShaderTypes_e{3});
    EXPECT_EQ(m.getSurfaceFinishShaderType(), 3);
    m.setUDir(mgUnitVector_c(0.0, 0.0, 1.0));
    EXPECT_EQ(r.uDir.z(), 1.0);
    m.setCenterPoint(mgPoint_c(1, 2, 3));
    EXPECT_EQ(m.getCenterPoint().y(), 2.0);
    m.setSceneryWallUserName(u"floor");
    EXPECT_EQ(u16(r.sceneryWallUserName), u"floor");
    m.setRQDefault(1);
    EXPECT_EQ(m.isRQDefault(), 1);
    m.setmatID(8);
    EXPECT_EQ(m.getmatID(), 8);
    // The density has accessors on the record as well.
    m.setDensity(7.5);
    EXPECT_EQ(r.getDensity(), 7.5);
    r.setDensity(2.25);
    EXPECT_EQ(m.getDensity(), 2.25);
    m.setHatchName(u"ANSI");
    m.setHatchID(4);
    EXPECT_EQ(u16(r.hatchName), u"ANSI");
    EXPECT_EQ(r.hatchID, 4);
    m.setIsEditing(1);
    m.setFeatColorIndex(6);
    // The sum is 1 + 6.
    EXPECT_EQ(r.isEditing + r.featColorIndex, 7);
    // The id needs more than 32 bits; cut down to 32 it would read back as 2.
    m.setRQMaterialPropertyID(0x100000002ull);
    EXPECT_EQ(m.getRQMaterialPropertyID(), 0x100000002ull);

    // Values below 0.00001 are stored as zero, negative ones included, and the limit itself is
    // kept: 0.000009 becomes 0.0, 0.00001 stays.
    struct Transparency {
        double in, stored;
    } transparencies[] = {{0.000009, 0.0}, {0.00001, 0.00001}, {-1.0, 0.0}, {0.5, 0.5}};
    for (const auto& t : transparencies) {
        m.setTransparency(t.in);
        EXPECT_EQ(m.getTransparency(), t.stored) << t.in;
    }
    m.setMappingModelSize(3.0);
    EXPECT_EQ(m.getMappingModelSize(5.0), 3.0);
    m.setFaceWidth(0.005);
    EXPECT_EQ(m.findFaceWidth(), 0.005);

    // Setting the texture file name through the wrapper has no effect: the getter still returns an
    // empty string. A caller that needs the name in the record has to write the field, as
    // ComparisonTolerances does.
    m.setTextureFilename(u"ignored.png");
    EXPECT_EQ(u16(m.getTextureFilename()), u"");
    EXPECT_EQ(u16(m.getBumpTextureFilename()), u"");
    // The string is passed for output but must come back untouched, along with a result of 0.
    CString shader = u"kept";
    EXPECT_EQ(m.getQM_ShaderFromQ4T(u"a.q4t", shader), 0);
    EXPECT_EQ(u16(shader), u"kept");
    EXPECT_EQ(m.initFromVizProp(nullptr, mgBBox_c(), 0), 1);
    EXPECT_EQ(m.isPartMaterial() + m.hasAssemblyTexture(), 0);
}

TEST(RQMaterial, SafeAndAdjustedBoxes) {
    // Without an object to measure, the result is a fixed box from -0.2 to 0.2.
    const mgBBox_c safe = moRQMaterialProperties_c::getSafeBBox(nullptr);
    EXPECT_EQ(safe.low().x(), -0.2);
    EXPECT_EQ(safe.high().z(), 0.2);
    // The radius equals the half side of 0.2 and not the half diagonal, which would be about 0.35.
    EXPECT_EQ(safe.sphRadius(), 0.2);
    // The box grows in x and z by 5 percent of its size on each side: 2 gives 0.1 and 6 gives 0.3.
    // The y range of 0 to 4 stays as it is.
    const mgBBox_c adjusted = moRQMaterialProperties_c::adjustBBox(mgBBox_c(mgPoint_c(0, 0, 0), mgPoint_c(2, 4, 6)));
    // The enlarged sides need a small tolerance, since 0.1 and 0.3 have no exact binary form. The
    // y bounds are not recomputed and are compared exactly.
    EXPECT_NEAR(adjusted.low().x(), -0.1, 1e-12);
    EXPECT_NEAR(adjusted.high().x(), 2.1, 1e-12);
    EXPECT_EQ(adjusted.low().y(), 0.0);
    EXPECT_EQ(adjusted.high().y(), 4.0);
    EXPECT_NEAR(adjusted.low().z(), -0.3, 1e-12);
    EXPECT_NEAR(adjusted.high().z(), 6.3, 1e-12);
}

}  // namespace
}  // namespace qmdl
