// Records read in place take no index of the archive's object table; visual
// properties, read through object tags, do. Back-references after a mix of
// both still find their objects.
#include <gtest/gtest.h>

#include <memory>

#include "appearance/appearance_properties.h"
#include "appearance/decal_properties.h"
#include "appearance/material_properties.h"
#include "appearance/material_texture_properties.h"
#include "appearance/visual_properties.h"
#include "fixtures/appearance_records.h"
#include "foundation/dword_array.h"
#include "record_reading.h"

namespace qmdl {
namespace {

using fixtures::ArchiveWriter;

// Writes in-place records mixed with tagged objects, reads them back in the same order and checks
// that later references still land on the right objects. Classes take indexes as well as objects:
// the first visual object gets 2 after its class at 1, the second gets 3 because its class is
// already known, and the array gets 5 after its class at 4. An in-place record that took an index
// while being read would shift these numbers. The second test gives one object two owners.
TEST(ObjectIndexes, InPlaceRecordsTakeNoIndex) {
    constexpr int v = 8000;
    ArchiveWriter w;
    fixtures::VisualRecord first, second;
    // A colour of its own lets the check at the end tell that b was filled from the second record.
    second.faceColor = 0x000102;
    const std::uint32_t firstIndex = fixtures::writeVisualObject(w, first, v);
    fixtures::writeTexture(w, fixtures::TextureRecord(), v);
    fixtures::writeAppearance(w, fixtures::AppearanceRecord(), v);
    const std::uint32_t secondIndex = fixtures::writeVisualObject(w, second, v);
    fixtures::writeMaterial(w, fixtures::MaterialRecord(), v);
    fixtures::writeDecal(w, fixtures::DecalRecord(), v);
    const std::uint32_t arrayIndex = w.object("su_CDWordArray", 1);
    w.count(1).u32(77);
    // Two references after each kind of record.
    w.ref(secondIndex).ref(firstIndex).ref(arrayIndex).ref(secondIndex);
    ASSERT_EQ(firstIndex, 2u);
    ASSERT_EQ(secondIndex, 3u);
    ASSERT_EQ(arrayIndex, 5u);

    std::unique_ptr<moVisualProperties_c> a, b;
    std::unique_ptr<su_CDWordArray> array;
    EXPECT_EQ(test::readAt(w.bytes(), v,
                           [&](CArchive& ar) {
                               moVisualProperties_c* p = nullptr;
                               ar >> p;
                               a.reset(p);
                               // This result is thrown away; the read moves the archive on. It
                               // must consume exactly the record's own bytes, or the object tag
                               // further on is misread.
                               uoMaterialTextureProperties().restore(ar);
                               uoGMAppearanceProperties().restore(ar);
                               ar >> p;
                               b.reset(p);
                               uoMaterialProperties().restore(ar);
                               uoDecalProperties().restore(ar);
                               su_CDWordArray* d = nullptr;
                               ar >> d;
                               array.reset(d);
                               // Take::none reads a reference without claiming the object, which
                               // a, b or array already owns. The calls must follow the order in
                               // which the references were written: second, first, array, second.
                               const CRuntimeClass* any = nullptr;
                               EXPECT_EQ(ar.ReadObject(any, CArchive::Take::none), b.get());
                               EXPECT_EQ(ar.ReadObject(RUNTIME_CLASS(moVisualProperties_c), CArchive::Take::none),
                                         a.get());
                               EXPECT_EQ(ar.ReadObject(RUNTIME_CLASS(su_CDWordArray), CArchive::Take::none),
                                         array.get());
                               EXPECT_EQ(ar.ReadObject(RUNTIME_CLASS(moVisualProperties_c), CArchive::Take::none),
                                         b.get());
                           }),
              0u);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->getColor(), 0x000102u);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(array->GetSize(), 1);
}

TEST(ObjectIndexes, ASecondOwnerOfTheSameVisualPropertiesIsABadIndex) {
    ArchiveWriter w;
    const std::uint32_t index = fixtures::writeVisualObject(w, fixtures::VisualRecord(), 8000);
    w.ref(index);
    try {
        test::readAt(w.bytes(), 8000, [](CArchive& ar) {
            moVisualProperties_c* first = nullptr;
            ar >> first;
            // Ownership is taken before the second read, so the object is freed when that read
            // throws.
            std::unique_ptr<moVisualProperties_c> owned(first);
            moVisualProperties_c* second = nullptr;
            ar >> second;
        });
        ADD_FAILURE() << "read";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
    }
}

}  // namespace
}  // namespace qmdl
