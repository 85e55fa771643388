// Every annotation kind of a part document written with the fixtures'
// document builder answers its geometry, style and text as the display
// items hold them; the codes that the kinds map; the line-style conversion;
// and out-parameters that are null or records that are missing.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "api/annotation_containers.h"
#include "api/annotation_geometry.h"
#include "api/annotation_texts.h"
#include "api/font.h"
#include "api/pen.h"
#include "api/reader.h"
#include "display/items/display_item.h"
#include "display/items/font_item.h"
#include "display/items/geometric_items.h"
#include "display/items/group_item.h"
#include "display/items/line_attribute_items.h"
#include "display/items/table_item.h"
#include "display/items/text_items.h"
#include "document/disp_lists_doc.h"
#include "fixtures/annotation_items.h"
#include "fixtures/bytes.h"

namespace qmdl {
namespace {

using fixtures::ItemRecord;
using fixtures::ItemValues;
using fixtures::Triple;

void ExpectPoint(const double* got, const Triple& expected) {
    EXPECT_EQ(got[0], expected.x);
    EXPECT_EQ(got[1], expected.y);
    EXPECT_EQ(got[2], expected.z);
}

std::string Text(const QMXDLAPIString& s) { return static_cast<const char*>(s); }

class AnnotationKinds : public ::testing::Test {
protected:
    void SetUp() override { reader = QMXIDLReader::CreateDLReader(); }
    void TearDown() override { QMXIDLReader::DestroyDLReader(reader); }

    QMXIDLAnnotationNode* OpenAnnotations(const std::vector<std::vector<ItemRecord>>& lists) {
        const std::string path = dir.file("annotated.kvtprt");
        std::vector<fixtures::ItemListWriter> writers;
        for (const auto& items : lists) writers.push_back(fixtures::ItemListOf(items));
        fixtures::WriteAnnotatedPart(path, writers);
        QMXIDLDocument* document = nullptr;
        EXPECT_EQ(reader->OpenFile(QMXDLAPIString(path.c_str()), &document), QMXDLReader_FileLoad_OK);
        if (!document) return nullptr;
        QMXIDLAnnotationNode* root = document->GetAnnotations();
        EXPECT_EQ(document->GetAnnotations(), root);
        return root;
    }

    // The sample items' list node, child i of it as the kind.
    template <class A>
    A* Sample(int i) {
        auto* list = dynamic_cast<QMXIDLAnnotationNode*>(root->GetChild(0));
        A* a = list ? dynamic_cast<A*>(list->GetChild(i)) : nullptr;
        EXPECT_NE(a, nullptr) << "child " << i;
        return a;
    }
    void OpenSample() {
        root = OpenAnnotations({fixtures::SampleAnnotationItems(), {}});
        ASSERT_NE(root, nullptr);
    }

    QMXIDLReader* reader = nullptr;
    QMXIDLAnnotationNode* root = nullptr;
    fixtures::TempDir dir;
};

TEST_F(AnnotationKinds, ThePartRootHoldsANodePerItemList) {
    OpenSample();
    EXPECT_EQ(root->GetType(), -1);
    ASSERT_EQ(root->GetChildCount(), 2);
    auto* list = dynamic_cast<QMXIDLAnnotationNode*>(root->GetChild(0));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetType(), -1);
    const int types[] = {1, 2, 101, 3, 4, 100, 5, 6, 8, 13, 19, 18, 102, 103, 23, 24, 32, 33, 29, 1};
    ASSERT_EQ(list->GetChildCount(), static_cast<int>(std::size(types)));
    for (int i = 0; i < list->GetChildCount(); ++i) EXPECT_EQ(list->GetChild(i)->GetType(), types[i]) << i;
    // The empty list has a node too.
    auto* empty = dynamic_cast<QMXIDLAnnotationNode*>(root->GetChild(1));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->GetChildCount(), 0);
}

