// Drawings written by another writer (write_drawings.py, made from the byte
// layouts alone) open through the installed reader API: their sheets, the
// models they reference, their camera and the annotation tree of their
// display items are what the writer's expectations file says. Only the
// installed headers are used, and only the shared library is linked.
//
// The drawing object and the annotation interfaces are used only where the
// installed headers declare them (they are looked up through templates), so
// the test builds against every stage of the reader API.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <qmdlreader/api/component.h>
#include <qmdlreader/api/component_tree.h>
#include <qmdlreader/api/document.h>
#include <qmdlreader/api/part.h>
#include <qmdlreader/api/part_tessellation.h>
#include <qmdlreader/api/reader.h>
#include <qmdlreader/document/file_load_result.h>
#if __has_include(<qmdlreader/api/drawing.h>)
#include <qmdlreader/api/drawing.h>
#endif
#if __has_include(<qmdlreader/api/annotation_node.h>)
#include <qmdlreader/api/annotation_node.h>
#endif
#if __has_include(<qmdlreader/api/annotation_containers.h>)
#include <qmdlreader/api/annotation_containers.h>
#endif
#if __has_include(<qmdlreader/api/annotation_geometry.h>)
#include <qmdlreader/api/annotation_geometry.h>
#endif
#if __has_include(<qmdlreader/api/annotation_texts.h>)
#include <qmdlreader/api/annotation_texts.h>
#endif
#if __has_include(<qmdlreader/api/font.h>)
#include <qmdlreader/api/font.h>
#endif
#if __has_include(<qmdlreader/api/pen.h>)
#include <qmdlreader/api/pen.h>
#endif

// The annotation interfaces by their names; complete only when a header
// above declares them.
namespace qmdl {
class QMXIDLAnnotationNodeBase;
class QMXIDLAnnotationArc;
class QMXIDLAnnotationArrowHead;
class QMXIDLAnnotationCenterOfMass;
class QMXIDLAnnotationEllipse;
class QMXIDLAnnotationGroup;
class QMXIDLAnnotationLine;
class QMXIDLAnnotationParabola;
class QMXIDLAnnotationPoint;
class QMXIDLAnnotationPolygon;
class QMXIDLAnnotationPolyLine;
class QMXIDLAnnotationSketchText;
class QMXIDLAnnotationSymbol;
class QMXIDLAnnotationTable;
class QMXIDLAnnotationText;
class QMXIDLFont;
class QMXIDLPen;
}  // namespace qmdl

namespace {

using namespace qmdl;

template <class T>
concept Complete = requires { sizeof(T); };

// T, as a name that depends on N, so that a template body may use what the
// headers do not declare yet.
template <class T, int N>
struct Late {
    using type = T;
};

struct ExpectedDrawing {
    std::string file;
    int result = 0;
    unsigned version = 0;
    int sheets = 0;
    int active = -1;
    std::vector<std::string> models;
    int annotationLists = 0;
    // "annot DEPTH TYPE node|item CHILDREN" and, behind " | ", the kind's
    // values.
    std::vector<std::string> structure;
    std::vector<std::string> details;
};

std::string Trim(const std::string& s) {
    const auto end = s.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}

bool ReadExpectation(const std::string& file, ExpectedDrawing& want) {
    std::ifstream in(std::string(QMDL_INTEROP_DIR) + "/drawing_expectations.txt");
    std::string line;
    bool inside = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "drawing") {
            std::string name;
            words >> name;
            if (inside) {
                return true;
            }
            inside = name == file;
            if (inside) {
                want.file = name;
                words >> want.result >> want.version;
            }
        } else if (!inside) {
            continue;
        } else if (key == "sheets") {
            std::string activeWord;
            words >> want.sheets >> activeWord >> want.active;
        } else if (key == "model") {
            want.models.push_back(Trim(line));
        } else if (key == "annotations") {
            words >> want.annotationLists;
        } else if (key == "annot") {
            const auto bar = line.find(" | ");
            want.structure.push_back(Trim(line.substr(0, bar)));
            want.details.push_back(bar == std::string::npos ? std::string() : Trim(line.substr(bar + 3)));
        } else if (key == "end") {
            return true;
        }
    }
    return inside;
}

