// A writer chooses the element size of every stored array: the faces'
// floats as single floats or as three-float points and u, v pairs, ints one
// to an element or several. Part documents written each way open and hand
// the host the same model through the reader API, at every version gate of
// the records; element sizes of no whole scalars, and counts whose bytes
// pass 32 bits, are a read error, never a read past an array's end.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/body_tessellation.h"
#include "api/component.h"
#include "api/component_tree.h"
#include "api/edge_tessellation.h"
#include "api/face_tessellation.h"
#include "api/part.h"
#include "api/part_tessellation.h"
#include "api/reader.h"
#include "fixtures/assembly_document.h"
#include "fixtures/part_document.h"
#include "support/part_document_checks.h"

namespace qmdl {
namespace {

using fixtures::ArrayForm;
using fixtures::DynArrayFields;
using fixtures::FaceRecordFields;
using fixtures::PartDocumentFields;

// What the reader API hands out for one face and one edge, read with the
// counts the API gives.
struct FaceSeen {
    int vertexCount = 0;
    int stripCount = 0;
    bool flag = false;
    std::vector<int> lengths, offsets;
    std::vector<float> vertices, normals, stored, projected, transformed, scaled;
};

struct EdgeSeen {
    int face1 = -1, face2 = -1;
    std::vector<int> indices;
    std::vector<float> points;
};

struct BodySeen {
    std::vector<FaceSeen> faces;
    std::vector<EdgeSeen> edges;
};

template <class T>
std::vector<T> Copied(const T* p, long long n) {
    return p && n > 0 ? std::vector<T>(p, p + n) : std::vector<T>{};
}

int IndexOf(QMXIDLBodyTessellation& body, QMXIDLFaceTessellation* face) {
    for (int i = 0; i < body.GetFaceCount(); ++i)
        if (body.GetFace(i) == face) return i;
    return -1;
}

std::vector<BodySeen> Seen(QMXIDLPart* part) {
    std::vector<BodySeen> out;
    QMXIDLPartTessellation* tess = part ? part->GetTessellation() : nullptr;
    if (!tess) return out;
    for (int b = 0; b < tess->GetBodyCount(); ++b) {
        QMXIDLBodyTessellation& body = *tess->GetBody(b);
        BodySeen seen;
        for (int i = 0; i < body.GetFaceCount(); ++i) {
            QMXIDLFaceTessellation& f = *body.GetFace(i);
            FaceSeen face;
            const long long n = f.GetVertexCount();
            face.vertexCount = f.GetVertexCount();
            face.stripCount = f.GetStripCount();
            face.flag = f.HasFaceFlag();
            face.lengths = Copied(f.GetStripLengths(), f.GetStripCount());
            face.offsets = Copied(f.GetVertexOffsets(), n);
            face.vertices = Copied(f.GetVertices(), 3 * n);
            face.normals = Copied(f.GetNormals(), 3 * n);
            QMXIDLVisualProperties* own = f.GetVisualProperties(-1);
            face.stored = Copied(f.GetTextureCoordinates(nullptr, false), 2 * n);
            face.projected = Copied(f.GetTextureCoordinates(own, false), 2 * n);
            face.transformed = Copied(f.GetTextureCoordinates(own, true), 2 * n);
            seen.faces.push_back(std::move(face));
        }
        for (int e = 0; e < body.GetEdgeCount(); ++e) {
            QMXIDLEdgeTessellation& edge = *body.GetEdge(e);
            seen.edges.push_back(EdgeSeen{IndexOf(body, edge.GetFace1()), IndexOf(body, edge.GetFace2()),
                                          Copied(edge.GetIndices(), edge.GetIndexCount()), {}});
        }
        for (int i = 0; i < body.GetFaceCount(); ++i) {
            QMXIDLFaceTessellation& f = *body.GetFace(i);
            f.ScaleToMillimetres();
            seen.faces[static_cast<std::size_t>(i)].scaled = Copied(f.GetVertices(), 3LL * f.GetVertexCount());
        }
        // Made after the scaling: in millimetres.
        for (int e = 0; e < body.GetEdgeCount(); ++e)
            seen.edges[static_cast<std::size_t>(e)].points =
                Copied(body.GetEdge(e)->GetPoints(), 3LL * body.GetEdge(e)->GetIndexCount());
        out.push_back(std::move(seen));
    }
    return out;
}

// The part of a part document, or the parts of an assembly's components
// one after the other.
std::vector<BodySeen> Seen(QMXIDLDocument& document) {
    QMXIDLComponentTree* tree = document.GetComponentTree();
    if (!tree) return {};
    if (tree->GetPart()) return Seen(tree->GetPart());
    std::vector<BodySeen> out;
    for (QMXDLComponent* c : dynamic_cast<QMXDLComponentTree&>(*tree).getRoots())
        for (BodySeen& body : Seen(c->GetPart())) out.push_back(std::move(body));
    return out;
}

void ExpectSame(const std::vector<BodySeen>& a, const std::vector<BodySeen>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "body " << i);
        ASSERT_EQ(a[i].faces.size(), b[i].faces.size());
        for (std::size_t k = 0; k < a[i].faces.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "face " << k);
            const FaceSeen& x = a[i].faces[k];
            const FaceSeen& y = b[i].faces[k];
            EXPECT_EQ(x.vertexCount, y.vertexCount);
            EXPECT_EQ(x.stripCount, y.stripCount);
            EXPECT_EQ(x.flag, y.flag);
            EXPECT_EQ(x.lengths, y.lengths);
            EXPECT_EQ(x.offsets, y.offsets);
            EXPECT_EQ(x.vertices, y.vertices);
            EXPECT_EQ(x.normals, y.normals);
            EXPECT_EQ(x.stored, y.stored);
            EXPECT_EQ(x.projected, y.projected);
            EXPECT_EQ(x.transformed, y.transformed);
            EXPECT_EQ(x.scaled, y.scaled);
        }
        ASSERT_EQ(a[i].edges.size(), b[i].edges.size());
        for (std::size_t k = 0; k < a[i].edges.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "edge " << k);
            EXPECT_EQ(a[i].edges[k].face1, b[i].edges[k].face1);
            EXPECT_EQ(a[i].edges[k].face2, b[i].edges[k].face2);
            EXPECT_EQ(a[i].edges[k].indices, b[i].edges[k].indices);
            EXPECT_EQ(a[i].edges[k].points, b[i].edges[k].points);
        }
    }
}