TEST_F(AnnotationKinds, PointArcsEllipseAndParabola) {
    OpenSample();
    double p[3];
    double x, y, z, v;
    int n;
    auto* point = Sample<QMXIDLAnnotationPoint>(0);
    ASSERT_EQ(point->GetPosition(p), 1);
    ExpectPoint(p, {1, 2, 3});
    ASSERT_EQ(point->GetKind(&n), 1);
    EXPECT_EQ(n, 4);

    auto* arc = Sample<QMXIDLAnnotationArc>(1);
    ASSERT_EQ(arc->GetCenter(p), 1);
    ExpectPoint(p, {0.1, 0.2, 0.3});
    ASSERT_EQ(arc->GetStart(p), 1);
    ExpectPoint(p, {1.1, 1.2, 1.3});
    ASSERT_EQ(arc->GetEnd(p), 1);
    ExpectPoint(p, {2.1, 2.2, 2.3});
    ASSERT_EQ(arc->GetNormal(&x, &y, &z), 1);
    ExpectPoint(std::vector<double>{x, y, z}.data(), {0, 0, 1});
    // A plain arc's stored style (5) is not its style.
    ASSERT_EQ(arc->GetLineStyle(&n), 1);
    EXPECT_EQ(n, 99);

    auto* arc3D = Sample<QMXIDLAnnotationArc>(2);
    EXPECT_EQ(arc3D->GetType(), 101);
    ASSERT_EQ(arc3D->GetCenter(p), 1);
    ExpectPoint(p, {3.1, 3.2, 3.3});
    ASSERT_EQ(arc3D->GetEnd(p), 1);
    ExpectPoint(p, {5.1, 5.2, 5.3});
    ASSERT_EQ(arc3D->GetNormal(&x, &y, &z), 1);
    ExpectPoint(std::vector<double>{x, y, z}.data(), {0, -1, 0});
    ASSERT_EQ(arc3D->GetLineStyle(&n), 1);
    EXPECT_EQ(n, 31);

    auto* ellipse = Sample<QMXIDLAnnotationEllipse>(3);
    ASSERT_EQ(ellipse->GetCenter(p), 1);
    ExpectPoint(p, {6.1, 6.2, 6.3});
    ASSERT_EQ(ellipse->GetMajorPoint(p), 1);
    ExpectPoint(p, {7.1, 7.2, 7.3});
    ASSERT_EQ(ellipse->GetMinorPoint(p), 1);
    ExpectPoint(p, {8.1, 8.2, 8.3});
    ASSERT_EQ(ellipse->GetAxis1(&x, &y, &z), 1);
    ExpectPoint(std::vector<double>{x, y, z}.data(), {1, 0, 0});
    ASSERT_EQ(ellipse->GetAxis2(&x, &y, &z), 1);
    ExpectPoint(std::vector<double>{x, y, z}.data(), {0, 1, 0});
    ASSERT_EQ(ellipse->GetValue1(&v), 1);
    EXPECT_EQ(v, 0.75);
    ASSERT_EQ(ellipse->GetValue1Again(&v), 1);
    EXPECT_EQ(v, 0.75);

    auto* parabola = Sample<QMXIDLAnnotationParabola>(9);
    ASSERT_EQ(parabola->GetPoint1(p), 1);
    ExpectPoint(p, {14.1, 0, 0});
    ASSERT_EQ(parabola->GetPoint2(p), 1);
    ExpectPoint(p, {0, 14.2, 0});
    ASSERT_EQ(parabola->GetPoint3(p), 1);
    ExpectPoint(p, {0, 0, 14.3});
    ASSERT_EQ(parabola->GetPoint4(p), 1);
    ExpectPoint(p, {14.4, 14.4, 14.4});
    ASSERT_EQ(parabola->GetAxis(&x, &y, &z), 1);
    ExpectPoint(std::vector<double>{x, y, z}.data(), {0, 0, -1});
}