std::string Text(const QMXDLAPIString& s) {
    const char* text = s;
    return text ? text : "";
}

// A text as one word: "-" for empty, "_" for spaces.
std::string Word(const std::string& s) {
    if (s.empty()) {
        return "-";
    }
    std::string out = s;
    for (char& c : out) {
        if (c == ' ') {
            c = '_';
        }
    }
    return out;
}

std::string G(double x) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", x);
    return buffer;
}

std::string Points(const double* p, int n) {
    std::string out;
    for (int i = 0; i < 3 * n; ++i) {
        out += (i ? " " : "") + G(p[i]);
    }
    return out;
}

std::string BaseName(const std::string& file) { return file.substr(0, file.rfind('.')); }

// --- the drawing object --------------------------------------------------------

template <int N = 0>
void ExpectDrawingObject(QMXIDLDocument* doc, const ExpectedDrawing& want) {
    using Drawing = typename Late<QMXIDLDrawing, N>::type;
    if constexpr (requires(Drawing* d) {
                      d->GetSheetCount();
                      d->GetActiveSheetIndex();
                      d->GetModelCount();
                      d->GetModel(0);
                  }) {
        Drawing* drawing = doc->GetDrawing();
        ASSERT_NE(drawing, nullptr);
        EXPECT_EQ(doc->GetDrawing(), drawing);
        EXPECT_EQ(drawing->GetSheetCount(), want.sheets);
        EXPECT_EQ(drawing->GetActiveSheetIndex(), want.active);
        const int count = drawing->GetModelCount();
        EXPECT_EQ(count, static_cast<int>(want.models.size()));
        EXPECT_EQ(drawing->GetModel(-1), nullptr);
        EXPECT_EQ(drawing->GetModel(count), nullptr);
        for (int i = 0; i < count && i < static_cast<int>(want.models.size()); ++i) {
            SCOPED_TRACE("model " + std::to_string(i));
            QMXIDLComponentTree* tree = drawing->GetModel(i);
            ASSERT_NE(tree, nullptr);
            std::string got;
            if (QMXIDLPart* part = tree->GetPart()) {
                QMXIDLPartTessellation* tess = part->GetTessellation();
                got = "model part " + std::to_string(tess ? tess->GetBodyCount() : -1);
                EXPECT_EQ(tree->GetRootComponent(), nullptr);
            } else if (QMXIDLComponent* root = tree->GetRootComponent()) {
                got = "model assembly " + Text(root->GetFullName());
            }
            EXPECT_EQ(got, want.models[i]);
        }
    } else {
        GTEST_SKIP() << "the installed headers declare no drawing interface yet";
    }
}

// --- the annotation tree -------------------------------------------------------

template <class Kind, class Base>
Kind* As(Base* base) {
    return dynamic_cast<Kind*>(base);
}

template <class Font>
std::string FontText(Font* font) {
    QMXDLAPIString name;
    if (font == nullptr || font->GetName(name) != 1) {
        return "font none";
    }
    double height = 0.0;
    font->GetHeight(&height);
    int bits[7] = {};
    font->GetFlagBit0(&bits[0]);
    font->GetFlagBit1(&bits[1]);
    font->GetFlagBit2(&bits[2]);
    font->GetFlagBit3(&bits[3]);
    font->GetFlagBit4(&bits[4]);
    font->GetFlagBit5(&bits[5]);
    font->GetFlagBit6(&bits[6]);
    int clear = -1;
    font->IsFlagBit8Clear(&clear);
    std::string out = "font " + Word(Text(name)) + " " + G(height);
    for (int b : bits) {
        out += " " + std::to_string(b);
    }
    return out + " " + std::to_string(clear);
}