// Visual properties whose appearance maps textures by that mode (3 box,
// 4 planar, 5 cylindrical), handed out by the reader API.
fixtures::VisualRecord Mapped(std::uint8_t mode, std::uint32_t color) {
    fixtures::VisualRecord r;
    r.faceColor = color;
    r.validOnlyForAddin = 0;
    r.useInLWRendering = 1;
    r.material.appearance.textureMappingMode = mode;
    return r;
}

std::vector<float> FloatsOf(const DynArrayFields& a) { return test::ElementsOf<float>(a); }

// Stored u, v for every vertex of the face.
void AddStoredCoordinates(FaceRecordFields& r) {
    const std::vector<float> v = FloatsOf(r.vertices);
    std::vector<float> uv;
    for (std::size_t k = 0; k + 2 < v.size(); k += 3) {
        uv.push_back(v[k] + v[k + 1]);
        uv.push_back(v[k + 1] - v[k + 2]);
    }
    r.textureCoords = fixtures::FloatArray(uv);
}

// Every record of a part document at the version, around the sample part's
// bodies (a cube, a cylinder, a plate, whose strips carry edge codes), each
// face with stored texture coordinates and its body's mapping.
PartDocumentFields TexturedSample(int version) {
    PartDocumentFields f = test::Rich(version);
    f.part = fixtures::SamplePart().part;
    for (auto& body : f.part.bodies)
        for (auto& face : body.fields.faces) AddStoredCoordinates(face.fields.record);
    f.visuals.push_back({2, Mapped(3, 0x0000FF)});
    f.visuals.push_back({3, Mapped(5, 0x00FF00)});
    f.visuals.push_back({4, Mapped(4, 0xFF0000)});
    return f;
}