TEST_F(AnnotationKinds, LinesPolylinesAndPolygons) {
    OpenSample();
    double p[3];
    int n;
    auto* line = Sample<QMXIDLAnnotationLine>(4);
    EXPECT_EQ(line->GetType(), 4);
    ASSERT_EQ(line->GetStart(p), 1);
    ExpectPoint(p, {9.1, 9.2, 9.3});
    ASSERT_EQ(line->GetEnd(p), 1);
    ExpectPoint(p, {10.1, 10.2, 10.3});
    ASSERT_EQ(line->GetLineStyle(&n), 1);
    EXPECT_EQ(n, 99);
    QMXIDLPen* pen = nullptr;
    ASSERT_EQ(line->GetPen(&pen), 1);
    QMXDLAPIString name;
    ASSERT_EQ(pen->GetName(name), 1);
    EXPECT_EQ(Text(name), "DASHED");
    ASSERT_EQ(pen->GetStyle(&n), 1);
    EXPECT_EQ(n, fixtures::SampleAnnotationValues::kPenStyle);

    auto* line3D = Sample<QMXIDLAnnotationLine>(5);
    EXPECT_EQ(line3D->GetType(), 100);
    ASSERT_EQ(line3D->GetStart(p), 1);
    ExpectPoint(p, {11.1, 11.2, 11.3});
    ASSERT_EQ(line3D->GetEnd(p), 1);
    ExpectPoint(p, {12.1, 12.2, 12.3});
    // Stored 27: no style.
    ASSERT_EQ(line3D->GetLineStyle(&n), 1);
    EXPECT_EQ(n, 99);
    EXPECT_EQ(line3D->GetPen(&pen), 0);

    auto* polyline = Sample<QMXIDLAnnotationPolyLine>(6);
    ASSERT_EQ(polyline->GetVertexCount(&n), 1);
    EXPECT_EQ(n, 4);
    ASSERT_EQ(polyline->GetVertex(3, p), 1);
    ExpectPoint(p, {0, 1, 0.5});
    ASSERT_EQ(polyline->GetVertex(0, p), 1);
    ExpectPoint(p, {0, 0, 0});
    EXPECT_EQ(polyline->GetVertex(4, p), 0);

    auto* polygon = Sample<QMXIDLAnnotationPolygon>(7);
    ASSERT_EQ(polygon->GetVertexCount(&n), 1);
    EXPECT_EQ(n, 3);
    ASSERT_EQ(polygon->GetVertex(2, p), 1);
    ExpectPoint(p, {6, 6, 0});
    p[0] = -1;
    EXPECT_EQ(polygon->GetVertex(3, p), 0);
    EXPECT_EQ(polygon->GetVertex(-1, p), 0);
    EXPECT_EQ(p[0], -1.0);
    ASSERT_EQ(polygon->GetValue(&n), 1);
    EXPECT_EQ(n, 22);
}

TEST_F(AnnotationKinds, SketchTextSymbolAndText) {
    OpenSample();
    double p[3];
    double v;
    int n;
    QMXDLAPIString s;
    auto* sketch = Sample<QMXIDLAnnotationSketchText>(8);
    ASSERT_EQ(sketch->GetPosition(p), 1);
    ExpectPoint(p, {13.1, 13.2, 13.3});
    ASSERT_EQ(sketch->GetValue1(&v), 1);
    EXPECT_EQ(v, 2.5);
    ASSERT_EQ(sketch->GetText(s), 1);
    EXPECT_EQ(Text(s), "sketch \xc3\xa9");

    auto* symbol = Sample<QMXIDLAnnotationSymbol>(10);
    ASSERT_EQ(symbol->GetPosition(p), 1);
    ExpectPoint(p, {15.1, 15.2, 15.3});
    ASSERT_EQ(symbol->GetHasTransform(&n), 1);
    EXPECT_EQ(n, 1);
    ASSERT_EQ(symbol->GetValue1(&v), 1);
    EXPECT_EQ(v, 1.25);
    ASSERT_EQ(symbol->GetValue2(&v), 1);
    EXPECT_EQ(v, 3.5);
    ASSERT_EQ(symbol->GetCharCount1(&n), 1);
    EXPECT_EQ(n, 5);  // the length and the terminating zero
    ASSERT_EQ(symbol->GetCharCount2(&n), 1);
    EXPECT_EQ(n, 6);
    ASSERT_EQ(symbol->GetValue3(&v), 1);
    EXPECT_EQ(v, 0.0);
    ASSERT_EQ(symbol->GetText1(s), 1);
    EXPECT_EQ(Text(s), "GD&T");
    ASSERT_EQ(symbol->GetText2(s), 1);
    EXPECT_EQ(Text(s), "\xe2\x8c\x80 0.1");

    auto* text = Sample<QMXIDLAnnotationText>(11);
    ASSERT_EQ(text->GetText(s), 1);
    EXPECT_EQ(Text(s), "Note 1");
    ASSERT_EQ(text->GetPosition(p), 1);
    ExpectPoint(p, {16.1, 16.2, 16.3});
    ASSERT_EQ(text->GetTextFlag(&n), 1);
    EXPECT_EQ(n, 1);
    int present = 0;
    ASSERT_EQ(text->GetSecondText(&present, s), 1);
    EXPECT_EQ(present, 1);
    EXPECT_EQ(Text(s), "second line");
    ASSERT_EQ(text->GetLineAttributeValue(&n), 1);
    EXPECT_EQ(n, fixtures::SampleAnnotationValues::kLineAttributesWord1);

    QMXIDLFont* font = nullptr;
    ASSERT_EQ(text->GetFont(&font), 1);
    ASSERT_EQ(font->GetName(s), 1);
    EXPECT_EQ(Text(s), "Sample Font");
    ASSERT_EQ(font->GetHeight(&v), 1);
    EXPECT_EQ(v, 72 * 0.01905 / 72.0);
    // Flags 0x109.
    int bit = -1;
    using Slot = int (QMXIDLFont::*)(int*);
    const std::pair<Slot, int> bits[] = {{&QMXIDLFont::GetFlagBit0, 1}, {&QMXIDLFont::GetFlagBit1, 0},
                                         {&QMXIDLFont::GetFlagBit2, 0}, {&QMXIDLFont::GetFlagBit3, 1},
                                         {&QMXIDLFont::GetFlagBit4, 0}, {&QMXIDLFont::GetFlagBit5, 0},
                                         {&QMXIDLFont::GetFlagBit6, 0}, {&QMXIDLFont::IsFlagBit8Clear, 0}};
    for (const auto& [slot, expected] : bits) {
        ASSERT_EQ((font->*slot)(&bit), 1);
        EXPECT_EQ(bit, expected);
    }
}