// The kind's values, in the writer's words.
template <int N, class Base>
std::string Details(Base* a) {
    using Point = typename Late<QMXIDLAnnotationPoint, N>::type;
    using Arc = typename Late<QMXIDLAnnotationArc, N>::type;
    using Ellipse = typename Late<QMXIDLAnnotationEllipse, N>::type;
    using Line = typename Late<QMXIDLAnnotationLine, N>::type;
    using PolyLine = typename Late<QMXIDLAnnotationPolyLine, N>::type;
    using Polygon = typename Late<QMXIDLAnnotationPolygon, N>::type;
    using SketchText = typename Late<QMXIDLAnnotationSketchText, N>::type;
    using Parabola = typename Late<QMXIDLAnnotationParabola, N>::type;
    using TextKind = typename Late<QMXIDLAnnotationText, N>::type;
    using Symbol = typename Late<QMXIDLAnnotationSymbol, N>::type;
    using Table = typename Late<QMXIDLAnnotationTable, N>::type;
    using Group = typename Late<QMXIDLAnnotationGroup, N>::type;
    using CenterOfMass = typename Late<QMXIDLAnnotationCenterOfMass, N>::type;
    using ArrowHead = typename Late<QMXIDLAnnotationArrowHead, N>::type;
    using Font = typename Late<QMXIDLFont, N>::type;
    using Pen = typename Late<QMXIDLPen, N>::type;
    double p[12] = {};
    double x = 0, y = 0, z = 0, x2 = 0, y2 = 0, z2 = 0;
    int i = 0;
    QMXDLAPIString s, s2;
    switch (a->GetType()) {
    case 1:
        if (auto* k = As<Point>(a); k && k->GetPosition(p) && k->GetKind(&i)) {
            return "pos " + Points(p, 1) + " kind " + std::to_string(i);
        }
        break;
    case 2:
    case 101:
        if (auto* k = As<Arc>(a); k && k->GetCenter(p) && k->GetStart(p + 3) && k->GetEnd(p + 6) &&
                                   k->GetNormal(&p[9], &p[10], &p[11]) && k->GetLineStyle(&i)) {
            return Points(p, 4) + " style " + std::to_string(i);
        }
        break;
    case 3:
        if (auto* k = As<Ellipse>(a); k && k->GetCenter(p) && k->GetMajorPoint(p + 3) && k->GetMinorPoint(p + 6) &&
                                       k->GetAxis1(&x, &y, &z) && k->GetAxis2(&x2, &y2, &z2)) {
            double v1 = 0, v2 = 0;
            k->GetValue1(&v1);
            k->GetValue1Again(&v2);
            const double axes[6] = {x, y, z, x2, y2, z2};
            return Points(p, 3) + " " + Points(axes, 2) + " " + G(v1) + " " + G(v2);
        }
        break;
    case 4:
    case 100:
        if (auto* k = As<Line>(a); k && k->GetStart(p) && k->GetEnd(p + 3) && k->GetLineStyle(&i)) {
            std::string pen = "pen -";
            Pen* pn = nullptr;
            if (k->GetPen(&pn) == 1) {
                QMXDLAPIString name;
                int style = 0;
                pen = pn && pn->GetName(name) == 1 && pn->GetStyle(&style) == 1
                          ? "pen " + Word(Text(name)) + " " + std::to_string(style)
                          : "pen none";
            }
            EXPECT_EQ(k->GetPen(nullptr), 0);
            return Points(p, 2) + " style " + std::to_string(i) + " " + pen;
        }
        break;
    case 5:
        if (auto* k = As<PolyLine>(a); k && k->GetVertexCount(&i)) {
            std::string out = std::to_string(i);
            for (int v = 0; v < i; ++v) {
                k->GetVertex(v, p);
                out += " " + Points(p, 1);
            }
            EXPECT_EQ(k->GetVertex(i, p), 0);
            EXPECT_EQ(k->GetVertex(-1, p), 0);
            return out;
        }
        break;
    case 6:
        if (auto* k = As<Polygon>(a); k && k->GetVertexCount(&i)) {
            std::string out = std::to_string(i);
            for (int v = 0; v < i; ++v) {
                k->GetVertex(v, p);
                out += " " + Points(p, 1);
            }
            EXPECT_EQ(k->GetVertex(i, p), 0);
            int value = 0;
            k->GetValue(&value);
            return out + " value " + std::to_string(value);
        }
        break;
    case 8:
        if (auto* k = As<SketchText>(a); k && k->GetPosition(p) && k->GetValue1(&x) && k->GetText(s)) {
            return "pos " + Points(p, 1) + " value " + G(x) + " text " + Word(Text(s));
        }
        break;
    case 13:
        if (auto* k = As<Parabola>(a); k && k->GetPoint1(p) && k->GetPoint2(p + 3) && k->GetPoint3(p + 6) &&
                                        k->GetPoint4(p + 9) && k->GetAxis(&x, &y, &z)) {
            const double axis[3] = {x, y, z};
            return Points(p, 4) + " " + Points(axis, 1);
        }
        break;
    case 18:
        if (auto* k = As<TextKind>(a); k && k->GetText(s) && k->GetPosition(p) && k->GetTextFlag(&i)) {
            Font* font = nullptr;
            EXPECT_EQ(k->GetFont(nullptr), 0);
            EXPECT_EQ(k->GetFont(&font), 1);
            int line = -1, present = -1;
            k->GetLineAttributeValue(&line);
            EXPECT_EQ(k->GetSecondText(&present, s2), 1);
            return "text " + Word(Text(s)) + " pos " + Points(p, 1) + " flag " + std::to_string(i) + " " +
                   FontText(font) + " line " + std::to_string(line) + " second " +
                   (present == 1 ? Word(Text(s2)) : "none");
        }
        break;
    case 19:
        if (auto* k = As<Symbol>(a); k && k->GetPosition(p)) {
            int has = 0, c1 = 0, c2 = 0;
            k->GetHasTransform(&has);
            k->GetValue1(&x);
            k->GetValue2(&y);
            k->GetCharCount1(&c1);
            k->GetCharCount2(&c2);
            k->GetText1(s);
            k->GetText2(s2);
            return "pos " + Points(p, 1) + " transform " + std::to_string(has) + " " + G(x) + " " + G(y) +
                   " counts " + std::to_string(c1) + " " + std::to_string(c2) + " texts " + Word(Text(s)) + " " +
                   Word(Text(s2));
        }
        break;
    case 23:
        if (auto* k = As<Table>(a); k && k->GetTableType(&i) && k->GetTitle(s)) {
            int value = 0;
            k->GetValue(&value);
            return "type " + std::to_string(i) + " title " + Word(Text(s)) + " value " + std::to_string(value);
        }
        break;
    case 29:
        if (auto* k = As<Group>(a); k && k->GetGroupType(&i)) {
            return "group " + std::to_string(i);
        }
        break;
    case 33:
        if (auto* k = As<CenterOfMass>(a); k && k->GetKind(&i) && k->GetPosition(p)) {
            return "kind " + std::to_string(i) + " pos " + Points(p, 1);
        }
        break;
    case 102:
        if (auto* k = As<ArrowHead>(a)) {
            return k->GetPoint(p) == 0 ? "norecord" : "record " + Points(p, 1);
        }
        break;
    default:
        return "";
    }
    return "no kind object";
}