class ArrayForms : public ::testing::Test {
protected:
    void SetUp() override { reader = QMXIDLReader::CreateDLReader(); }
    void TearDown() override { QMXIDLReader::DestroyDLReader(reader); }

    // Opens the document; what it restores, when it opens, in *seen.
    QMXDLReader_FileLoadResult open(const PartDocumentFields& f, std::vector<BodySeen>* seen = nullptr) {
        return open(fixtures::PartDocument(f), "forms.kvtprt", seen);
    }

    QMXDLReader_FileLoadResult open(const fixtures::DocumentBuilder& doc, const char* name,
                                    std::vector<BodySeen>* seen) {
        const std::string path = dir.file(name);
        doc.writeCompoundFile(path);
        QMXIDLDocument* document = nullptr;
        const QMXDLReader_FileLoadResult r = reader->OpenFile(QMXDLAPIString(path.c_str()), &document);
        EXPECT_EQ(document != nullptr, r == QMXDLReader_FileLoad_OK);
        if (document && seen) *seen = Seen(*document);
        return r;
    }

    QMXIDLReader* reader = nullptr;
    fixtures::TempDir dir;
};

TEST_F(ArrayForms, PointsAndPairsRestoreTheModelOfSingleFloatsAtEveryGate) {
    for (const int v : test::PartGateVersions()) {
        SCOPED_TRACE(v);
        PartDocumentFields f = TexturedSample(v);
        std::vector<BodySeen> scalars, points;
        ASSERT_EQ(open(f, &scalars), QMXDLReader_FileLoad_OK);
        f.arrays = ArrayForm::points;
        ASSERT_EQ(open(f, &points), QMXDLReader_FileLoad_OK);
        ExpectSame(points, scalars);

        // And that model is the one written.
        ASSERT_EQ(scalars.size(), 3u);
        std::size_t edges = 0;
        for (std::size_t b = 0; b < scalars.size(); ++b) {
            edges += scalars[b].edges.size();
            for (std::size_t i = 0; i < scalars[b].faces.size(); ++i) {
                const FaceRecordFields& r = f.part.bodies[b].fields.faces[i].fields.record;
                const FaceSeen& seen = scalars[b].faces[i];
                EXPECT_EQ(seen.vertices, FloatsOf(r.vertices));
                EXPECT_EQ(seen.normals, FloatsOf(r.normals));
                EXPECT_EQ(seen.stored, v >= 2305 ? FloatsOf(*r.textureCoords) : std::vector<float>{});
            }
        }
        EXPECT_EQ(edges, v >= 990 ? 26u : 0u);
        // Each body's mapping projects coordinates once appearances are stored.
        if (v >= 3870)
            for (const BodySeen& body : scalars) {
                EXPECT_FALSE(body.faces[0].projected.empty());
                EXPECT_NE(body.faces[0].projected, body.faces[0].stored);
            }
    }
}

// The parts of an assembly's components likewise, on both sides of the
// gates of its records.
TEST_F(ArrayForms, AssemblyPartsOfPointsRestoreTheModelOfSingleFloats) {
    for (const int v : {3550, 3551, 4335, 4336, 8000}) {
        SCOPED_TRACE(v);
        fixtures::AssemblyDocumentFields f = fixtures::SampleAssembly();
        f.dlVersion = static_cast<std::uint32_t>(v);
        for (auto& [id, part] : f.parts)
            for (auto& body : part.bodies)
                for (auto& face : body.fields.faces) AddStoredCoordinates(face.fields.record);
        std::vector<BodySeen> scalars, points;
        ASSERT_EQ(open(fixtures::AssemblyDocument(f), "forms.kvtasm", &scalars), QMXDLReader_FileLoad_OK);
        f.arrays = ArrayForm::points;
        ASSERT_EQ(open(fixtures::AssemblyDocument(f), "forms.kvtasm", &points), QMXDLReader_FileLoad_OK);
        EXPECT_FALSE(scalars.empty());
        ExpectSame(points, scalars);
    }
}

