// Edges of a body through the reader API: sides gathered by edge code over
// the faces, chained into polylines in the documented order, bounded by the
// face's vertices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "api/body_tessellation.h"
#include "api/edge_tessellation.h"
#include "api/face_tessellation.h"
#include "api/part_tessellation.h"
#include "fixtures/box_tessellation.h"
#include "restored_part.h"

namespace qmdl {
namespace {

using fixtures::PartFields;
using test::BodyElement;
using test::Copy;
using test::FaceElement;
using test::FaceRecord;
using test::RestoredPart;

constexpr std::int32_t kTri = 2024;   // stored triangle-strip type
constexpr std::int32_t kPoly = 2016;  // stored polygon type

// n vertices, vertex k at (k, 10 k, 100 k) unless given.
std::vector<float> Line(int n) {
    std::vector<float> v;
    for (int k = 0; k < n; ++k) v.insert(v.end(), {float(k), float(10 * k), float(100 * k)});
    return v;
}

struct Face {
    std::vector<std::int32_t> lengths;
    std::vector<float> vertices;
    std::vector<std::int32_t> codes;
    std::vector<std::int32_t> counts;
};

struct Edge {
    std::vector<int> indices;
    int face1;
    int face2;  // -1 for none
    bool operator==(const Edge&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Edge& e) {
    os << "{faces " << e.face1 << "," << e.face2 << ":";
    for (int i : e.indices) os << " " << i;
    return os << "}";
}

// The edges of a one-body part of the faces, with faces as indices.
std::vector<Edge> EdgesOf(const std::vector<Face>& faces) {
    std::vector<fixtures::Element<fixtures::FaceFields>> elements;
    for (const Face& f : faces) elements.push_back(FaceElement(FaceRecord(f.lengths, f.vertices, f.vertices, f.codes, f.counts)));
    PartFields fields;
    fields.bodies = {BodyElement(std::move(elements))};
    RestoredPart restored(fields);
    QMXIDLBodyTessellation* body = restored.part->GetTessellation()->GetBody(0);
    auto indexOf = [body](QMXIDLFaceTessellation* face) {
        for (int i = 0; i < body->GetFaceCount(); ++i)
            if (body->GetFace(i) == face) return i;
        return -1;
    };
    std::vector<Edge> edges;
    for (int i = 0; i < body->GetEdgeCount(); ++i) {
        QMXIDLEdgeTessellation* e = body->GetEdge(i);
        EXPECT_EQ(e->GetBody(), body);
        EXPECT_NE(e->GetFace1(), nullptr);
        edges.push_back({Copy(e->GetIndices(), static_cast<std::size_t>(e->GetIndexCount())), indexOf(e->GetFace1()),
                         indexOf(e->GetFace2())});
    }
    return edges;
}

struct Case {
    const char* name;
    std::vector<Face> faces;
    std::vector<Edge> edges;
};

TEST(Edges, ChainsInTheDocumentedOrder) {
    std::vector<float> twins = Line(4);
    // Vertex 3 lies where vertex 1 does.
    std::copy(twins.begin() + 3, twins.begin() + 6, twins.begin() + 9);
    // The same, with a NaN in both.
    std::vector<float> nan = twins;
    nan[3] = nan[9] = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> zeros = Line(4);
    zeros[9] = -0.0f, zeros[10] = 0.0f, zeros[11] = 0.0f;  // vertex 3 at -0: equal to vertex 0

    const Case cases[] = {
        {"two sides of a strip that do not touch",
         {{{4}, Line(4), {kTri, 7, 0, 0, 0, 7}, {6}}},
         {{{0, 3}, 0, -1}, {{6, 9}, 0, -1}}},
        {"a closed polygon: starts with its closing side, then extends at its end",
         {{{3}, Line(3), {kPoly, 5, 5, 5}, {4}}},
         {{{6, 0, 3, 6}, 0, -1}}},
        {"a chain extended at its end",
         // Polygon sides (0,1), (1,2), (2,3); the closing side is inner.
         {{{4}, Line(4), {kPoly, 0, 3, 3, 3}, {5}}},
         {{{0, 3, 6, 9}, 0, -1}}},
        {"a chain extended at its front",
         // Triangle-strip sides (1,2) and (1,3): from (1,2) the end 2 meets
         // nothing, the front 1 meets (1,3).
         {{{4}, Line(4), {kTri, 0, 0, 3, 3, 0}, {6}}},
         {{{9, 3, 6}, 0, -1}}},
        {"a loop closes on its first vertex",
         // Triangle-strip sides (0,1), (0,2), (1,2): from (0,1) the end 1
         // meets (1,2), then 2 meets (0,2).
         {{{3}, Line(3), {kTri, 4, 4, 4}, {4}}},
         {{{0, 3, 6, 0}, 0, -1}}},
        {"the first remaining side in list order wins at a branch",
         // Sides (0,1), (1,2), (1,3): the end 1 takes (1,2), listed first;
         // (1,3) starts a chain of its own.
         {{{4}, Line(4), {kTri, 4, 0, 4, 4, 0}, {6}}},
         {{{0, 3, 6}, 0, -1}, {{3, 9}, 0, -1}}},
        {"equal coordinates chain sides of different vertices",
         // Sides (0,1) and (2,3): vertex 3 lies on vertex 1.
         {{{4}, twins, {kTri, 7, 0, 0, 0, 7}, {6}}},
         {{{0, 3, 6}, 0, -1}}},
        {"a NaN coordinate never matches",
         {{{4}, nan, {kTri, 7, 0, 0, 0, 7}, {6}}},
         {{{0, 3}, 0, -1}, {{6, 9}, 0, -1}}},
        {"minus zero equals zero",
         // Vertex 3 at (-0, 0, 0) is vertex 0's point: (2,3) joins (0,1) at
         // its front.
         {{{4}, zeros, {kTri, 7, 0, 0, 0, 7}, {6}}},
         {{{6, 0, 3}, 0, -1}}},
        {"the polyline comes from the face that met the code first",
         {{{3}, Line(3), {kTri, 9, 0, 0}, {4}},
          {{3}, Line(3), {kTri, 0, 9, 9}, {4}},
          {{3}, Line(3), {kTri, 9, 0, 0}, {4}}},
         {{{0, 3}, 0, 2}}},
        {"codes in the order first met, across strips and faces",
         {{{3, 3}, Line(6), {kTri, 2, 0, 1, kTri, 1, 0, 0}, {4, 4}}, {{3}, Line(3), {kTri, 3, 2, 0}, {4}}},
         {{{0, 3}, 0, 1}, {{3, 6}, 0, -1}, {{9, 12}, 0, -1}, {{0, 3}, 1, -1}}},
        {"strips of an unknown type contribute nothing",
         {{{3, 3}, Line(6), {2020, 4, 4, 4, kTri, 0, 0, 4}, {4, 4}}},
         {}},
        {"no code arrays, no edges", {{{3}, Line(3), {}, {}}}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(EdgesOf(c.faces), c.edges) << c.name;
}

TEST(Edges, BadSidesAreSkipped) {
    const Case cases[] = {
        {"sides beyond the face's vertices",
         // Strip of 3 vertices whose run claims 7 sides: (2,3) ... lie outside.
         {{{3}, Line(3), {kTri, 1, 0, 1, 1, 1, 1, 1}, {8}}},
         {{{0, 3, 6}, 0, -1}}},
        {"a polygon whose closing side lies outside",
         {{{2}, Line(2), {kPoly, 3, 3, 3, 3}, {5}}},
         {{{0, 3}, 0, -1}}},
        {"a run longer than the code array",
         // Sides (0,1) and (0,2) only.
         {{{3}, Line(3), {kTri, 6, 6}, {40}}},
         {{{6, 0, 3}, 0, -1}}},
        {"more code counts than strips",
         {{{3}, Line(3), {kTri, 6, 0, 0, kTri, 8, 8, 8}, {4, 4}}},
         {{{0, 3}, 0, -1}}},
        {"fewer code counts than strips",
         {{{3, 3}, Line(6), {kTri, 6, 0, 0, kTri, 8, 8, 8}, {4}}},
         {{{0, 3}, 0, -1}}},
    };
    for (const Case& c : cases) EXPECT_EQ(EdgesOf(c.faces), c.edges) << c.name;
}

TEST(Edges, ClosedBoxChainsIntoTwelveEdgesBetweenTwoFaces) {
    constexpr int n = 4;
    constexpr float size = 2.0f;
    PartFields fields;
    fields.bodies = {fixtures::Element<fixtures::BodyFields>{{}, fixtures::BoxBody(n, size), 0}};
    RestoredPart restored(fields);
    QMXIDLBodyTessellation* body = restored.part->GetTessellation()->GetBody(0);
    ASSERT_EQ(body->GetFaceCount(), 6);
    ASSERT_EQ(body->GetEdgeCount(), 12);
    std::set<std::pair<QMXIDLFaceTessellation*, QMXIDLFaceTessellation*>> facePairs;
    std::set<std::int32_t> codes;
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        QMXIDLEdgeTessellation* e = body->GetEdge(i);
        ASSERT_NE(e->GetFace2(), nullptr);
        EXPECT_NE(e->GetFace1(), e->GetFace2());
        facePairs.insert(std::minmax(e->GetFace1(), e->GetFace2()));
        ASSERT_EQ(e->GetIndexCount(), n + 1);
        const float* p = e->GetPoints();
        ASSERT_NE(p, nullptr);
        // A straight run along one axis from one corner to the other, each
        // point a step further.
        const fixtures::Point3f first{p[0], p[1], p[2]};
        const fixtures::Point3f last{p[3 * n], p[3 * n + 1], p[3 * n + 2]};
        const std::int32_t code = fixtures::BoxEdgeCode(first, last, size);
        ASSERT_NE(code, 0);
        codes.insert(code);
        const int axis = (code - 1) / 4;
        for (int k = 1; k <= n; ++k) {
            const float step = std::fabs(p[3 * k + axis] - p[3 * (k - 1) + axis]);
            EXPECT_FLOAT_EQ(step, size / n);
            EXPECT_EQ(fixtures::BoxEdgeCode({p[3 * k - 3], p[3 * k - 2], p[3 * k - 1]}, {p[3 * k], p[3 * k + 1], p[3 * k + 2]}, size), code);
        }
        // Each index is a vertex of the first face whose point it gives.
        const float* v = e->GetFace1()->GetVertices();
        for (int k = 0; k <= n; ++k) {
            const int index = e->GetIndices()[k];
            ASSERT_LT(index / 3, e->GetFace1()->GetVertexCount());
            EXPECT_EQ(std::vector<float>(v + index, v + index + 3), std::vector<float>(p + 3 * k, p + 3 * k + 3));
        }
    }
    EXPECT_EQ(codes.size(), 12u);
    EXPECT_EQ(facePairs.size(), 12u);
}

TEST(Edges, PointsAreCopiedOnceFromTheFirstFace) {
    PartFields fields;
    fields.bodies = {BodyElement({FaceElement(FaceRecord({3}, Line(3), Line(3), {kPoly, 5, 5, 5}, {4})),
                                  FaceElement(FaceRecord({3}, Line(3), Line(3), {kPoly, 5, 5, 5}, {4}))})};
    RestoredPart restored(fields);
    QMXIDLBodyTessellation* body = restored.part->GetTessellation()->GetBody(0);
    ASSERT_EQ(body->GetEdgeCount(), 1);
    QMXIDLEdgeTessellation* edge = body->GetEdge(0);
    // Scaled before the first call: millimetres.
    edge->GetFace1()->ScaleToMillimetres();
    const std::vector<float> mm = {2000, 20000, 200000, 0, 0, 0, 1000, 10000, 100000, 2000, 20000, 200000};
    EXPECT_EQ(Copy(edge->GetPoints(), 12), mm);
    // The second face's scaling changes nothing: the points are the first
    // face's, copied once.
    body->GetFace(1)->ScaleToMillimetres();
    EXPECT_EQ(Copy(edge->GetPoints(), 12), mm);
    EXPECT_EQ(edge->GetFace2(), body->GetFace(1));
}

TEST(Edges, ScalingAfterTheFirstCallIsNotSeen) {
    PartFields fields;
    fields.bodies = {BodyElement({FaceElement(FaceRecord({3}, Line(3), Line(3), {kPoly, 5, 5, 5}, {4}))})};
    RestoredPart restored(fields);
    QMXIDLEdgeTessellation* edge = restored.part->GetTessellation()->GetBody(0)->GetEdge(0);
    const std::vector<float> metres = {2, 20, 200, 0, 0, 0, 1, 10, 100, 2, 20, 200};
    EXPECT_EQ(Copy(edge->GetPoints(), 12), metres);
    edge->GetFace1()->ScaleToMillimetres();
    EXPECT_EQ(Copy(edge->GetPoints(), 12), metres);
}

}  // namespace
}  // namespace qmdl
