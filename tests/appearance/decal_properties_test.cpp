// Decals read from records built after the layout.
#include <gtest/gtest.h>

#include "appearance/decal_properties.h"
#include "appearance_records_compare.h"
#include "fixtures/appearance_records.h"
#include "record_reading.h"

namespace qmdl {
namespace {

using fixtures::ArchiveWriter;
using fixtures::DecalRecord;

TEST(DecalRecord, EveryFieldOnBothSidesOfEachGate) {
    const DecalRecord r;
    // The list also has gates of the embedded parts, such as 371 and 2360 of the material and 3870
    // of the texture, because a decal's bytes change whenever one of its parts does.
    for (int v : test::aroundGates({371, 452, 2360, 2389, 2566, 3508, 3870, 4178, 4258, 4288, 4453, 4474, 4504,
                                    4511, 4525, 4540, 4828, 5142, 5154, 5219, 7103})) {
        SCOPED_TRACE(test::versionName(v));
        ArchiveWriter w;
        fixtures::writeDecal(w, r, v);
        uoDecalProperties d;
        // Zero bytes left shows that the reader took as many as the writer wrote. A field skipped
        // at the end of the record would leave some over even if each value compared well.
        EXPECT_EQ(test::readAt(w.bytes(), v, [&](CArchive& ar) { d.restore(ar); }), 0u);
        test::expectDecal(d, r, v);
    }
}

TEST(DecalRecord, EmptyListsReadNothing) {
    DecalRecord r;
    // Both counts are still written, as zero, so the reader must take them and then go straight on
    // to the next field.
    r.colorMask.clear();
    r.faces.clear();
    ArchiveWriter w;
    fixtures::writeDecal(w, r, 8000);
    uoDecalProperties d;
    EXPECT_EQ(test::readAt(w.bytes(), 8000, [&](CArchive& ar) { d.restore(ar); }), 0u);
    test::expectDecal(d, r, 8000);
}

TEST(DecalProperties, Defaults) {
    const uoDecalProperties d;
    EXPECT_EQ(d.getTextureMappingMode(), 2);
    EXPECT_EQ(d.getUDir()[0], 1.0f);
    EXPECT_EQ(d.getVDir()[1], 1.0f);
    EXPECT_EQ(d.getCenter()[2], 0.0f);
    EXPECT_EQ(d.getFaceWidth(), 1.0f);
    EXPECT_EQ(d.getMaskFilename(), "");
    EXPECT_EQ(d.getMaskType(), 0);
    EXPECT_EQ(d.getMaskInvert(), 0);
    EXPECT_TRUE(d.getColorMask().empty());
    EXPECT_TRUE(d.getTextureProperties() == uoMaterialTextureProperties());
    EXPECT_TRUE(d.getMaterialProperties() == uoMaterialProperties());
    EXPECT_EQ(d.getUseUnderlyingAppearance(), 1);
    EXPECT_TRUE(d.getDecalFaces().empty());
    EXPECT_EQ(d.getOrigDecalId(), 0);
    EXPECT_EQ(d.getMirrorOffsetX(), 0.0f);
    EXPECT_EQ(d.getMirrorOffsetY(), 0.0f);
}

TEST(DecalProperties, AddedFacesKeepTheirOrder) {
    uoDecalProperties d;
    // All eight arguments differ, so two swapped ones would show below. The floats compare exactly
    // because both sides use the same literals.
    d.addFace(7, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 9);
    d.addFace(8, 1, 2, 3, 4, 5, 6, -1);
    ASSERT_EQ(d.getDecalFaces().size(), 2u);
    const auto& f = d.getDecalFaces()[0];
    EXPECT_EQ(f.faceId, 7u);
    const float params[] = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(f.params[i], params[i]) << i;
    EXPECT_EQ(f.intParam, 9);
    EXPECT_EQ(d.getDecalFaces()[1].faceId, 8u);
}

TEST(DecalProperties, SaveWritesNothing) {
    const uoDecalProperties d;
    CMemFile file;
    {
        // The inner block ends the archive's life before the size is checked: an archive buffers
        // what it writes, and the file has all of it only after Close.
        CArchive ar(&file, CArchive::store);
        d.save(ar);
        ar.Close();
    }
    EXPECT_EQ(file.Size(), 0u);
}

}  // namespace
}  // namespace qmdl