template <int N, class Node>
void Walk(Node* node, int depth, std::vector<std::string>& structure, std::vector<std::string>& details) {
    using Kinds = typename Late<QMXIDLAnnotationText, N>::type;
    const int count = node->GetChildCount();
    EXPECT_EQ(node->GetChild(-1), nullptr);
    EXPECT_EQ(node->GetChild(count), nullptr);
    for (int i = 0; i < count; ++i) {
        auto* child = node->GetChild(i);
        if (child == nullptr) {
            structure.push_back("null child");
            details.push_back("");
            continue;
        }
        EXPECT_NE(child->IsNode(), child->IsItem());
        Node* inner = child->IsNode() ? dynamic_cast<Node*>(child) : nullptr;
        structure.push_back("annot " + std::to_string(depth) + " " + std::to_string(child->GetType()) + " " +
                            (child->IsNode() ? "node " : "item ") + std::to_string(inner ? inner->GetChildCount() : 0));
        if constexpr (Complete<Kinds>) {
            details.push_back(Details<N>(child));
        } else {
            details.push_back("");
        }
        if (inner != nullptr) {
            Walk<N>(inner, depth + 1, structure, details);
        }
    }
}

template <int N = 0>
void ExpectAnnotations(QMXIDLDocument* doc, const ExpectedDrawing& want) {
    using Node = typename Late<QMXIDLAnnotationNode, N>::type;
    using Kinds = typename Late<QMXIDLAnnotationText, N>::type;
    if constexpr (requires(Node* n) {
                      n->GetChildCount();
                      n->GetChild(0)->GetType();
                      n->GetChild(0)->IsNode();
                  }) {
        Node* root = doc->GetAnnotations();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(doc->GetAnnotations(), root);
        EXPECT_EQ(root->GetChildCount(), want.annotationLists);
        std::vector<std::string> structure, details;
        Walk<N>(root, 0, structure, details);
        EXPECT_EQ(structure.size(), want.structure.size());
        for (std::size_t i = 0; i < structure.size() && i < want.structure.size(); ++i) {
            EXPECT_EQ(structure[i], want.structure[i]) << "annotation " << i;
        }
        if constexpr (Complete<Kinds>) {
            ASSERT_EQ(details.size(), want.details.size()) << "the trees differ: see above";
            for (std::size_t i = 0; i < details.size(); ++i) {
                EXPECT_EQ(details[i], want.details[i]) << "annotation " << i << ": " << want.structure[i];
            }
        } else {
            ADD_FAILURE() << "the annotation tree is there but not its kinds: include their header above";
        }
    } else {
        GTEST_SKIP() << "the installed headers declare no annotation tree yet";
    }
}