// One face of twelve triangles whose every interpreted array holds 48 bytes
// times a whole number, so that elements of every size in the table divide
// it: 12 strip lengths, 36 vertices and normals, 48 codes (each strip's type
// and its three sides), 12 code counts, 36 u, v pairs.
FaceRecordFields TwelveTriangles() {
    std::vector<std::int32_t> lengths(12, 3), codes, counts(12, 4);
    std::vector<float> vertices, normals;
    for (int t = 0; t < 12; ++t) {
        for (int k = 0; k < 3; ++k) {
            vertices.insert(vertices.end(), {0.01f * t + 0.001f * k, 0.002f * k * k, 0.003f * t});
            normals.insert(normals.end(), {0.0f, 0.0f, 1.0f});
        }
        codes.insert(codes.end(), {2024, 1 + t, 0, 13 + t});
    }
    FaceRecordFields r;
    r.stripLengths = fixtures::IntArray(lengths);
    r.vertices = fixtures::FloatArray(vertices);
    r.normals = fixtures::FloatArray(normals);
    r.vertexCodes = fixtures::IntArray(codes);
    r.codeCounts = fixtures::IntArray(counts);
    r.byteFlags = fixtures::RawArray(1, 12);
    r.hasSamples = 0;
    r.samples.clear();
    AddStoredCoordinates(r);
    return r;
}

PartDocumentFields OneFace(const FaceRecordFields& r) {
    PartDocumentFields f = TexturedSample(8000);
    f.part.bodies.resize(1);
    auto& faces = f.part.bodies[0].fields.faces;
    faces.resize(1);
    faces[0].fields.record = r;
    return f;
}

// Each interpreted array stored in elements of every size of the table:
// a whole number of its 4-byte scalars opens and restores the same model
// as elements of 4 bytes; any other size, or a count whose bytes pass 32
// bits (the second wrapping to 0 in 32-bit arithmetic, the third to 8), is
// a read error.
TEST_F(ArrayForms, ElementSizesPerArrayOpenOrAreAReadError) {
    std::vector<BodySeen> expected;
    ASSERT_EQ(open(OneFace(TwelveTriangles()), &expected), QMXDLReader_FileLoad_OK);
    ASSERT_EQ(expected.size(), 1u);
    ASSERT_EQ(expected[0].faces.size(), 1u);
    ASSERT_EQ(expected[0].faces[0].vertexCount, 36);
    ASSERT_EQ(expected[0].edges.size(), 24u);

    const struct {
        const char* name;
        DynArrayFields FaceRecordFields::*array;
    } arrays[] = {
        {"strip lengths", &FaceRecordFields::stripLengths}, {"vertices", &FaceRecordFields::vertices},
        {"normals", &FaceRecordFields::normals},           {"vertex codes", &FaceRecordFields::vertexCodes},
        {"code counts", &FaceRecordFields::codeCounts},
    };
    const struct {
        std::uint32_t size;
        std::uint32_t count;  // 0: the array's bytes over the size
    } sizes[] = {{1, 0}, {3, 0}, {4, 0}, {6, 0}, {8, 0}, {12, 0}, {16, 0},
                 {16, 0x10000001}, {16, 0x10000000}, {12, 0x15555556}};
    for (int a = 0; a <= static_cast<int>(std::size(arrays)); ++a) {
        const bool coordinates = a == static_cast<int>(std::size(arrays));
        SCOPED_TRACE(coordinates ? "texture coordinates" : arrays[a].name);
        for (const auto& s : sizes) {
            SCOPED_TRACE(testing::Message() << "element size " << s.size << ", count " << s.count);
            FaceRecordFields r = TwelveTriangles();
            DynArrayFields& array = coordinates ? *r.textureCoords : r.*(arrays[a].array);
            array = fixtures::Grouped(array, s.size);
            if (s.count) array.count = s.count;
            const bool whole = s.size % 4 == 0 && s.count == 0;
            std::vector<BodySeen> seen;
            ASSERT_EQ(open(OneFace(r), &seen), whole ? QMXDLReader_FileLoad_OK : QMXDLReader_FileLoad_ReadError);
            if (whole) ExpectSame(seen, expected);
        }
    }
}

}  // namespace
}  // namespace qmdl
