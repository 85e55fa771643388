// The drawing object of a drawing document opened through the reader: its
// sheets, the component trees of the models it references (each named
// after its own file), the drawing display list and line styles, the
// drawing's camera.
#include "api/drawing.h"

#include <gtest/gtest.h>

#include <string>

#include "api/component.h"
#include "api/document.h"
#include "api/part.h"
#include "api/reader.h"
#include "display/buckets/bucket.h"
#include "display/items/dyn_list.h"
#include "display/assembly/view_bucket.h"
#include "document/disp_lists_doc.h"
#include "document/drwg_display_lists.h"
#include "fixtures/assembly_document.h"
#include "fixtures/drawing_document.h"
#include "fixtures/part_document.h"

namespace qmdl {
namespace {

fixtures::ModelRefFields Model(const std::u16string& path, bool isPart, bool external) {
    fixtures::ModelRefFields m;
    m.isPart = isPart ? 1 : 0;
    m.path = path;
    m.external = external ? 1 : 0;
    m.part = fixtures::SmallPart(2, 0);
    return m;
}

class DrawingApiTest : public ::testing::Test {
protected:
    void SetUp() override {
        reader = QMXIDLReader::CreateDLReader();
        fixtures::PartDocument(fixtures::SamplePart())
            .writeZipContainer(dir.file("bracket.kvtprt"), fixtures::LibraryZipFormat());
        fixtures::AssemblyDocument(fixtures::SampleAssembly()).writeCompoundFile(dir.file("frame.kvtasm"));
        const fixtures::DrawingDocumentFields f = fixtures::SampleDrawing(
            8000, {Model(u"C:\\old\\bracket.kvtprt", true, true), Model(u"other.kvtdrw", true, true),
                   Model(u"frame.kvtasm", false, true), Model(u"missing.kvtprt", true, true),
                   Model(u"\\\\server\\inline.kvtprt", true, false)});
        fixtures::DrawingDocument(f).writeZipContainer(dir.file("plan.kvtdrw"), fixtures::LibraryZipFormat());
    }
    void TearDown() override { QMXIDLReader::DestroyDLReader(reader); }

    QMXIDLDocument* Open(const std::string& path) {
        QMXIDLDocument* document = nullptr;
        EXPECT_EQ(reader->OpenFile(QMXDLAPIString(path.c_str()), &document), QMXDLReader_FileLoad_OK);
        return document;
    }

    QMXIDLReader* reader = nullptr;
    fixtures::TempDir dir;
};

TEST_F(DrawingApiTest, SheetsAndOneTreePerReferencedModel) {
    QMXIDLDocument* document = Open(dir.file("plan.kvtdrw"));
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->IsDrawing());
    EXPECT_EQ(document->GetComponentTree(), nullptr);
    QMXIDLDrawing* drawing = document->GetDrawing();
    ASSERT_NE(drawing, nullptr);
    EXPECT_EQ(document->GetDrawing(), drawing);
    EXPECT_EQ(drawing->GetSheetCount(), 2);
    EXPECT_EQ(drawing->GetActiveSheetIndex(), 1);
    const CDispListsDoc* lists = static_cast<QMXDLDocument*>(document)->getDispListsDoc();
    EXPECT_EQ(drawing->GetDrawingDisplayLists(), lists->getDrawingDisplayLists());
    EXPECT_EQ(drawing->GetLineStyleManager(), lists->getLineStyleMgr());

    // The drawing, the missing file and nothing else are left out; each
    // model is named after its own file, not after the drawing.
    ASSERT_EQ(drawing->GetModelCount(), 3);
    EXPECT_EQ(drawing->GetModel(-1), nullptr);
    EXPECT_EQ(drawing->GetModel(3), nullptr);
    QMXIDLPart* bracket = drawing->GetModel(0)->GetPart();
    ASSERT_NE(bracket, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(bracket->GetName())), "bracket");
    EXPECT_EQ(drawing->GetModel(1)->GetPart(), nullptr);
    ASSERT_NE(drawing->GetModel(1)->GetRootComponent(), nullptr);
    QMXIDLPart* embedded = drawing->GetModel(2)->GetPart();
    ASSERT_NE(embedded, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(embedded->GetName())), "inline");
}

// A drawing's camera looks down at the sheet plane: the eye at
// (0.4, 0.2, 1) in single precision, the target below it on the plane.
TEST_F(DrawingApiTest, TheCameraLooksAtTheSheet) {
    QMXIDLDocument* document = Open(dir.file("plan.kvtdrw"));
    ASSERT_NE(document, nullptr);
    QMXDLAPICamera* camera = document->GetCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(document->GetCamera(), camera);
    EXPECT_EQ(camera->Position.x, static_cast<double>(0.4f));
    EXPECT_EQ(camera->Position.x, 0.4000000059604645);
    EXPECT_EQ(camera->Position.y, 0.20000000298023224);
    EXPECT_EQ(camera->Position.z, 1.0);
    EXPECT_EQ(camera->Target.x, 0.4000000059604645);
    EXPECT_EQ(camera->Target.y, 0.20000000298023224);
    EXPECT_EQ(camera->Target.z, 0.0);
    EXPECT_EQ(camera->UpVec.x, 0.0);
    EXPECT_EQ(camera->UpVec.y, 1.0);
    EXPECT_EQ(camera->UpVec.z, 0.0);
    EXPECT_EQ(camera->Width, 0.5f);
    EXPECT_EQ(camera->Height, 0.5f);
}

}  // namespace
}  // namespace qmdl
