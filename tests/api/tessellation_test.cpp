// Part, body and face tessellation through the reader API over restored
// part tessellations: what the builder wrote comes back, children are built
// once and indexed safely, scaling happens once per record, and visual
// properties are wrapped by the first successful lookup.
#include <gtest/gtest.h>

#include <numeric>

#include "api/body_tessellation.h"
#include "api/face_tessellation.h"
#include "api/part_tessellation.h"
#include "api/visual_properties.h"
#include "restored_part.h"

namespace qmdl {
namespace {

using fixtures::PartFields;
using test::BodyElement;
using test::Copy;
using test::FaceElement;
using test::FaceRecord;
using test::RestoredPart;

// Floats that identify face f's vertex k, coordinate i.
float Coordinate(int f, int k, int i) { return static_cast<float>(f * 100 + k) + 0.25f * static_cast<float>(i); }

// What one face is expected to give back. Vertices and normals hold three floats per vertex, and
// their length follows from the sum of the strip lengths.
struct FaceShape {
    std::vector<std::int32_t> lengths;
    std::vector<float> vertices;
    std::vector<float> normals;
};

// Builds a face whose arrays exactly fit its strips: lengths 4, 3, 5 make 12 vertices and so 36
// floats in each array. An empty list makes a face with no vertices.
FaceShape Shape(int f, std::vector<std::int32_t> lengths) {
    FaceShape s{std::move(lengths), {}, {}};
    // Sums s.lengths and not the parameter, which has been moved from.
    const int n = std::accumulate(s.lengths.begin(), s.lengths.end(), 0);
    for (int k = 0; k < n; ++k)
        for (int i = 0; i < 3; ++i) {
            // Face 1, vertex 2, coordinate 1 is 102.25. The values differ between faces as long as
            // a face has at most 100 vertices, and quarters are exact in a float, so the tests can
            // compare with ==.
            s.vertices.push_back(Coordinate(f, k, i));
            // Not unit vectors: the normals have to come back as stored, and their sign and size
            // tell them apart from the vertices if the two arrays were mixed up.
            s.normals.push_back(-Coordinate(f, k, i) / 1000.0f);
        }
    return s;
}

TEST(Tessellation, ReadsBackWhatTheBuilderWrote) {
    // Two bodies of faces with several strips; a face with no strips.
    const std::vector<std::vector<std::vector<std::int32_t>>> bodies = {{{4, 3, 5}, {3}, {}}, {{6, 6}}};
    PartFields fields;
    std::vector<std::vector<FaceShape>> shapes;
    // Runs on across the bodies, so the single face of the second body is number 3 with
    // coordinates from 300 up; a face taken from the wrong body shows at once.
    int f = 0;
    for (const auto& body : bodies) {
        shapes.emplace_back();
        std::vector<fixtures::Element<fixtures::FaceFields>> faces;
        for (const auto& lengths : body) {
            shapes.back().push_back(Shape(f++, lengths));
            // The reference holds only until the next push_back into the same vector, so it is
            // used up within this pass of the loop.
            const FaceShape& s = shapes.back().back();
            faces.push_back(FaceElement(FaceRecord(s.lengths, s.vertices, s.normals)));
        }
        fields.bodies.push_back(BodyElement(std::move(faces)));
    }
    RestoredPart restored(fields);

    QMXIDLPartTessellation* tess = restored.part->GetTessellation();
    ASSERT_NE(tess, nullptr);
    EXPECT_EQ(tess->GetPart(), restored.part.get());
    EXPECT_EQ(restored.part->GetTessellation(), tess);
    ASSERT_EQ(tess->GetBodyCount(), 2);
    for (int b = 0; b < 2; ++b) {
        QMXIDLBodyTessellation* body = tess->GetBody(b);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->GetPartTessellation(), tess);
        ASSERT_EQ(body->GetFaceCount(), static_cast<int>(shapes[b].size()));
        for (int i = 0; i < body->GetFaceCount(); ++i) {
            SCOPED_TRACE(testing::Message() << "body " << b << " face " << i);
            const FaceShape& s = shapes[b][i];
            QMXIDLFaceTessellation* face = body->GetFace(i);
            ASSERT_NE(face, nullptr);
            EXPECT_EQ(face->GetBody(), body);
            const int n = static_cast<int>(s.vertices.size() / 3);
            EXPECT_EQ(face->GetVertexCount(), n);
            EXPECT_EQ(face->GetStripCount(), static_cast<int>(s.lengths.size()));
            EXPECT_EQ(Copy(face->GetStripLengths(), s.lengths.size()), s.lengths);
            std::vector<int> offsets(static_cast<std::size_t>(n));
            // An offset is an index into the float array, not a vertex number: vertex k begins at
            // float 3 * k.
            for (int k = 0; k < n; ++k) offsets[static_cast<std::size_t>(k)] = 3 * k;
            EXPECT_EQ(Copy(face->GetVertexOffsets(), offsets.size()), offsets);
            EXPECT_EQ(Copy(face->GetVertices(), s.vertices.size()), s.vertices);
            EXPECT_EQ(Copy(face->GetNormals(), s.normals.size()), s.normals);
            // Read in place: the arrays are the record's.
            EXPECT_EQ(face->GetVertices(), face->GetVertices());
        }
    }
    // The strips 4, 3, 5: 12 vertices, offsets 0 ... 33.
    QMXIDLFaceTessellation* first = tess->GetBody(0)->GetFace(0);
    EXPECT_EQ(first->GetVertexCount(), 12);
    EXPECT_EQ(first->GetVertexOffsets()[11], 33);
    // No strips: no vertices, no offsets.
    EXPECT_EQ(tess->GetBody(0)->GetFace(2)->GetVertexCount(), 0);
    EXPECT_EQ(tess->GetBody(0)->GetFace(2)->GetStripCount(), 0);
}

TEST(Tessellation, IndicesOutOfRangeAndNullElements) {
    const FaceShape s = Shape(0, {3});
    PartFields fields;
    fixtures::Element<fixtures::FaceFields> null;
    null.form = fixtures::Element<fixtures::FaceFields>::Form::null;
    auto face = [&] { return FaceElement(FaceRecord(s.lengths, s.vertices, s.normals)); };
    // The null stands between two real faces, so the second real face must move up to index 1 for
    // the count of 2 to be right.
    fields.bodies.push_back(BodyElement({face(), null, face()}));
    fixtures::Element<fixtures::BodyFields> nullBody;
    nullBody.form = fixtures::Element<fixtures::BodyFields>::Form::null;
    fields.bodies.push_back(nullBody);
    // An empty body is kept where a null one is dropped. It is stored third but answers as body 1,
    // with no faces.
    fields.bodies.push_back(BodyElement({}));
    RestoredPart restored(fields);

    QMXIDLPartTessellation* tess = restored.part->GetTessellation();
    // A null body is skipped as a null face is.
    EXPECT_EQ(tess->GetBodyCount(), 2);
    QMXIDLBodyTessellation* body = tess->GetBody(0);
    EXPECT_EQ(body->GetFaceCount(), 2);
    EXPECT_EQ(tess->GetBody(1)->GetFaceCount(), 0);
    // 2 is the first index past the end for both bodies and faces. The large values would wrap if
    // an index were multiplied in 32 bits before the range check: (1 << 30) * 4 comes to 0.
    for (int index : {-1, 2, 1 << 30, -(1 << 30)}) {
        EXPECT_EQ(tess->GetBody(index), nullptr) << index;
        EXPECT_EQ(body->GetFace(index), nullptr) << index;
        EXPECT_EQ(body->GetEdge(index), nullptr) << index;
    }
    // The edge count has its own limit, so its first index past the end is tried as well.
    EXPECT_EQ(body->GetEdge(body->GetEdgeCount()), nullptr);
    // The same objects every time.
    EXPECT_EQ(tess->GetBody(0), body);
    EXPECT_EQ(body->GetFace(1), body->GetFace(1));
}

TEST(Tessellation, PartWithoutTessellation) {
    // Neither a document nor part data: each getter has to answer without reaching through either
    // pointer.
    QMXDLPart part(nullptr, nullptr, EString("empty"));
    EXPECT_EQ(part.GetTessellation(), nullptr);
    EXPECT_EQ(part.GetTessellation(), nullptr);
    EXPECT_EQ(part.GetVisualProperties(-1), nullptr);
    // Without data the key reads as -1; with data it is the stored displayStateKey, as FlagsAndKey
    // checks.
    EXPECT_EQ(part.GetTessDataValue(), -1);
    EXPECT_STREQ(static_cast<const char*>(part.GetName()), "empty");
}

TEST(Tessellation, FlagsAndKey) {
    PartFields fields;
    auto body = BodyElement({FaceElement(FaceRecord({}, {}, {}))});
    body.fields.bodyFlag = 0;
    body.fields.faces[0].fields.record.faceFlag = 0;
    auto flagged = BodyElement({FaceElement(FaceRecord({}, {}, {}))});
    // 5 here and -1 for the face show that any non-zero value counts as set, not just 1.
    flagged.fields.bodyFlag = 5;
    flagged.fields.faces[0].fields.record.faceFlag = -1;
    fields.bodies = {body, flagged};
    fields.displayStates = {{-1, 1}, {4, 2}};
    // Key 4 has properties id 2, so the 4 read back below is the key itself and not the id it
    // leads to.
    fields.displayStateKey = 4;
    RestoredPart restored(fields);
    QMXIDLPartTessellation* tess = restored.part->GetTessellation();
    EXPECT_FALSE(tess->GetBody(0)->HasBodyFlag());
    EXPECT_FALSE(tess->GetBody(0)->GetFace(0)->HasFaceFlag());
    EXPECT_TRUE(tess->GetBody(1)->HasBodyFlag());
    EXPECT_TRUE(tess->GetBody(1)->GetFace(0)->HasFaceFlag());
    EXPECT_EQ(restored.part->GetTessDataValue(), 4);
}

TEST(Tessellation, ScalingHappensOncePerRecord) {
    const std::vector<float> vertices = {0.001f, 0.0f, 0.5f, 1.0f, -2.0f, 0.25f, 3.0f, 4.0f, 5.0f};
    const std::vector<float> normals = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    PartFields fields;
    fields.bodies.push_back(BodyElement({FaceElement(FaceRecord({3}, vertices, normals))}));
    RestoredPart restored(fields);
    QMXIDLFaceTessellation* face = restored.part->GetTessellation()->GetBody(0)->GetFace(0);
    std::vector<float> mm;
    // The expected values come from the same float multiplication as the scaling, which lets whole
    // arrays be compared exactly. The two spot checks against 1 and 500 use EXPECT_FLOAT_EQ
    // because 0.001f is not exactly a thousandth.
    for (float v : vertices) mm.push_back(v * 1000.0f);

    face->ScaleToMillimetres();
    // The second call must change nothing; a repeat would turn 0.5 into 500000.
    face->ScaleToMillimetres();
    EXPECT_EQ(Copy(face->GetVertices(), 9), mm);
    EXPECT_FLOAT_EQ(face->GetVertices()[0], 1.0f);
    EXPECT_FLOAT_EQ(face->GetVertices()[2], 500.0f);
    // Normals are directions and keep their length when the vertices change unit.
    EXPECT_EQ(Copy(face->GetNormals(), 9), normals);

    // Another part object over the same data (a second component showing
    // the part): its face starts unscaled but the record stays millimetres.
    auto other = restored.another();
    QMXIDLFaceTessellation* again = other->GetTessellation()->GetBody(0)->GetFace(0);
    ASSERT_NE(again, face);
    // Two face objects over one array: what the first scaled is already seen through the second.
    EXPECT_EQ(again->GetVertices(), face->GetVertices());
    // This face has never been scaled itself, so a flag in the face alone would multiply the
    // record again. Both parts share one document object, and that is where the scaled records are
    // remembered.
    again->ScaleToMillimetres();
    EXPECT_EQ(Copy(again->GetVertices(), 9), mm);
}

TEST(Tessellation, ScalingTouchesOnlyTheVerticesOfTheStrips) {
    // Four vertices stored, three used by the strips.
    const std::vector<float> vertices = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    PartFields fields;
    fields.bodies.push_back(BodyElement({FaceElement(FaceRecord({3}, vertices, vertices)),
                                         FaceElement(FaceRecord({}, {}, {}))}));
    RestoredPart restored(fields);
    QMXIDLBodyTessellation* body = restored.part->GetTessellation()->GetBody(0);
    // The count is the sum of the strips, 3, and not the 4 vertices stored; scaling therefore
    // stops after 9 floats and leaves 10, 11, 12 as they are.
    EXPECT_EQ(body->GetFace(0)->GetVertexCount(), 3);
    body->GetFace(0)->ScaleToMillimetres();
    EXPECT_EQ(Copy(body->GetFace(0)->GetVertices(), 12),
              (std::vector<float>{1000, 2000, 3000, 4000, 5000, 6000, 7000, 8000, 9000, 10, 11, 12}));
    // A face without vertices scales nothing.
    body->GetFace(1)->ScaleToMillimetres();
    // The record was written without a vertex array, so there is no pointer to hand out.
    EXPECT_EQ(body->GetFace(1)->GetVertices(), nullptr);
}

TEST(Tessellation, VisualPropertiesWrappedByTheFirstSuccessfulLookup) {
    const FaceShape s = Shape(0, {3});
    PartFields fields;
    // Pairs are key, then properties id: key 2 leads to id 3 and key 5 to id 4. RestoredPart gives
    // id n the colour 0x10101 * n, so the red value read below is the id that was chosen.
    auto body = BodyElement({FaceElement(FaceRecord(s.lengths, s.vertices, s.normals), {{2, 3}, {5, 4}})});
    body.fields.propInfos = {{0, {fixtures::Element<fixtures::PropInfoFields>::Form::object, {1}, 0}},
                             {1, {fixtures::Element<fixtures::PropInfoFields>::Form::object, {2}, 0}}};
    fields.bodies = {body};
    fields.displayStates = {{7, 5}, {8, 6}};
    RestoredPart restored(fields);
    QMXIDLBodyTessellation* b = restored.part->GetTessellation()->GetBody(0);
    QMXIDLFaceTessellation* face = b->GetFace(0);

    // No properties under the key: nothing is made, and a later key that
    // exists makes the object then; afterwards every key answers it.
    EXPECT_EQ(face->GetVisualProperties(9), nullptr);
    QMXIDLVisualProperties* faceProps = face->GetVisualProperties(5);
    ASSERT_NE(faceProps, nullptr);
    EXPECT_EQ(faceProps->GetColor().red, 4);
    // Key 2 has properties of its own, id 3, but the object made for key 5 is already held and is
    // returned instead.
    EXPECT_EQ(face->GetVisualProperties(2), faceProps);
    // The same key 9 that gave null before anything was held now gets the held object, so the
    // answer depends on the order of calls.
    EXPECT_EQ(face->GetVisualProperties(9), faceProps);

    QMXIDLVisualProperties* bodyProps = b->GetVisualProperties(0);
    ASSERT_NE(bodyProps, nullptr);
    EXPECT_EQ(bodyProps->GetColor().red, 1);
    EXPECT_EQ(b->GetVisualProperties(1), bodyProps);
    // The key of the first call decides: a body first asked for key 1.
    RestoredPart other(fields);
    // Needs a freshly restored part, because the body above already holds the object made for key
    // 0.
    QMXIDLVisualProperties* second = other.part->GetTessellation()->GetBody(0)->GetVisualProperties(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetColor().red, 2);

    // The part follows the same rule as its faces and bodies: key 3 is not among 7 and 8, so
    // nothing is held yet and key 8 can still decide.
    EXPECT_EQ(restored.part->GetVisualProperties(3), nullptr);
    QMXIDLVisualProperties* model = restored.part->GetVisualProperties(8);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetColor().red, 6);
    EXPECT_EQ(restored.part->GetVisualProperties(7), model);
}