TEST_F(AnnotationKinds, Containers) {
    OpenSample();
    double p[3];
    int n;
    QMXDLAPIString s;
    auto* table = Sample<QMXIDLAnnotationTable>(14);
    ASSERT_EQ(table->GetTableType(&n), 1);
    EXPECT_EQ(n, 5);
    ASSERT_EQ(table->GetTitle(s), 1);
    EXPECT_EQ(Text(s), "Bill of materials");
    ASSERT_EQ(table->GetValue(&n), 1);
    EXPECT_EQ(n, 24);
    ASSERT_EQ(table->GetChildCount(), 1);
    auto* inTable = dynamic_cast<QMXIDLAnnotationPoint*>(table->GetChild(0));
    ASSERT_NE(inTable, nullptr);
    ASSERT_EQ(inTable->GetKind(&n), 1);
    EXPECT_EQ(n, -1);  // stored 5

    EXPECT_EQ(Sample<QMXIDLAnnotationFileProperties>(15)->GetType(), 24);
    EXPECT_EQ(Sample<QMXIDLAnnotationFileProperties>(16)->GetType(), 32);

    auto* mass = Sample<QMXIDLAnnotationCenterOfMass>(17);
    ASSERT_EQ(mass->GetKind(&n), 1);
    EXPECT_EQ(n, 2);
    ASSERT_EQ(mass->GetPosition(p), 1);
    ExpectPoint(p, {19.1, 19.2, 19.3});
    ASSERT_EQ(mass->GetChildCount(), 1);

    auto* group = Sample<QMXIDLAnnotationGroup>(18);
    ASSERT_EQ(group->GetGroupType(&n), 1);
    EXPECT_EQ(n, 1);  // value1 2
    ASSERT_EQ(group->GetChildCount(), 2);
    auto* fill = dynamic_cast<QMXIDLAnnotationSolidFill*>(group->GetChild(1));
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->GetType(), 16);
    ASSERT_EQ(fill->GetChildCount(), 1);
    auto* inFill = dynamic_cast<QMXIDLAnnotationPoint*>(fill->GetChild(0));
    ASSERT_NE(inFill, nullptr);
    ASSERT_EQ(inFill->GetPosition(p), 1);
    ExpectPoint(p, {22.1, 22.2, 22.3});
}

TEST_F(AnnotationKinds, AnAssemblyRootHoldsItsLists) {
    const std::string path = dir.file("annotated.kvtasm");
    const std::size_t sets =
        fixtures::WriteAnnotatedAssembly(path, fixtures::ItemListOf({{29, {}, 0}, {1, {}, 0}, {17, {}, 0}, {18, {}, 0}}));
    QMXIDLDocument* document = nullptr;
    ASSERT_EQ(reader->OpenFile(QMXDLAPIString(path.c_str()), &document), QMXDLReader_FileLoad_OK);
    QMXIDLAnnotationNode* annotations = document->GetAnnotations();
    ASSERT_NE(annotations, nullptr);
    ASSERT_EQ(annotations->GetChildCount(), static_cast<int>(sets));
    auto* last = dynamic_cast<QMXIDLAnnotationNode*>(annotations->GetChild(annotations->GetChildCount() - 1));
    ASSERT_NE(last, nullptr);
    ASSERT_EQ(last->GetChildCount(), 2);
    EXPECT_EQ(last->GetChild(0)->GetType(), 29);
    EXPECT_EQ(last->GetChild(1)->GetType(), 18);
}

