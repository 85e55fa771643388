// The drawing object of a drawing document opened through the reader: its
// sheets, the component trees of the models it references (each named
// after its own file), the drawing display list and line styles, the
// drawing's camera; and the fonts and pens made for display items.
#include "api/drawing.h"

#include <gtest/gtest.h>

#include <string>

#include "api/component.h"
#include "api/document.h"
#include "api/font.h"
#include "api/part.h"
#include "api/pen.h"
#include "api/reader.h"
#include "display/bucket.h"
#include "display/display_item.h"
#include "display/dyn_list.h"
#include "display/font_item.h"
#include "display/view_bucket.h"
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

// The sample's sheet holds a font (height -1, 72 points, flags 0x109,
// "Arial") and a text; its first view a pen (style 3, "Thin") and a line.
TEST_F(DrawingApiTest, FontsAndPensReadTheirItems) {
    QMXIDLDocument* document = Open(dir.file("plan.kvtdrw"));
    ASSERT_NE(document, nullptr);
    const CDrwgDisplayLists& lists = *document->GetDrawing()->GetDrawingDisplayLists();
    const suDynList& sheetItems = lists.getSheet(0)->bucket->getBucket()->getItems();
    const uoDisplayItem_c& fontItem = *sheetItems.begin();
    const uoDisplayItem_c& textItem = *++sheetItems.begin();
    const suDynList& viewItems = lists.getView(0)->getBucket()->getBucket()->getItems();
    const uoDisplayItem_c& penItem = *viewItems.begin();

    QMXDLFont font(&fontItem);
    QMXDLAPIString name;
    ASSERT_EQ(font.GetName(name), 1);
    EXPECT_EQ(std::string(static_cast<const char*>(name)), "Arial");
    double height = 0;
    ASSERT_EQ(font.GetHeight(&height), 1);
    EXPECT_EQ(height, 72 * 0.01905 / 72.0);
    EXPECT_DOUBLE_EQ(height, 0.01905);
    const struct {
        int (QMXDLFont::*get)(int*);
        int want;
    } bits[] = {{&QMXDLFont::GetFlagBit0, 1}, {&QMXDLFont::GetFlagBit1, 0}, {&QMXDLFont::GetFlagBit2, 0},
                {&QMXDLFont::GetFlagBit3, 1}, {&QMXDLFont::GetFlagBit4, 0}, {&QMXDLFont::GetFlagBit5, 0},
                {&QMXDLFont::GetFlagBit6, 0}};
    for (const auto& bit : bits) {
        int value = -1;
        ASSERT_EQ((font.*bit.get)(&value), 1);
        EXPECT_EQ(value, bit.want);
    }
    int clear = -1;
    ASSERT_EQ(font.IsFlagBit8Clear(&clear), 1);
    EXPECT_EQ(clear, 0);

    QMXDLPen pen(&penItem);
    int style = 0;
    ASSERT_EQ(pen.GetStyle(&style), 1);
    EXPECT_EQ(style, 3);
    ASSERT_EQ(pen.GetName(name), 1);
    EXPECT_EQ(std::string(static_cast<const char*>(name)), "Thin");

    // Made for an item of another kind, or none, they have no record and
    // write nothing.
    for (const uoDisplayItem_c* other : {&penItem, &textItem, static_cast<const uoDisplayItem_c*>(nullptr)}) {
        QMXDLFont notAFont(other);
        QMXDLAPIString kept("kept");
        EXPECT_EQ(notAFont.GetName(kept), 0);
        EXPECT_EQ(std::string(static_cast<const char*>(kept)), "kept");
        double h = 7;
        EXPECT_EQ(notAFont.GetHeight(&h), 0);
        EXPECT_EQ(h, 7);
        int v = 7;
        EXPECT_EQ(notAFont.GetFlagBit0(&v), 0);
        EXPECT_EQ(notAFont.IsFlagBit8Clear(&v), 0);
        EXPECT_EQ(v, 7);
    }
    for (const uoDisplayItem_c* other : {&fontItem, &textItem}) {
        QMXDLPen notAPen(other);
        int s = 7;
        EXPECT_EQ(notAPen.GetStyle(&s), 0);
        EXPECT_EQ(s, 7);
    }
}

TEST(Font, AStoredHeightIsReportedWhateverThePointSize) {
    struct Case {
        double height;
        int pointSize;
        double want;
    };
    for (const Case& c : {Case{0.005, 72, 0.005}, Case{-1.0, 36, 36 * 0.01905 / 72.0}, Case{-1.0, 0, 0.0},
                          Case{-0.5, 72, -0.5}}) {
        uoDisplayFont_c record;
        record.height = c.height;
        record.pointSize = c.pointSize;
        record.flags = 0x0FF;
        uoDisplayItem_c item;
        item.type = 10;
        item.data = &record;
        QMXDLFont font(&item);
        double height = 0;
        EXPECT_EQ(font.GetHeight(&height), 1);
        EXPECT_EQ(height, c.want);
        int clear = 0;
        font.IsFlagBit8Clear(&clear);
        EXPECT_EQ(clear, 1);
        item.data = nullptr;  // the record is this test's
    }
}

}  // namespace
}  // namespace qmdl
