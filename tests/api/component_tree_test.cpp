// Assembly documents written with the fixtures' document builder, opened by
// the reader and walked through the component tree: roots and children,
// parents by the tree, names, transforms relative to the parent (checked
// with Eigen as row-vector placements), parts and visual properties.
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <map>
#include <string>

#include "api/body_tessellation.h"
#include "api/component.h"
#include "api/component_tree.h"
#include "api/face_tessellation.h"
#include "api/part.h"
#include "api/part_tessellation.h"
#include "api/reader.h"
#include "api/visual_properties.h"
#include "fixtures/api_walk.h"
#include "fixtures/assembly_document.h"
#include "fixtures/part_document.h"
#include "restored_part.h"

namespace qmdl {
namespace {

using fixtures::AssemblyDocumentFields;
using fixtures::ShadedRecordFields;
using fixtures::XformFields;

// The parent number is only stored: it does not add the record to that parent's children, so a
// test can make the two disagree. Having children is what marks a record as a sub-assembly, and 0
// for parent or part means none.
ShadedRecordFields Record(const char16_t* name, std::vector<int> children = {}, int parent = 0, int part = 0) {
    ShadedRecordFields r;
    r.header.name = name;
    r.header.modelString = std::u16string(name) + u".kvtprt";
    r.children = std::move(children);
    r.parent = parent;
    r.part = part;
    // Asks the member, because the parameter has been moved from by now.
    r.subAssembly = !r.children.empty();
    return r;
}

// A rotation about axis, then a scale, then a translation, for row vectors.
XformFields Placement(double angle, const Eigen::Vector3d& axis, double scale, const Eigen::Vector3d& t) {
    XformFields x;
    // Eigen's matrix turns column vectors; its transpose does the same turn for row vectors, v' =
    // v R.
    const Eigen::Matrix3d rows = Eigen::AngleAxisd(angle, axis.normalized()).toRotationMatrix().transpose();
    // Stored row by row, so row 1, column 2 lands at 3 * 1 + 2 = 5.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) x.matrix[static_cast<std::size_t>(3 * r + c)] = rows(r, c);
    x.translation = {t.x(), t.y(), t.z()};
    // The scale stays beside the matrix and is not multiplied into it, which lets a test store a
    // scale of 0 with a proper rotation.
    x.scale = scale;
    return x;
}

// The placement as Eigen applies it to column vectors: p -> s R^T p + t.
Eigen::Affine3d EigenOf(const XformFields& x) {
    Eigen::Matrix3d rows;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) rows(r, c) = x.matrix[static_cast<std::size_t>(3 * r + c)];
    Eigen::Affine3d a = Eigen::Affine3d::Identity();
    // Transposing takes the stored rows back to Eigen's column form. The scale goes into the
    // linear part only, so the translation is not scaled.
    a.linear() = x.scale * rows.transpose();
    a.translation() = Eigen::Vector3d(x.translation[0], x.translation[1], x.translation[2]);
    return a;
}

// The tests describe an assembly as numbered records, write it to a temporary file and look at
// what the reader makes of it. The tree belongs to a document opened through the reader, so its
// pointers are used only inside the test.
class ComponentTreeTest : public ::testing::Test {
protected:
    void SetUp() override { reader = QMXIDLReader::CreateDLReader(); }
    void TearDown() override { QMXIDLReader::DestroyDLReader(reader); }

    // The default name gives the same path each time, which lets a test open the file again after
    // this call. A failure is recorded here without ending the test, so callers check the returned
    // tree with ASSERT_NE before using it.
    QMXIDLComponentTree* Open(const AssemblyDocumentFields& f, const std::string& name = "car.kvtasm") {
        const std::string path = dir.file(name);
        fixtures::AssemblyDocument(f).writeCompoundFile(path);
        QMXIDLDocument* document = nullptr;
        EXPECT_EQ(reader->OpenFile(QMXDLAPIString(path.c_str()), &document), QMXDLReader_FileLoad_OK);
        if (!document) return nullptr;
        QMXIDLComponentTree* tree = document->GetComponentTree();
        // Asking twice must give the same object, otherwise component pointers taken from two
        // calls could not be compared.
        EXPECT_EQ(document->GetComponentTree(), tree);
        return tree;
    }

