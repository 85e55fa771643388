// The build's sample part opened through the reader: its cube and plate
// chain into the 12 edges of a box, each a straight side between the two
// faces that meet there, and its cylinder into its two circles, each
// between the side and a cap.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "api/body_tessellation.h"
#include "api/component_tree.h"
#include "api/edge_tessellation.h"
#include "api/face_tessellation.h"
#include "api/part.h"
#include "api/part_tessellation.h"
#include "api/reader.h"
#include "fixtures/part_document.h"

namespace qmdl {
namespace {

using Point = std::array<float, 3>;

std::vector<Point> EdgePoints(QMXIDLEdgeTessellation& edge) {
    std::vector<Point> out;
    const float* p = edge.GetPoints();
    for (int i = 0; p && i < edge.GetIndexCount(); ++i) out.push_back({p[3 * i], p[3 * i + 1], p[3 * i + 2]});
    return out;
}

bool FaceHas(QMXIDLFaceTessellation& face, const Point& p) {
    const float* v = face.GetVertices();
    for (int i = 0; i < face.GetVertexCount(); ++i)
        if (v[3 * i] == p[0] && v[3 * i + 1] == p[1] && v[3 * i + 2] == p[2]) return true;
    return false;
}

// A box body from `low`, of the sizes given: each edge a straight side
// between two corners along one axis, lying on both of its faces, and all
// 12 different.
void ExpectBoxEdges(QMXIDLBodyTessellation& body, const Point& low, const Point& size) {
    ASSERT_EQ(body.GetFaceCount(), 6);
    ASSERT_EQ(body.GetEdgeCount(), 12);
    std::set<std::pair<Point, Point>> seen;
    for (int e = 0; e < 12; ++e) {
        SCOPED_TRACE(testing::Message() << "edge " << e);
        QMXIDLEdgeTessellation& edge = *body.GetEdge(e);
        ASSERT_NE(edge.GetFace1(), nullptr);
        ASSERT_NE(edge.GetFace2(), nullptr);
        EXPECT_NE(edge.GetFace1(), edge.GetFace2());
        const std::vector<Point> points = EdgePoints(edge);
        ASSERT_EQ(points.size(), 2u);
        int along = 0;
        for (int k = 0; k < 3; ++k) {
            for (const Point& p : points)
                EXPECT_TRUE(p[k] == low[k] || p[k] == low[k] + size[k]) << "coordinate " << k << " off the box";
            if (points[0][k] != points[1][k]) ++along;
        }
        EXPECT_EQ(along, 1);
        for (const Point& p : points) {
            EXPECT_TRUE(FaceHas(*edge.GetFace1(), p));
            EXPECT_TRUE(FaceHas(*edge.GetFace2(), p));
        }
        seen.insert(std::minmax(points[0], points[1]));
    }
    EXPECT_EQ(seen.size(), 12u);
}

TEST(SamplePart, BodiesChainIntoTheEdgesOfTheirShapes) {
    fixtures::TempDir dir;
    const std::string path = dir.file("sample.kvtprt");
    fixtures::PartDocument(fixtures::SamplePart()).writeCompoundFile(path);
    QMXIDLReader* reader = QMXIDLReader::CreateDLReader();
    QMXIDLDocument* document = nullptr;
    ASSERT_EQ(reader->OpenFile(QMXDLAPIString(path.c_str()), &document), QMXDLReader_FileLoad_OK);
    QMXIDLPartTessellation* tess = document->GetComponentTree()->GetPart()->GetTessellation();
    ASSERT_NE(tess, nullptr);
    ASSERT_EQ(tess->GetBodyCount(), 3);
    {
        SCOPED_TRACE("the cube");
        ExpectBoxEdges(*tess->GetBody(0), {0, 0, 0}, {0.04f, 0.04f, 0.04f});
    }
    {
        SCOPED_TRACE("the plate");
        ExpectBoxEdges(*tess->GetBody(2), {0.11f, 0, 0}, {0.06f, 0.06f, 0.002f});
    }
    SCOPED_TRACE("the cylinder");
    QMXIDLBodyTessellation& cylinder = *tess->GetBody(1);
    ASSERT_EQ(cylinder.GetFaceCount(), 3);
    ASSERT_EQ(cylinder.GetEdgeCount(), 2);
    const float heights[2] = {0.0f, 0.05f};
    for (int e = 0; e < 2; ++e) {
        SCOPED_TRACE(testing::Message() << "circle " << e);
        QMXIDLEdgeTessellation& edge = *cylinder.GetEdge(e);
        // Met first on the side, then on its cap.
        EXPECT_EQ(edge.GetFace1(), cylinder.GetFace(0));
        EXPECT_EQ(edge.GetFace2(), cylinder.GetFace(1 + e));
        const std::vector<Point> points = EdgePoints(edge);
        ASSERT_EQ(points.size(), 25u);
        EXPECT_EQ(points.front(), points.back());
        for (const Point& p : points) {
            EXPECT_EQ(p[2], heights[e]);
            EXPECT_NEAR(std::hypot(p[0] - 0.075f, p[1] - 0.015f), 0.015f, 1e-6f);
        }
    }
    QMXIDLReader::DestroyDLReader(reader);
}

}  // namespace
}  // namespace qmdl
