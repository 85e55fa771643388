// Part documents written with the fixtures' document builder, opened by the
// reader and walked through the API: the tessellation equals what the
// builder wrote, the part is named after the file, and the camera follows
// the display list's view transforms and box.
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cstring>

#include "api/body_tessellation.h"
#include "api/edge_tessellation.h"
#include "api/face_tessellation.h"
#include "api/part_tessellation.h"
#include "api/reader.h"
#include "api/visual_properties.h"
#include "document/part_display_lists.h"
#include "fixtures/box_tessellation.h"
#include "fixtures/part_document.h"
#include "fixtures/zip_image.h"
#include "restored_part.h"

namespace qmdl {
namespace {

using fixtures::DynArrayFields;
using fixtures::PartDocumentFields;

// Rebuilds typed values from the raw bytes the builder keeps for an array: 12 bytes give three
// std::int32_t or three floats. The caller must name the type the array was written with, since
// nothing here checks it; bytes too few for a last whole T are dropped.
template <class T>
std::vector<T> Elements(const DynArrayFields& a) {
    std::vector<T> out(a.elements.size() / sizeof(T));
    // An empty vector may return a null data(), which memcpy must not be given even for zero
    // bytes.
    if (!out.empty()) std::memcpy(out.data(), a.elements.data(), out.size() * sizeof(T));
    return out;
}

// Goes through m(r, c) and not m.data(), because Eigen stores a Matrix3d column by column and a
// plain copy would come out transposed. Element (1, 2) lands at index 3 * 1 + 2 = 5.
std::array<double, 9> RowMatrix(const Eigen::Matrix3d& m) {
    std::array<double, 9> rows{};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) rows[static_cast<std::size_t>(3 * r + c)] = m(r, c);
    return rows;
}

// A box body and a plate of two grid faces with their own colours; the view
// transforms of a set turned about two axes.
PartDocumentFields Document(const Eigen::Matrix3d& view1, const Eigen::Matrix3d& view2) {
    PartDocumentFields f;
    // The low byte is red: id 2 reads back as red 0xFF and id 3 as green 0xFF. The key and id
    // pairs below refer to these ids.
    f.visuals = {{1, test::RenderedVisual(0x00C0C0C0)}, {2, test::RenderedVisual(0x000000FF)},
                 {3, test::RenderedVisual(0x0000FF00)}};
    f.part.displayStates = {{-1, 1}};
    fixtures::Element<fixtures::BodyFields> box{{}, fixtures::BoxBody(3, 0.04f), 0};
    for (auto& face : box.fields.faces) face.fields.vizProps = {{-1, 2}};
    // Only the box gets properties at body level, so the body lookup under key -1 finds some on
    // body 0 and none on body 1.
    box.fields.propInfos = {{-1, {fixtures::Element<fixtures::PropInfoFields>::Form::object, {2}, 0}}};
    // With code 0 for each side of the grids the plate gives no edges, which the tessellation test
    // counts.
    const fixtures::SideCode none = [](const fixtures::Point3f&, const fixtures::Point3f&) { return 0; };
    fixtures::Element<fixtures::BodyFields> plate;
    for (float z : {0.0f, 0.002f}) {
        fixtures::Element<fixtures::FaceFields> face;
        face.fields.record = fixtures::GridFace(5, 2, {0.1f, 0, z}, {0.06f, 0, 0}, {0, 0.06f, 0}, {0, 0, 1}, none);
        face.fields.vizProps = {{-1, 3}};
        plate.fields.faces.push_back(face);
    }
    f.part.bodies = {box, plate};
    // CameraFollowsTheStoredViewAndBox repeats these corners as low and high, so the two places
    // must change together.
    f.lists.box = fixtures::BoxAround({0, 0, 0}, {0.16, 0.06, 0.04});
    fixtures::SetRecordFields set;
    set.transform1.matrix = RowMatrix(view1);
    // The camera's expected position and target leave this translation out: the target's x stays
    // 0.08, the middle of the box.
    set.transform1.translation = {0.5, -0.25, 1};
    set.transform2.matrix = RowMatrix(view2);
    // The views sit in the second set, behind one with default values, and the camera is expected
    // to show them from there.
    f.lists.sets = {fixtures::SetRecordFields{}, set};
    return f;
}

// A rotation for row vectors.
Eigen::Matrix3d RowRotation(double angle, const Eigen::Vector3d& axis) {
    // Eigen's matrix turns column vectors; its transpose makes the same turn for v * M. AngleAxisd
    // needs a unit axis, and {0, 1, 1} has length 1.41, hence the normalising.
    return Eigen::AngleAxisd(angle, axis.normalized()).toRotationMatrix().transpose();
}

class PartDocumentTest : public ::testing::Test {
protected:
    void SetUp() override { reader = QMXIDLReader::CreateDLReader(); }
    void TearDown() override { QMXIDLReader::DestroyDLReader(reader); }

