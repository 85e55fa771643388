// Edges of a body through the reader API: sides gathered by edge code over
// the faces, chained into polylines in the documented order, bounded by the
// face's vertices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <random>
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

// The edges of faces as the chaining rule reads, step by step and without
// any index: sides gathered by code in the face that met the code first,
// then chained by scanning the remaining sides in list order, first by
// vertex index, then by equal coordinates. The faces' strips are whole
// (every side inside its strip) and their types the stored ones.
std::vector<Edge> ChainedByScanning(const std::vector<Face>& faces) {
    struct Group {
        int face1, face2;
        std::vector<std::deque<int>> chains;
    };
    std::vector<Group> groups;
    std::map<std::int32_t, int> byCode;
    for (int f = 0; f < static_cast<int>(faces.size()); ++f) {
        const Face& face = faces[static_cast<std::size_t>(f)];
        std::map<std::int32_t, int> own;
        std::map<int, std::vector<std::pair<int, int>>> sides;
        int run = 0, base = 0;
        for (std::size_t s = 0; s < face.lengths.size(); ++s) {
            const int n = face.counts[s];
            const bool polygon = face.codes[static_cast<std::size_t>(run)] == kPoly;
            for (int j = 1; j < n; ++j) {
                const std::int32_t c = face.codes[static_cast<std::size_t>(run + j)];
                if (c == 0) continue;
                int g;
                if (own.count(c)) {
                    g = own[c];
                } else if (byCode.count(c)) {
                    groups[static_cast<std::size_t>(byCode[c])].face2 = f;
                    continue;
                } else {
                    g = static_cast<int>(groups.size());
                    groups.push_back({f, -1, {{}}});
                    byCode[c] = own[c] = g;
                }
                int a, b;
                if (polygon) {
                    b = j - 1;
                    a = b == 0 ? n - 2 : b - 1;
                } else {
                    a = (j - 1) / 2;
                    b = j / 2 + 1;
                }
                sides[g].emplace_back(a + base, b + base);
            }
            run += n;
            base += face.lengths[s];
        }
        const auto samePoint = [&face](int p, int q) {
            for (int i = 0; i < 3; ++i)
                if (!(face.vertices[static_cast<std::size_t>(3 * p + i)] == face.vertices[static_cast<std::size_t>(3 * q + i)]))
                    return false;
            return true;
        };
        for (auto& [g, list] : sides) {
            // Takes the first side that continues at cur; answers its other
            // vertex, or -1.
            const auto next = [&list, &samePoint](int cur) {
                for (bool byPoint : {false, true})
                    for (auto it = list.begin(); it != list.end(); ++it) {
                        const auto [a, b] = *it;
                        const bool first = byPoint ? samePoint(a, cur) : a == cur;
                        const bool second = byPoint ? samePoint(b, cur) : b == cur;
                        if (!first && !second) continue;
                        list.erase(it);
                        return first ? b : a;
                    }
                return -1;
            };
            std::vector<std::deque<int>>& chains = groups[static_cast<std::size_t>(g)].chains;
            while (!list.empty()) {
                const auto [a, b] = list.front();
                list.erase(list.begin());
                if (!chains.back().empty()) chains.emplace_back();
                std::deque<int>& chain = chains.back();
                chain = {a * 3, b * 3};
                for (int cur = next(b); cur >= 0; cur = next(cur)) chain.push_back(cur * 3);
                for (int cur = next(a); cur >= 0; cur = next(cur)) chain.push_front(cur * 3);
            }
        }
    }
    std::vector<Edge> edges;
    for (const Group& g : groups)
        for (const std::deque<int>& chain : g.chains) edges.push_back({{chain.begin(), chain.end()}, g.face1, g.face2});
    return edges;
}

// Random faces on a coarse grid of points, so that sides meet by index and
// by coordinates alike (with minus zeros, and now and then a NaN), with a
// few codes shared within and across faces: the indexed chaining gives what
// scanning gives.
TEST(Edges, IndexedChainingGivesWhatScanningGives) {
    std::mt19937 gen(1804);
    const auto pick = [&gen](int n) { return static_cast<int>(gen() % static_cast<unsigned>(n)); };
    for (int round = 0; round < 300; ++round) {
        std::vector<Face> faces(static_cast<std::size_t>(1 + pick(3)));
        for (Face& face : faces) {
            for (int s = 1 + pick(3); s > 0; --s) {
                const int length = 3 + pick(6);
                const bool polygon = pick(4) == 0;
                face.lengths.push_back(length);
                face.counts.push_back(polygon ? length + 1 : 2 * length - 2);
                face.codes.push_back(polygon ? kPoly : kTri);
                for (int j = 1; j < face.counts.back(); ++j) face.codes.push_back(std::max(0, pick(8) - 3));
                for (int k = 0; k < 3 * length; ++k) {
                    float x = static_cast<float>(pick(3));
                    if (x == 0.0f && pick(2)) x = -0.0f;
                    if (pick(50) == 0) x = std::numeric_limits<float>::quiet_NaN();
                    face.vertices.push_back(x);
                }
            }
        }
        const std::vector<Edge> expected = ChainedByScanning(faces);
        ASSERT_EQ(EdgesOf(faces), expected) << "round " << round;
    }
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
    // Built once: the same objects on every call.
    EXPECT_EQ(body->GetEdge(0), body->GetEdge(0));

    // Each edge lies in the planes of both its faces: every face of the box
    // is square to an axis, on which all its vertices share one value.
    auto planeOf = [](QMXIDLFaceTessellation* face) {
        const float* v = face->GetVertices();
        for (int axis = 0; axis < 3; ++axis) {
            bool flat = true;
            for (int k = 1; k < face->GetVertexCount(); ++k) flat = flat && v[3 * k + axis] == v[axis];
            if (flat) return std::make_pair(axis, v[axis]);
        }
        return std::make_pair(-1, 0.0f);
    };
    for (int i = 0; i < 12; ++i) {
        QMXIDLEdgeTessellation* e = body->GetEdge(i);
        for (QMXIDLFaceTessellation* face : {e->GetFace1(), e->GetFace2()}) {
            const auto [axis, value] = planeOf(face);
            ASSERT_GE(axis, 0);
            for (int k = 0; k <= n; ++k) EXPECT_EQ(e->GetPoints()[3 * k + axis], value) << "edge " << i << " point " << k;
        }
    }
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