// A drawing's root: a node per sheet, then per view, whose bucket holds
// items; sheets and views without items get none.
TEST_F(AnnotationKinds, TheDrawingRootHoldsTheSheetsAndViewsWithItems) {
    struct Case {
        const char* name;
        std::vector<std::vector<ItemRecord>> sheets, views;
        std::vector<std::string> nodes;  // the types of each node's annotations
    };
    const ItemRecord text{18, ItemValues().set("text", std::u16string(u"NOTE")), 0};
    const ItemRecord point{1, {}, 0};
    const ItemRecord line{4, {}, 0};
    const Case cases[] = {
        {"the second view without items", {{text}, {}}, {{line, point}, {}}, {"18", "4 1"}},
        {"every sheet and view", {{text}, {point}}, {{line}, {point, point}}, {"18", "1", "4", "1 1"}},
        {"nothing but the second view", {{}, {}}, {{}, {ItemRecord{29, {}, 0}, point}}, {"29"}},
        {"items that make no annotation still make a node", {{{10, {}, 0}}, {}}, {{}, {}}, {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<fixtures::Bytes> sheets, views;
        for (const auto& items : c.sheets) sheets.push_back(fixtures::ItemListBytes(8000, items));
        for (const auto& items : c.views) views.push_back(fixtures::ItemListBytes(8000, items));
        const std::string path = dir.file("annotated.kvtdrw");
        fixtures::WriteAnnotatedDrawing(path, sheets, views);
        QMXIDLDocument* document = nullptr;
        ASSERT_EQ(reader->OpenFile(QMXDLAPIString(path.c_str()), &document), QMXDLReader_FileLoad_OK);
        QMXIDLAnnotationNode* drawingRoot = document->GetAnnotations();
        ASSERT_NE(drawingRoot, nullptr);
        ASSERT_EQ(drawingRoot->GetChildCount(), static_cast<int>(c.nodes.size()));
        for (int i = 0; i < drawingRoot->GetChildCount(); ++i) {
            auto* node = dynamic_cast<QMXIDLAnnotationNode*>(drawingRoot->GetChild(i));
            ASSERT_NE(node, nullptr);
            std::string types;
            for (int k = 0; k < node->GetChildCount(); ++k)
                types += (k ? " " : "") + std::to_string(node->GetChild(k)->GetType());
            EXPECT_EQ(types, c.nodes[static_cast<std::size_t>(i)]) << "node " << i;
        }
    }
}

TEST(AnnotationDocument, ADocumentWithoutDisplayListsHasNoAnnotations) {
    QMXDLDocument document(nullptr, 0);
    EXPECT_EQ(document.GetAnnotations(), nullptr);
    EXPECT_EQ(document.GetAnnotations(), nullptr);
}

TEST(AnnotationLineStyles, ConversionTable) {
    const std::pair<int, int> cases[] = {{0, 0},   {1, 1},   {25, 25}, {26, 99}, {27, 99}, {29, 99},
                                         {30, 30}, {31, 31}, {34, 34}, {35, 99}, {-1, 99}, {99, 99},
                                         {1000, 99}, {INT32_MIN, 99}};
    for (const auto& [stored, answered] : cases) EXPECT_EQ(ConvertAnnotationLineStyle(stored), answered) << stored;
}

// The kinds built over loose items of this test, by code.
template <class R>
struct LooseItem {
    explicit LooseItem(int type) {
        item.type = type;
        item.data = record = new R;
    }
    uoDisplayItem_c item;
    R* record;
};

TEST(AnnotationLineStyles, ArcLineAndTriangleConvertAndPlainKindsHaveNone) {
    for (int stored : {0, 25, 26, 30, 34, 35, -5}) {
        const int expected = ConvertAnnotationLineStyle(stored);
        int style = -1;
        LooseItem<uoDisplayArc3D_c> arc3D(101);
        arc3D.record->lineStyle = stored;
        EXPECT_EQ(QMXDLAnnotationArc(&arc3D.item).GetLineStyle(&style), 1);
        EXPECT_EQ(style, expected);
        LooseItem<uoDisplayLine3D_c> line3D(100);
        line3D.record->lineStyle = stored;
        EXPECT_EQ(QMXDLAnnotationLine(&line3D.item, nullptr).GetLineStyle(&style), 1);
        EXPECT_EQ(style, expected);
        LooseItem<uoDisplayTriangle_c> triangle(103);
        triangle.record->lineStyle = stored;
        EXPECT_EQ(QMXDLAnnotationTriangle(&triangle.item).GetLineStyle(&style), 1);
        EXPECT_EQ(style, expected);
        LooseItem<uoDisplayArc_c> arc(2);
        arc.record->lineStyle = stored;
        EXPECT_EQ(QMXDLAnnotationArc(&arc.item).GetLineStyle(&style), 1);
        EXPECT_EQ(style, 99);
    }
}

TEST(AnnotationCodes, MappedCodesAnswerMinusOneOutsideTheirRange) {
    for (const auto& [stored, expected] : std::vector<std::pair<int, int>>{{0, 0}, {4, 4}, {5, -1}, {-1, -1}}) {
        LooseItem<uoDisplayPoint_c> point(1);
        point.record->pointKind = stored;
        int got = 7;
        EXPECT_EQ(QMXDLAnnotationPoint(&point.item).GetKind(&got), 1);
        EXPECT_EQ(got, expected);
        LooseItem<uoDisplayCentreOfMass_c> mass(33);
        mass.record->massKind = static_cast<DWORD>(stored);
        EXPECT_EQ(QMXDLAnnotationCenterOfMass(&mass.item).GetKind(&got), 1);
        EXPECT_EQ(got, expected);
    }
    for (const auto& [stored, expected] : std::vector<std::pair<int, int>>{{0, 0}, {11, 11}, {12, -1}, {-3, -1}}) {
        LooseItem<uoDisplayArrowHead_c> arrow(102);
        arrow.record->style = stored;
        int got = 7;
        EXPECT_EQ(QMXDLAnnotationArrowHead(&arrow.item).GetStyle(&got), 1);
        EXPECT_EQ(got, expected);
    }
    for (const auto& [stored, expected] : std::vector<std::pair<int, int>>{{0, 0}, {5, 5}, {6, -1}, {-1, -1}}) {
        LooseItem<uoDisplayGTableItem_c> table(23);
        table.record->value2 = stored;
        int got = 7;
        EXPECT_EQ(QMXDLAnnotationTable(&table.item).GetTableType(&got), 1);
        EXPECT_EQ(got, expected);
    }
    for (const auto& [stored, expected] : std::vector<std::pair<int, int>>{{2, 1}, {1, 0}, {0, -1}, {7, -1}}) {
        LooseItem<uoDisplayGroup_c> group(29);
        group.record->value1 = stored;
        int got = 7;
        EXPECT_EQ(QMXDLAnnotationGroup(&group.item).GetGroupType(&got), 1);
        EXPECT_EQ(got, expected);
    }
}

TEST(AnnotationFontsAndPens, HeightAndKindChecks) {
    LooseItem<uoDisplayFont_c> font(10);
    font.record->pointSize = 72;
    double height = 0;
    EXPECT_EQ(QMXDLFont(&font.item).GetHeight(&height), 1);
    EXPECT_DOUBLE_EQ(height, 0.01905);
    font.record->height = 0.005;
    EXPECT_EQ(QMXDLFont(&font.item).GetHeight(&height), 1);
    EXPECT_EQ(height, 0.005);
    // A font made for a pen item, or for a font item of kind 14, has no
    // record.
    LooseItem<uoDisplayUserPen_c> pen(12);
    QMXDLAPIString name("unchanged");
    EXPECT_EQ(QMXDLFont(&pen.item).GetName(name), 0);
    EXPECT_EQ(Text(name), "unchanged");
    LooseItem<uoDisplayFont_c> font14(14);
    EXPECT_EQ(QMXDLFont(&font14.item).GetHeight(&height), 0);
    int style = 3;
    EXPECT_EQ(QMXDLPen(&font.item).GetStyle(&style), 0);
    EXPECT_EQ(QMXDLPen(nullptr).GetName(name), 0);
    EXPECT_EQ(style, 3);
    EXPECT_EQ(QMXDLFont(nullptr).GetHeight(&height), 0);
}

// Every slot with a pointer out-parameter answers 0 for null and writes
// nothing; the same slots of a kind made for an item of another kind, or
// for an item without a record, answer 0 too.
TEST(AnnotationOutParameters, NullOutParametersAndMissingRecordsAnswerZero) {
    LooseItem<uoDisplayPoint_c> point(1);
    LooseItem<uoDisplayArc3D_c> arc(101);
    LooseItem<uoDisplayEllipse_c> ellipse(3);
    LooseItem<uoDisplayLine_c> line(4);
    LooseItem<uoDisplayParabola_c> parabola(13);
    LooseItem<uoDisplayPolygon_c> polygon(6);
    LooseItem<uoDisplayPolyline_c> polyline(5);
    LooseItem<uoDisplayArrowHead_c> arrow(102);
    LooseItem<uoDisplayTriangle_c> triangle(103);
    LooseItem<uoDisplaySketchText_c> sketch(8);
    LooseItem<uoDisplaySymbol_c> symbol(19);
    LooseItem<uoDisplayText_c> text(18);
    LooseItem<uoDisplayGTableItem_c> table(23);
    LooseItem<uoDisplayGroup_c> group(29);
    LooseItem<uoDisplayCentreOfMass_c> mass(33);
    LooseItem<uoDisplayFont_c> font(10);
    LooseItem<uoDisplayUserPen_c> pen(12);
    uoDisplayItem_c noRecord;
    noRecord.type = 1;

    double d = 0;
    int i = 0;
    double p[3] = {};
    struct Case {
        const char* name;
        std::function<int(const uoDisplayItem_c*, bool)> slot;  // (item, null out)
        const uoDisplayItem_c* item;
    };
    auto D = [&](bool null) { return null ? nullptr : &d; };
    auto I = [&](bool null) { return null ? nullptr : &i; };
    auto P = [&](bool null) { return null ? nullptr : p; };
    const Case cases[] = {
        {"point position", [&](auto* it, bool n) { return QMXDLAnnotationPoint(it).GetPosition(P(n)); }, &point.item},
        {"point kind", [&](auto* it, bool n) { return QMXDLAnnotationPoint(it).GetKind(I(n)); }, &point.item},
        {"arc centre", [&](auto* it, bool n) { return QMXDLAnnotationArc(it).GetCenter(P(n)); }, &arc.item},
        {"arc start", [&](auto* it, bool n) { return QMXDLAnnotationArc(it).GetStart(P(n)); }, &arc.item},
        {"arc end", [&](auto* it, bool n) { return QMXDLAnnotationArc(it).GetEnd(P(n)); }, &arc.item},
        {"arc normal", [&](auto* it, bool n) { return QMXDLAnnotationArc(it).GetNormal(&d, &d, D(n)); }, &arc.item},
        {"arc style", [&](auto* it, bool n) { return QMXDLAnnotationArc(it).GetLineStyle(I(n)); }, &arc.item},
        {"ellipse centre", [&](auto* it, bool n) { return QMXDLAnnotationEllipse(it).GetCenter(P(n)); }, &ellipse.item},
        {"ellipse axis", [&](auto* it, bool n) { return QMXDLAnnotationEllipse(it).GetAxis1(D(n), &d, &d); },
         &ellipse.item},
        {"ellipse value", [&](auto* it, bool n) { return QMXDLAnnotationEllipse(it).GetValue1Again(D(n)); },
         &ellipse.item},
        {"line start", [&](auto* it, bool n) { return QMXDLAnnotationLine(it, nullptr).GetStart(P(n)); }, &line.item},
        {"line style", [&](auto* it, bool n) { return QMXDLAnnotationLine(it, nullptr).GetLineStyle(I(n)); },
         &line.item},
        {"line pen",
         [&](auto* it, bool n) {
             QMXIDLPen* out = nullptr;
             return QMXDLAnnotationLine(it, nullptr).GetPen(n ? nullptr : &out);
         },
         &line.item},
        {"parabola axis", [&](auto* it, bool n) { return QMXDLAnnotationParabola(it).GetAxis(&d, D(n), &d); },
         &parabola.item},
        {"parabola point", [&](auto* it, bool n) { return QMXDLAnnotationParabola(it).GetPoint4(P(n)); },
         &parabola.item},
        {"polygon count", [&](auto* it, bool n) { return QMXDLAnnotationPolygon(it).GetVertexCount(I(n)); },
         &polygon.item},
        {"polygon value", [&](auto* it, bool n) { return QMXDLAnnotationPolygon(it).GetValue(I(n)); }, &polygon.item},
        {"polyline count", [&](auto* it, bool n) { return QMXDLAnnotationPolyLine(it).GetVertexCount(I(n)); },
         &polyline.item},
        {"arrow point", [&](auto* it, bool n) { return QMXDLAnnotationArrowHead(it).GetPoint(P(n)); }, &arrow.item},
        {"arrow direction", [&](auto* it, bool n) { return QMXDLAnnotationArrowHead(it).GetDirection2(D(n), &d, &d); },
         &arrow.item},
        {"arrow style", [&](auto* it, bool n) { return QMXDLAnnotationArrowHead(it).GetStyle(I(n)); }, &arrow.item},
        {"triangle vertex", [&](auto* it, bool n) { return QMXDLAnnotationTriangle(it).GetVertex(0, P(n)); },
         &triangle.item},
        {"triangle value", [&](auto* it, bool n) { return QMXDLAnnotationTriangle(it).GetValue(I(n)); },
         &triangle.item},
        {"sketch value", [&](auto* it, bool n) { return QMXDLAnnotationSketchText(it).GetValue1(D(n)); },
         &sketch.item},
        {"symbol count", [&](auto* it, bool n) { return QMXDLAnnotationSymbol(it).GetCharCount2(I(n)); },
         &symbol.item},
        {"symbol value", [&](auto* it, bool n) { return QMXDLAnnotationSymbol(it).GetValue3(D(n)); }, &symbol.item},
        {"text flag",
         [&](auto* it, bool n) { return QMXDLAnnotationText(it, nullptr, nullptr, 1).GetTextFlag(I(n)); },
         &text.item},
        {"text attributes",
         [&](auto* it, bool n) { return QMXDLAnnotationText(it, nullptr, nullptr, 0).GetLineAttributeValue(I(n)); },
         &text.item},
        {"text font",
         [&](auto* it, bool n) {
             QMXIDLFont* out = nullptr;
             return QMXDLAnnotationText(it, nullptr, nullptr, 0).GetFont(n ? nullptr : &out);
         },
         &text.item},
        {"text second",
         [&](auto* it, bool n) {
             QMXDLAPIString s;
             return QMXDLAnnotationText(it, nullptr, nullptr, 0).GetSecondText(I(n), s);
         },
         &text.item},
        {"table type", [&](auto* it, bool n) { return QMXDLAnnotationTable(it).GetTableType(I(n)); }, &table.item},
        {"group type", [&](auto* it, bool n) { return QMXDLAnnotationGroup(it).GetGroupType(I(n)); }, &group.item},
        {"mass position", [&](auto* it, bool n) { return QMXDLAnnotationCenterOfMass(it).GetPosition(P(n)); },
         &mass.item},
        {"font height", [&](auto* it, bool n) { return QMXDLFont(it).GetHeight(D(n)); }, &font.item},
        {"font bit", [&](auto* it, bool n) { return QMXDLFont(it).GetFlagBit5(I(n)); }, &font.item},
        {"font bit 8", [&](auto* it, bool n) { return QMXDLFont(it).IsFlagBit8Clear(I(n)); }, &font.item},
        {"pen style", [&](auto* it, bool n) { return QMXDLPen(it).GetStyle(I(n)); }, &pen.item},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.slot(c.item, false), 1) << c.name;
        EXPECT_EQ(c.slot(c.item, true), 0) << c.name << " (null out-parameter)";
        // No record: an item of another kind, no item, an item of the kind
        // without its record.
        const uoDisplayItem_c* other = c.item == &point.item ? &arc.item : &point.item;
        EXPECT_EQ(c.slot(other, false), 0) << c.name << " (another kind)";
        EXPECT_EQ(c.slot(nullptr, false), 0) << c.name << " (no item)";
        uoDisplayItem_c empty;
        empty.type = c.item->type;
        EXPECT_EQ(c.slot(&empty, false), 0) << c.name << " (no record)";
    }
    EXPECT_EQ(QMXDLAnnotationPoint(&noRecord).GetType(), 1);
    EXPECT_EQ(QMXDLAnnotationFileProperties(&noRecord).GetType(), 0);
    EXPECT_EQ(QMXDLAnnotationArc(nullptr).GetType(), 2);
    EXPECT_EQ(QMXDLAnnotationLine(nullptr, nullptr).GetType(), 4);
}

// A record's counts come with the item: a polygon whose count says more
// than it holds points for (none at all), or a negative count, gives no
// vertex.
TEST(AnnotationOutParameters, CountsWithoutPointsGiveNoVertex) {
    LooseItem<uoDisplayPolygon_c> polygon(6);
    polygon.record->pointCount = 5;
    double p[3] = {};
    EXPECT_EQ(QMXDLAnnotationPolygon(&polygon.item).GetVertex(0, p), 0);
    LooseItem<uoDisplayPolyline_c> polyline(5);
    polyline.record->pointCount = -2;
    EXPECT_EQ(QMXDLAnnotationPolyLine(&polyline.item).GetVertex(0, p), 0);
    EXPECT_EQ(QMXDLAnnotationPolyLine(&polyline.item).GetVertex(-1, p), 0);
}

}  // namespace
}  // namespace qmdl