    // The list of root entries is reached through the implementing class, not the interface. The
    // tree must not be null, as the result of the cast is dereferenced at once.
    static QMXDLComponentTree& Impl(QMXIDLComponentTree* tree) { return *dynamic_cast<QMXDLComponentTree*>(tree); }

    QMXIDLReader* reader = nullptr;
    fixtures::TempDir dir;
};

TEST_F(ComponentTreeTest, RootsChildrenAndParents) {
    AssemblyDocumentFields f;
    f.lists.box = fixtures::BoxAround({0, 0, 0}, {1, 1, 1});
    f.records[1] = Record(u"top", {2, 3});
    f.records[2] = Record(u"left", {}, 1);
    f.records[3] = Record(u"right", {4}, 1);
    f.records[4] = Record(u"deep", {}, 3);
    // The nested records are listed along with the top one, so the array has four entries although
    // only record 1 has no parent.
    f.topLevel = {1, 2, 3, 4};
    QMXIDLComponentTree* tree = Open(f);
    ASSERT_NE(tree, nullptr);
    // An assembly's tree has no part of its own; parts hang on the components.
    EXPECT_EQ(tree->GetPart(), nullptr);
    const std::vector<QMXDLComponent*>& roots = Impl(tree).getRoots();
    ASSERT_EQ(roots.size(), 4u);
    QMXIDLComponent* top = tree->GetRootComponent();
    EXPECT_EQ(top, roots[0]);
    EXPECT_EQ(top->GetParent(), nullptr);
    ASSERT_EQ(top->GetChildCount(), 2);
    // Every record is a root entry, and the same object as the child.
    EXPECT_EQ(top->GetChild(0), roots[1]);
    EXPECT_EQ(top->GetChild(1), roots[2]);
    EXPECT_EQ(roots[3]->GetParent(), roots[2]);
    EXPECT_EQ(roots[1]->GetParent(), top);
    EXPECT_EQ(roots[1]->GetChildCount(), 0);
    // One below the range, the first index past the two children, and a huge one: each answers
    // null instead of reading outside the list.
    for (int index : {-1, 2, 1 << 30}) EXPECT_EQ(top->GetChild(index), nullptr);
    EXPECT_STREQ(static_cast<const char*>(roots[3]->GetName()), "deep");
}

// A null element of the array is a root entry too: one answering null, and
// the root component when it comes first.
TEST_F(ComponentTreeTest, NullRecordOfTheArrayIsANullRootEntry) {
    AssemblyDocumentFields f;
    f.lists.box = fixtures::BoxAround({0, 0, 0}, {1, 1, 1});
    f.records[1] = Record(u"top", {2});
    f.records[2] = Record(u"child", {}, 1);
    // A 0 writes a null element. The entries become null, top, null, child, so top is found at 1
    // and child at 3.
    f.topLevel = {0, 1, 0, 2};
    QMXIDLComponentTree* tree = Open(f);
    ASSERT_NE(tree, nullptr);
    const std::vector<QMXDLComponent*>& roots = Impl(tree).getRoots();
    ASSERT_EQ(roots.size(), 4u);
    EXPECT_EQ(tree->GetRootComponent(), nullptr);
    EXPECT_EQ(roots[0], nullptr);
    EXPECT_EQ(roots[2], nullptr);
    ASSERT_NE(roots[1], nullptr);
    EXPECT_STREQ(static_cast<const char*>(roots[1]->GetName()), "top");
    ASSERT_EQ(roots[1]->GetChildCount(), 1);
    // Entries keep the places they have in the array: were the nulls squeezed out, child would be
    // at 1 and not 3.
    EXPECT_EQ(roots[1]->GetChild(0), roots[3]);
    EXPECT_EQ(roots[3]->GetParent(), roots[1]);

    // A host walking every root entry (as the fuzz entry point does) passes
    // over the null ones.
    QMXIDLDocument* document = nullptr;
    // Reads the file that Open wrote above, as a second document of the same reader.
    ASSERT_EQ(reader->OpenFile(QMXDLAPIString(dir.file("car.kvtasm").c_str()), &document), QMXDLReader_FileLoad_OK);
    fixtures::ApiWalk walk;
    walk.document(*document);
    EXPECT_GE(walk.objects, 3u);
}

TEST_F(ComponentTreeTest, ArrayListingAChildBeforeItsParent) {
    AssemblyDocumentFields f;
    f.lists.box = fixtures::BoxAround({0, 0, 0}, {1, 1, 1});
    f.records[1] = Record(u"top", {2});
    f.records[2] = Record(u"child", {}, 1);
    // The root component is simply the first element of the array. Here that is the child, which
    // still gets its parent although the parent is listed after it.
    f.topLevel = {2, 1};
    QMXIDLComponentTree* tree = Open(f);
    ASSERT_NE(tree, nullptr);
    QMXIDLComponent* child = tree->GetRootComponent();
    ASSERT_NE(child, nullptr);
    EXPECT_STREQ(static_cast<const char*>(child->GetName()), "child");
    QMXIDLComponent* top = Impl(tree).getRoots()[1];
    ASSERT_EQ(top->GetChildCount(), 1);
    EXPECT_EQ(top->GetChild(0), child);
    EXPECT_EQ(child->GetParent(), top);
}

// A null entry of a children list is a child: counted, answering null at
// its index, the children after it at theirs. An entry of another class is
// refused when the document opens.
TEST_F(ComponentTreeTest, NullChildIsCountedAndAnswersNull) {
    AssemblyDocumentFields f;
    f.lists.box = fixtures::BoxAround({0, 0, 0}, {1, 1, 1});
    // Children 0 to 3 are left, null, right, null. The second 0 puts a null at the end, where a
    // list cut at its last real child would lose it.
    f.records[1] = Record(u"top", {2, 0, 3, 0});
    f.records[2] = Record(u"left", {}, 1);
    f.records[3] = Record(u"right", {}, 1);
    f.topLevel = {1, 2, 3};
    QMXIDLComponentTree* tree = Open(f);
    ASSERT_NE(tree, nullptr);
    const std::vector<QMXDLComponent*>& roots = Impl(tree).getRoots();
    ASSERT_EQ(roots.size(), 3u);
    QMXIDLComponent* top = roots[0];
    ASSERT_EQ(top->GetChildCount(), 4);
    EXPECT_EQ(top->GetChild(0), roots[1]);
    EXPECT_EQ(top->GetChild(1), nullptr);
    EXPECT_EQ(top->GetChild(2), roots[2]);
    EXPECT_EQ(top->GetChild(3), nullptr);
    // Past the end also answers null, so only the count tells a null child from an index out of
    // range.
    EXPECT_EQ(top->GetChild(4), nullptr);
    EXPECT_EQ(roots[1]->GetParent(), top);
    EXPECT_EQ(roots[2]->GetParent(), top);

    // The -1 stands for the entry of another class. Unlike the 0 used above it makes the whole
    // document unreadable.
    f.records[1].children = {2, -1, 3};
    const std::string path = dir.file("foreign.kvtasm");
    fixtures::AssemblyDocument(f).writeCompoundFile(path);
    QMXIDLDocument* document = nullptr;
    EXPECT_EQ(reader->OpenFile(QMXDLAPIString(path.c_str()), &document), QMXDLReader_FileLoad_ReadError);
    // A refused document must leave the caller's pointer null, so that a host cannot go on with
    // half a tree.
    EXPECT_EQ(document, nullptr);
}

// Each root entry as "name^parent[children]", the parent and the children
// by name.
std::vector<std::string> Shape(const std::vector<QMXDLComponent*>& roots) {
    // A null component is written as a dash, so a top entry reads "a^-[b]" and the middle of a
    // chain "b^a[c]". The check covers parents and children only; the root entries themselves are
    // followed directly and must not be null.
    const auto name = [](QMXIDLComponent* c) { return c ? std::string(static_cast<const char*>(c->GetName())) : "-"; };
    std::vector<std::string> out;
    for (QMXDLComponent* c : roots) {
        std::string s = name(c) + "^" + name(c->GetParent()) + "[";
        // The comma goes before every child but the first, giving "[b,c]" for two.
        for (int i = 0; i < c->GetChildCount(); ++i) s += (i ? "," : "") + name(c->GetChild(i));
        out.push_back(s + "]");
    }
    return out;
}

// Children arrays that do not make a tree (a record among its own
// descendants, a second parent, a child listed twice) are refused as a read
// error when the document opens: the host is never handed a tree that a
// walk down the children would not finish. A tree that lists a child before
// its parent still opens.
TEST_F(ComponentTreeTest, ChildrenThatDoNotMakeATreeAreARefusedDocument) {
    // An empty shape marks a case that must be refused. For the others the shape lists the root
    // entries in the order of topLevel, not by record number.
    struct Case {
        const char* name;
        std::map<int, std::vector<int>> children;  // records 1 "a", 2 "b", ...
        std::vector<int> topLevel;
        std::vector<std::string> shape;  // empty: refused
    } cases[] = {
        {"a chain", {{1, {2}}, {2, {3}}, {3, {}}}, {1, 2, 3}, {"a^-[b]", "b^a[c]", "c^b[]"}},
        {"a chain listed from below", {{1, {2}}, {2, {3}}, {3, {}}}, {3, 2, 1}, {"c^b[]", "b^a[c]", "a^-[b]"}},
        {"a record listing itself", {{1, {1}}}, {1}, {}},
        {"two records listing each other", {{1, {2}}, {2, {1}}}, {1, 2}, {}},
        {"a loop of three", {{1, {2}}, {2, {3}}, {3, {1}}}, {1, 2, 3}, {}},
        {"a loop below the top", {{1, {2}}, {2, {3}}, {3, {2}}}, {1, 2, 3}, {}},
        {"a second parent", {{1, {3}}, {2, {3}}, {3, {}}}, {1, 2, 3}, {}},
        {"a child listed twice", {{1, {2, 2}}, {2, {}}}, {1, 2}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AssemblyDocumentFields f;
        f.lists.box = fixtures::BoxAround({0, 0, 0}, {1, 1, 1});
        for (const auto& [id, children] : c.children) {
            // Record 1 is named "a", record 2 "b" and so on, which is how the shapes refer to
            // them.
            const std::u16string name(1, char16_t(u'a' + id - 1));
            // No parent is passed, so every record stores 0. The parents in the expected shapes
            // can therefore come only from the children lists.
            f.records[id] = Record(name.c_str(), children);
        }
        f.topLevel = c.topLevel;
        const std::string path = dir.file("odd.kvtasm");
        fixtures::AssemblyDocument(f).writeCompoundFile(path);
        QMXIDLDocument* document = nullptr;
        const auto result = reader->OpenFile(QMXDLAPIString(path.c_str()), &document);
        if (c.shape.empty()) {
            EXPECT_EQ(result, QMXDLReader_FileLoad_ReadError);
            EXPECT_EQ(document, nullptr);
            // There is no document to look at after a refusal, so the tree checks below are passed
            // over.
            continue;
        }
        ASSERT_EQ(result, QMXDLReader_FileLoad_OK);
        ASSERT_NE(document, nullptr);
        QMXIDLComponentTree* tree = document->GetComponentTree();
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(Shape(Impl(tree).getRoots()), c.shape);
    }
}

// The component's own name is what follows the last slash, cut at the first @ after it. From
// "car/axle/pin@axle@car" the slash leaves "pin@axle@car" and the @ leaves "pin". The slash has to
// come first: cutting "a@b/c" at the @ first would give "a" and not "c".
TEST_F(ComponentTreeTest, NamesFlagsAndState) {
    struct Case {
        const char16_t* name;
        const char* own;
    } cases[] = {
        {u"", ""},
        {u"wheel", "wheel"},
        {u"wheel@car.kvtasm", "wheel"},
        {u"car/axle/pin@axle@car", "pin"},
        {u"a@b/c", "c"},
        {u"/lead", "lead"},
        {u"trail/", ""},
        {u"@first", ""},
    };
    AssemblyDocumentFields f;
    f.lists.box = fixtures::BoxAround({0, 0, 0}, {1, 1, 1});
    int id = 1;
    for (const Case& c : cases) {
        ShadedRecordFields r = Record(c.name);
        // One character holds the number, which works for ids 1 to 9; the eight cases use 1 to 8.
        // The text comes back below as the configuration name.
        r.header.modelString = u"part " + std::u16string(1, char16_t(u'0' + id));
        r.header.componentFlag = id % 2;
        r.displayStateKey = 10 * id;
        f.records[id] = r;
        // The id moves on only after it has been used for the record and the list, so entry i of
        // the tree is record i + 1.
        f.topLevel.push_back(id++);
    }
    QMXIDLComponentTree* tree = Open(f);
    ASSERT_NE(tree, nullptr);
    const auto& roots = Impl(tree).getRoots();
    ASSERT_EQ(roots.size(), std::size(cases));
    for (std::size_t i = 0; i < roots.size(); ++i) {
        SCOPED_TRACE(cases[i].own);
        EXPECT_STREQ(static_cast<const char*>(roots[i]->GetName()), cases[i].own);
        // The stored name is kept whole beside the shortened one, separators included.
        EXPECT_EQ(static_cast<const EString&>(roots[i]->GetFullName()), EString(CString(cases[i].name)));
        EXPECT_EQ(std::string(static_cast<const char*>(roots[i]->GetConfigurationName())),
                  "part " + std::to_string(i + 1));
        EXPECT_EQ(roots[i]->IsFlagSet(), (i + 1) % 2 == 1);
        EXPECT_EQ(roots[i]->GetStateValue(), 10 * static_cast<int>(i + 1));
    }
}

// Each record stores its placement in the space of the whole assembly, while GetTransform answers
// it relative to the tree's parent. Two pairs of parent and child are checked, the second with a
// parent whose stored scale is 0 and could not be inverted as it stands.
TEST_F(ComponentTreeTest, TransformsRelativeToTheParent) {
    const XformFields topPlace = Placement(0.7, {0, 0, 1}, 2.0, {1, -2, 3});
    const XformFields childPlace = Placement(-1.2, {1, 1, 0}, 0.5, {0.25, 4, -1});
    // A parent whose stored scale is 0: read as 1.
    XformFields zeroScale = Placement(0.3, {0, 1, 0}, 0.0, {2, 0, 0});
    AssemblyDocumentFields f;
    f.lists.box = fixtures::BoxAround({0, 0, 0}, {1, 1, 1});
    f.records[1] = Record(u"top", {2});
    f.records[1].header.transform = topPlace;
    f.records[2] = Record(u"child", {}, 1);
    f.records[2].header.transform = childPlace;
    f.records[3] = Record(u"flat", {4});
    f.records[3].header.transform = zeroScale;
    f.records[4] = Record(u"under a flat parent", {}, 3);
    f.records[4].header.transform = childPlace;
    f.topLevel = {1, 2, 3, 4};
    QMXIDLComponentTree* tree = Open(f);
    ASSERT_NE(tree, nullptr);
    const auto& roots = Impl(tree).getRoots();
    XformFields unitScale = zeroScale;
    // The expected values use 1 where the document holds 0, since Eigen could not invert a linear
    // part of zeros.
    unitScale.scale = 1.0;
    // For column vectors the child's placement is parent * relative, so relative is
    // inverse(parent) * child. A component without a parent answers its stored placement
    // unchanged.
    const Eigen::Affine3d expected[] = {EigenOf(topPlace), EigenOf(topPlace).inverse() * EigenOf(childPlace),
                                        EigenOf(unitScale), EigenOf(unitScale).inverse() * EigenOf(childPlace)};
    const Eigen::Vector3d points[] = {{0, 0, 0}, {1, 0, 0}, {0.5, -3, 2}, {-4, 1, 7}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        float m[16], mm[16];
        roots[i]->GetTransform(m, false);
        roots[i]->GetTransform(mm, true);
        // Eigen maps the sixteen floats column by column, so m[12] to m[14] become the translation
        // column. Rows laid out for row vectors thus read as the matching matrix for column
        // vectors, with no transpose.
        const Eigen::Matrix4d M = Eigen::Map<Eigen::Matrix4f>(m).cast<double>();
        for (const Eigen::Vector3d& p : points) {
            const Eigen::Vector3d got = (M * p.homogeneous()).head<3>();
            // isApprox compares relative to the size of the vectors and is too strict when the
            // expected point lies close to the origin; the plain distance covers that case.
            EXPECT_TRUE(got.isApprox(expected[i] * p, 1e-5) || (got - expected[i] * p).norm() < 1e-5)
                << got.transpose() << " for " << (expected[i] * p).transpose();
        }
        EXPECT_EQ(m[3], 0.0f);
        EXPECT_EQ(m[15], 1.0f);
        // Millimetres change the translation only.
        for (int k = 0; k < 16; ++k) EXPECT_EQ(mm[k], k >= 12 && k < 15 ? m[k] * 1000.0f : m[k]) << k;
    }
    // A null target must be accepted; returning at all is what passes here.
    roots[0]->GetTransform(nullptr, true);
}

// Two sources can name a component's parent: the children list that holds it and the number it
// stores itself. The list decides, both for GetParent and for the transform.
TEST_F(ComponentTreeTest, TheTreesParentHoldsWhenTheRecordsParentDisagrees) {
    AssemblyDocumentFields f;
    f.lists.box = fixtures::BoxAround({0, 0, 0}, {1, 1, 1});
    f.records[1] = Record(u"listing", {3});
    f.records[1].header.transform.translation = {1, 0, 0};
    f.records[2] = Record(u"named");
    f.records[2].header.transform.translation = {0, 5, 0};
    // Listed by 1, naming 2 as its parent.
    f.records[3] = Record(u"child", {}, 2);
    f.records[3].header.transform.translation = {3, 0, 0};
    f.topLevel = {1, 2, 3};
    QMXIDLComponentTree* tree = Open(f);
    ASSERT_NE(tree, nullptr);
    const auto& roots = Impl(tree).getRoots();
    EXPECT_EQ(roots[2]->GetParent(), roots[0]);
    float m[16];
    roots[2]->GetTransform(m, false);
    // Relative to record 1 the x is 3 - 1 = 2 and the y stays 0. Had the stored parent, record 2,
    // been used, the result would be x 3 and y -5.
    EXPECT_FLOAT_EQ(m[12], 2.0f);
    EXPECT_FLOAT_EQ(m[13], 0.0f);
}

TEST_F(ComponentTreeTest, PartsAndVisualProperties) {
    AssemblyDocumentFields f;
    f.lists.box = fixtures::BoxAround({0, 0, 0}, {1, 1, 1});
    f.visuals = {{1, fixtures::RenderedVisual(0x00112233)}, {2, fixtures::PlainVisual(0x00445566)}};
    // Visuals, parts and records are numbered separately: this 1 is the part both wheels refer to,
    // not record 1 or visual 1.
    f.parts = {{1, fixtures::SmallPart(2, 1)}};
    f.records[1] = Record(u"sub", {2, 3});
    f.records[1].header.visual = 2;
    f.records[2] = Record(u"wheel-1", {}, 1, 1);
    f.records[2].header.visual = 1;
    f.records[3] = Record(u"wheel-2", {}, 1, 1);
    f.topLevel = {1, 2, 3};
    QMXIDLComponentTree* tree = Open(f);
    ASSERT_NE(tree, nullptr);
    const auto& roots = Impl(tree).getRoots();
    // A sub-assembly without a part of its own.
    EXPECT_EQ(roots[0]->GetPart(), nullptr);
    // Kept only for an add-in: not handed out.
    EXPECT_EQ(roots[0]->GetVisualProperties(), nullptr);
    QMXIDLVisualProperties* props = roots[1]->GetVisualProperties();
    ASSERT_NE(props, nullptr);
    // Asking again gives the same object, not a new one for each call.
    EXPECT_EQ(roots[1]->GetVisualProperties(), props);
    // Red is the lowest byte of the stored colour, so 0x00112233 gives 0x33.
    EXPECT_EQ(props->GetColor().red, 0x33);
    EXPECT_EQ(roots[2]->GetVisualProperties(), nullptr);

    // Both wheels show the same part: each component has a part object of
    // its own, named by the model string, over the one part data.
    QMXIDLPart* a = roots[1]->GetPart();
    QMXIDLPart* b = roots[2]->GetPart();
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_STREQ(static_cast<const char*>(a->GetName()), "wheel-1.kvtprt");
    EXPECT_EQ(a->GetTessDataValue(), -1);
    QMXIDLFaceTessellation* faceA = a->GetTessellation()->GetBody(0)->GetFace(0);
    QMXIDLFaceTessellation* faceB = b->GetTessellation()->GetBody(0)->GetFace(0);
    // The same address, not merely equal values: both part objects read one vertex array.
    EXPECT_EQ(faceA->GetVertices(), faceB->GetVertices());
    // The record is scaled once, whichever component asks.
    const std::vector<float> metres = test::Copy(faceA->GetVertices(), 9);
    faceA->ScaleToMillimetres();
    // The second request comes through the other component and must change nothing: scaling again
    // would give a factor of 1000000 and not 1000.
    faceB->ScaleToMillimetres();
    for (std::size_t k = 0; k < 9; ++k) EXPECT_EQ(faceB->GetVertices()[k], metres[k] * 1000.0f);
}

// An assembly's camera is made from the assembly's own display list.
TEST_F(ComponentTreeTest, AssemblyCamera) {
    AssemblyDocumentFields f;
    // The centre is (1, 1, 0.5) and the diagonal sqrt(4 + 4 + 1) = 3. The eye stands 2.5 * 3 = 7.5
    // in front of the centre, at z = 8, and the width is 1.5 * 2 = 3.
    f.lists.box = fixtures::BoxAround({0, 0, 0}, {2, 2, 1});
    f.records[1] = Record(u"only");
    f.topLevel = {1};
    const std::string path = dir.file("camera.kvtasm");
    fixtures::AssemblyDocument(f).writeCompoundFile(path);
    QMXIDLDocument* document = nullptr;
    ASSERT_EQ(reader->OpenFile(QMXDLAPIString(path.c_str()), &document), QMXDLReader_FileLoad_OK);
    QMXDLAPICamera* camera = document->GetCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->Target.x, 1.0);
    EXPECT_EQ(camera->Target.y, 1.0);
    EXPECT_EQ(camera->Target.z, 0.5);
    EXPECT_EQ(camera->Position.z, 8.0);
    EXPECT_EQ(camera->Width, 3.0f);
}

TEST_F(ComponentTreeTest, FlatAndDeepTrees) {
    {
        // All 500 records are on one level, so none has a parent or children.
        QMXIDLComponentTree* tree = Open(fixtures::LargeAssembly(500, 3, 1), "flat.kvtasm");
        ASSERT_NE(tree, nullptr);
        const auto& roots = Impl(tree).getRoots();
        ASSERT_EQ(roots.size(), 500u);
        for (QMXDLComponent* c : roots) {
            EXPECT_EQ(c->GetParent(), nullptr);
            EXPECT_EQ(c->GetChildCount(), 0);
        }
    }
    {
        constexpr int depth = 1000;
        // The other extreme: one chain of 1000 components, each the only child of the one above.
        QMXIDLComponentTree* tree = Open(fixtures::LargeAssembly(depth, 1, depth), "deep.kvtasm");
        ASSERT_NE(tree, nullptr);
        // Down the chain from the root, then up again.
        QMXIDLComponent* c = tree->GetRootComponent();
        int levels = 1;
        // The root counts as level 1. The walk ends at the first component without exactly one
        // child, so a chain that broke or branched early would give fewer levels than depth.
        while (c->GetChildCount() == 1) {
            c = c->GetChild(0);
            ++levels;
        }
        EXPECT_EQ(levels, depth);
        // Climbing by the parents must take as many steps as going down and end at the root, which
        // shows that the two directions agree on every level.
        while (c->GetParent()) {
            c = c->GetParent();
            --levels;
        }
        EXPECT_EQ(levels, 1);
        EXPECT_EQ(c, tree->GetRootComponent());
    }
}

}  // namespace
}  // namespace qmdl