    // Uses EXPECT because a gtest ASSERT cannot stand in a function that returns a value. A failed
    // open is recorded and the pointer still returned, so callers assert that it is not null
    // before using it.
    QMXIDLDocument* Open(const std::string& path) {
        QMXIDLDocument* document = nullptr;
        EXPECT_EQ(reader->OpenFile(QMXDLAPIString(path.c_str()), &document), QMXDLReader_FileLoad_OK);
        return document;
    }

    QMXIDLReader* reader = nullptr;
    fixtures::TempDir dir;
};

TEST_F(PartDocumentTest, TessellationEqualsWhatTheBuilderWrote) {
    const PartDocumentFields fields = Document(Eigen::Matrix3d::Identity(), Eigen::Matrix3d::Identity());
    const fixtures::DocumentBuilder builder = fixtures::PartDocument(fields);
    builder.writeCompoundFile(dir.file("bracket.kvtprt"));
    // The same content goes into both containers, so one loop can hold them to the same
    // expectations.
    builder.writeZipContainer(dir.file("zipped.kvtprt"), fixtures::LibraryZipFormat());
    for (const char* name : {"bracket", "zipped"}) {
        SCOPED_TRACE(name);
        QMXIDLDocument* document = Open(dir.file(std::string(name) + ".kvtprt"));
        ASSERT_NE(document, nullptr);
        QMXIDLComponentTree* tree = document->GetComponentTree();
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(document->GetComponentTree(), tree);
        EXPECT_EQ(tree->GetRootComponent(), nullptr);
        QMXIDLPart* part = tree->GetPart();
        ASSERT_NE(part, nullptr);
        EXPECT_STREQ(static_cast<const char*>(part->GetName()), name);
        ASSERT_NE(part->GetVisualProperties(-1), nullptr);
        EXPECT_EQ(part->GetVisualProperties(-1)->GetColor().red, 0xC0);

        QMXIDLPartTessellation* tess = part->GetTessellation();
        ASSERT_NE(tess, nullptr);
        ASSERT_EQ(tess->GetBodyCount(), 2);
        for (int b = 0; b < 2; ++b) {
            const fixtures::BodyFields& body = fields.part.bodies[static_cast<std::size_t>(b)].fields;
            QMXIDLBodyTessellation* api = tess->GetBody(b);
            ASSERT_EQ(api->GetFaceCount(), static_cast<int>(body.faces.size()));
            EXPECT_EQ(api->GetVisualProperties(-1) != nullptr, b == 0);
            for (int i = 0; i < api->GetFaceCount(); ++i) {
                SCOPED_TRACE(testing::Message() << "body " << b << " face " << i);
                const fixtures::FaceRecordFields& r = body.faces[static_cast<std::size_t>(i)].fields.record;
                QMXIDLFaceTessellation* face = api->GetFace(i);
                const auto lengths = Elements<std::int32_t>(r.stripLengths);
                const auto vertices = Elements<float>(r.vertices);
                // The counts are asserted first because Copy reads as many elements as the builder
                // wrote; with a shorter array it would run past the end.
                ASSERT_EQ(face->GetStripCount(), static_cast<int>(lengths.size()));
                EXPECT_EQ(test::Copy(face->GetStripLengths(), lengths.size()), lengths);
                ASSERT_EQ(face->GetVertexCount() * 3, static_cast<int>(vertices.size()));
                EXPECT_EQ(test::Copy(face->GetVertices(), vertices.size()), vertices);
                EXPECT_EQ(test::Copy(face->GetNormals(), vertices.size()), Elements<float>(r.normals));
                const QMXDLAPIColor colour = face->GetVisualProperties(-1)->GetColor();
                EXPECT_EQ(colour.red, b == 0 ? 0xFF : 0);
                EXPECT_EQ(colour.green, b == 0 ? 0 : 0xFF);
                EXPECT_EQ(colour.blue, 0);
            }
        }
        // The box chains into its 12 edges, the plate has none.
        EXPECT_EQ(tess->GetBody(0)->GetEdgeCount(), 12);
        EXPECT_EQ(tess->GetBody(1)->GetEdgeCount(), 0);
    }
}

TEST_F(PartDocumentTest, CameraFollowsTheStoredViewAndBox) {
    const Eigen::Matrix3d view1 = RowRotation(0.6, {1, 0, 0});
    const Eigen::Matrix3d view2 = RowRotation(-0.4, {0, 1, 1});
    fixtures::PartDocument(Document(view1, view2)).writeCompoundFile(dir.file("view.kvtprt"));
    QMXIDLDocument* document = Open(dir.file("view.kvtprt"));
    ASSERT_NE(document, nullptr);
    QMXDLAPICamera* camera = document->GetCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(document->GetCamera(), camera);

    // The two turns have different axes, so view2 * view1 would be another matrix and fail the
    // checks below.
    const Eigen::Matrix3d T = view1 * view2;
    const Eigen::Vector3d low(0, 0, 0), high(0.16, 0.06, 0.04);
    const Eigen::Vector3d centre = (low + high) / 2, extent = high - low;
    // The eye stands back from the centre along the third column of T by 2.5 box diagonals: the
    // extent 0.16, 0.06, 0.04 has length 0.1755, so about 0.439.
    const Eigen::Vector3d eye = centre + T.col(2) * 2.5 * extent.norm();
    EXPECT_NEAR(camera->Position.x, eye.x(), 1e-6);
    EXPECT_NEAR(camera->Position.y, eye.y(), 1e-6);
    EXPECT_NEAR(camera->Position.z, eye.z(), 1e-6);
    EXPECT_NEAR(camera->Target.x, centre.x(), 1e-7);
    EXPECT_NEAR(camera->UpVec.x, T(0, 1), 1e-6);
    EXPECT_NEAR(camera->UpVec.y, T(1, 1), 1e-6);
    EXPECT_NEAR(camera->UpVec.z, T(2, 1), 1e-6);
    // The dot product with the absolute column is the length the box covers along that view axis.
    // Unturned, the view would be 1.5 * 0.16 = 0.24 wide and 1.5 * 0.06 = 0.09 high.
    EXPECT_NEAR(camera->Width, 1.5 * extent.dot(T.col(0).cwiseAbs()), 1e-6);
    EXPECT_NEAR(camera->Height, 1.5 * extent.dot(T.col(1).cwiseAbs()), 1e-6);
}

TEST_F(PartDocumentTest, NoBoxNoCamera) {
    PartDocumentFields fields = Document(Eigen::Matrix3d::Identity(), Eigen::Matrix3d::Identity());
    fields.lists.box = fixtures::BoxFields{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, -1.0};
    fixtures::PartDocument(fields).writeCompoundFile(dir.file("unset.kvtprt"));
    QMXIDLDocument* document = Open(dir.file("unset.kvtprt"));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->GetCamera(), nullptr);
    // Asked again, because a first call that found no box must not leave a camera behind for the
    // second.
    EXPECT_EQ(document->GetCamera(), nullptr);
}