// --- one drawing ---------------------------------------------------------------

class InteropDrawing : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(ReadExpectation(GetParam(), want)) << "no expectations for " << GetParam();
        reader = QMXIDLReader::CreateDLReader();
        ASSERT_NE(reader, nullptr);
        const std::string path = std::string(QMDL_INTEROP_DIR) + "/" + want.file;
        result = reader->OpenFile(QMXDLAPIString(path.c_str()), &doc);
    }
    void TearDown() override { QMXIDLReader::DestroyDLReader(reader); }

    ExpectedDrawing want;
    QMXIDLReader* reader = nullptr;
    QMXIDLDocument* doc = nullptr;
    int result = -1;
};

TEST_P(InteropDrawing, OpensAsADrawingWithTheFixedCamera) {
    ASSERT_EQ(result, want.result);
    if (want.result != QMXDLReader_FileLoad_OK) {
        EXPECT_EQ(doc, nullptr);
        return;
    }
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->IsDrawing());
    EXPECT_FALSE(doc->IsPart());
    EXPECT_FALSE(doc->IsAssembly());
    EXPECT_EQ(doc->GetVersion(), want.version);
    EXPECT_EQ(Text(doc->GetName()), BaseName(want.file));
    EXPECT_EQ(doc->GetComponentTree(), nullptr);
    EXPECT_EQ(doc->GetComponentTree(), nullptr);
    QMXDLAPICamera* camera = doc->GetCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(doc->GetCamera(), camera);
    const float x = 0.4f, y = 0.2f;
    EXPECT_EQ(camera->GetPosition().x, double{x});
    EXPECT_EQ(camera->GetPosition().y, double{y});
    EXPECT_EQ(camera->GetPosition().z, 1.0);
    EXPECT_EQ(camera->GetTarget().x, double{x});
    EXPECT_EQ(camera->GetTarget().y, double{y});
    EXPECT_EQ(camera->GetTarget().z, 0.0);
    EXPECT_EQ(camera->GetUpVec().x, 0.0);
    EXPECT_EQ(camera->GetUpVec().y, 1.0);
    EXPECT_EQ(camera->GetUpVec().z, 0.0);
    EXPECT_EQ(camera->GetWidth(), 0.5f);
    EXPECT_EQ(camera->GetHeight(), 0.5f);
}

TEST_P(InteropDrawing, SheetsAndReferencedModelsAreAsWritten) {
    ASSERT_EQ(result, want.result);
    if (want.result != QMXDLReader_FileLoad_OK) {
        EXPECT_EQ(doc, nullptr);
        return;
    }
    ASSERT_NE(doc, nullptr);
    ExpectDrawingObject(doc, want);
}

TEST_P(InteropDrawing, AnnotationTreeFollowsTheDisplayItems) {
    ASSERT_EQ(result, want.result);
    if (want.result != QMXDLReader_FileLoad_OK) {
        EXPECT_EQ(doc, nullptr);
        return;
    }
    ASSERT_NE(doc, nullptr);
    ExpectAnnotations(doc, want);
}