TEST(Tessellation, PropertiesKeptOnlyForAnAddInAreNotHandedOut) {
    // The three records differ from one another only in the two flags. Properties are withheld
    // only when validOnlyForAddin is set and useInLWRendering is not; both and neither each change
    // one of the two.
    fixtures::VisualRecord addin = test::RenderedVisual(0x11);
    addin.validOnlyForAddin = 1;
    addin.useInLWRendering = 0;
    fixtures::VisualRecord both = addin;
    both.useInLWRendering = 1;
    fixtures::VisualRecord neither = addin;
    neither.validOnlyForAddin = 0;
    const FaceShape s = Shape(0, {3});
    PartFields fields;
    fields.bodies = {BodyElement({FaceElement(FaceRecord(s.lengths, s.vertices, s.normals), {{1, 1}, {2, 2}}),
                                  FaceElement(FaceRecord(s.lengths, s.vertices, s.normals), {{-1, 3}}),
                                  FaceElement(FaceRecord(s.lengths, s.vertices, s.normals), {{-1, 4}})})};
    // Replaces the default properties of ids 1 to 4, so red 0x22 below can come only from the
    // record given here; the default for id 2 would be 0x02.
    RestoredPart restored(fields, {{1, addin}, {2, test::RenderedVisual(0x22)}, {3, both}, {4, neither}});
    QMXIDLBodyTessellation* body = restored.part->GetTessellation()->GetBody(0);
    QMXIDLFaceTessellation* face = body->GetFace(0);
    EXPECT_EQ(face->GetVisualProperties(1), nullptr);
    // Asked twice, since a refused lookup must not store the object and hand it out on the next
    // call.
    EXPECT_EQ(face->GetVisualProperties(1), nullptr);
    // Nothing was held, so another key still wraps its properties.
    QMXIDLVisualProperties* second = face->GetVisualProperties(2);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetColor().red, 0x22);
    // Key 1 leads to the withheld properties, yet it now answers with the object held for key 2:
    // the held object is returned before the key is considered.
    EXPECT_EQ(face->GetVisualProperties(1), second);
    // Used for rendering, or not only for an add-in: handed out.
    EXPECT_NE(body->GetFace(1)->GetVisualProperties(-1), nullptr);
    EXPECT_NE(body->GetFace(2)->GetVisualProperties(-1), nullptr);
}

}  // namespace
}  // namespace qmdl