TEST_F(PartDocumentTest, ScalingInADocumentHappensOncePerRecord) {
    fixtures::PartDocument(Document(Eigen::Matrix3d::Identity(), Eigen::Matrix3d::Identity()))
        .writeCompoundFile(dir.file("scaled.kvtprt"));
    QMXIDLDocument* document = Open(dir.file("scaled.kvtprt"));
    ASSERT_NE(document, nullptr);
    QMXIDLFaceTessellation* face = document->GetComponentTree()->GetPart()->GetTessellation()->GetBody(0)->GetFace(5);
    // A copy and not the pointer, since scaling changes the record's floats in place.
    const std::vector<float> metres = test::Copy(face->GetVertices(), 3);
    face->ScaleToMillimetres();
    // A second part object over the document's part data (as the drawing
    // makes for the models it shows) finds the record scaled.
    auto* opened = dynamic_cast<QMXDLDocument*>(document);
    ASSERT_NE(opened, nullptr);
    QMXDLComponentTree again(opened, opened->getDispListsDoc()->getPartDisplayLists());
    QMXIDLFaceTessellation* other = again.GetPart()->GetTessellation()->GetBody(0)->GetFace(5);
    other->ScaleToMillimetres();
    // Scaling twice would give 1,000,000 times the stored value.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(other->GetVertices()[k], metres[static_cast<std::size_t>(k)] * 1000.0f);
}

}  // namespace
}  // namespace qmdl