// The writer's documents: display-list versions on both sides of the
// records' gates (3945 keeps buckets and models inline, 3946 in "VBLists"),
// each as a compound file, a compound file with compressed streams and a zip
// container, and at the narrower gates as a compound file; two with narrow
// text; a drawing without an active sheet or models; one whose model lies in
// a folder below it; drawings whose views and "VBLists" buckets disagree.
const char* const kDrawings[] = {
    "drawing-1500-cfb.kvtdrw", "drawing-1862-cfb.kvtdrw", "drawing-2340-cfb.kvtdrw", "drawing-4300-cfb.kvtdrw",
    "drawing-5193-cfb.kvtdrw", "drawing-7200-cfb.kvtdrw", "drawing-7243-cfb.kvtdrw",
    "drawing-2000-cfb.kvtdrw", "drawing-2000-cfb-zlb.kvtdrw", "drawing-2000-zip-zlb.kvtdrw",
    "drawing-3000-cfb.kvtdrw", "drawing-3000-cfb-zlb.kvtdrw", "drawing-3000-zip-zlb.kvtdrw",
    "drawing-3945-cfb.kvtdrw", "drawing-3945-cfb-zlb.kvtdrw", "drawing-3945-zip-zlb.kvtdrw",
    "drawing-3945-cfb-narrow.kvtdrw",
    "drawing-3946-cfb.kvtdrw", "drawing-3946-cfb-zlb.kvtdrw", "drawing-3946-zip-zlb.kvtdrw",
    "drawing-5200-cfb.kvtdrw", "drawing-5200-cfb-zlb.kvtdrw", "drawing-5200-zip-zlb.kvtdrw",
    "drawing-8000-cfb.kvtdrw", "drawing-8000-cfb-zlb.kvtdrw", "drawing-8000-zip-zlb.kvtdrw",
    "drawing-8000-cfb-narrow.kvtdrw",
    "drawing-no-active-sheet.kvtdrw", "drawing-model-below.kvtdrw", "drawing-no-vblists.kvtdrw",
    "drawing-no-vblists-no-items.kvtdrw", "drawing-bucket-without-items.kvtdrw",
};

// Each model's part is named after the model's own file (or its stored
// path), never after the drawing that references it: a tree of models all
// named alike would tell a host nothing.
template <int N = 0>
void ExpectModelPartNames(QMXIDLDocument* doc, const std::string& name) {
    using Drawing = typename Late<QMXIDLDrawing, N>::type;
    if constexpr (requires(Drawing* d) { d->GetModel(0); }) {
        Drawing* drawing = doc->GetDrawing();
        ASSERT_NE(drawing, nullptr);
        for (int i = 0; i < drawing->GetModelCount(); ++i) {
            if (QMXIDLPart* part = drawing->GetModel(i)->GetPart()) {
                EXPECT_FALSE(Text(part->GetName()).empty()) << "model " << i;
                EXPECT_NE(Text(part->GetName()), name) << "model " << i;
            }
        }
    } else {
        GTEST_SKIP() << "the installed headers declare no drawing interface yet";
    }
}

TEST_P(InteropDrawing, ModelPartsAreNamedAfterTheirOwnFiles) {
    ASSERT_EQ(result, want.result);
    if (want.result == QMXDLReader_FileLoad_OK) {
        ExpectModelPartNames(doc, BaseName(want.file));
    }
}

// Parts whose two display-list sets carry a sheet's items and a view's: the
// same annotation tree, one node per set.
class InteropAnnotatedPart : public InteropDrawing {};

TEST_P(InteropAnnotatedPart, AnnotationTreeFollowsTheDisplayItems) {
    ASSERT_EQ(result, QMXDLReader_FileLoad_OK);
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->IsPart());
    ExpectAnnotations(doc, want);
}

const char* const kAnnotatedParts[] = {"annotated-2000.kvtprt", "annotated-5200.kvtprt", "annotated-8000.kvtprt"};

std::string TestName(const ::testing::TestParamInfo<const char*>& info) {
    std::string name = BaseName(info.param);
    for (char& c : name) {
        if (c == '-') {
            c = '_';
        }
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Written, InteropDrawing, ::testing::ValuesIn(kDrawings), TestName);
INSTANTIATE_TEST_SUITE_P(Written, InteropAnnotatedPart, ::testing::ValuesIn(kAnnotatedParts), TestName);

}  // namespace
