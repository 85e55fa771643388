// The annotation tree built from display-item lists written with the
// fixtures' display-item encoder: how grouping items nest, which attribute
// items the texts and lines carry, and trees far deeper than any stack.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/annotation_containers.h"
#include "api/annotation_geometry.h"
#include "api/annotation_texts.h"
#include "api/document.h"
#include "api/font.h"
#include "api/pen.h"
#include "display/items/dyn_list.h"
#include "display/items/geometric_items.h"
#include "fixtures/display_item_encoder.h"
#include "fixtures/versioned_archive.h"

namespace qmdl {
namespace {

using fixtures::ItemRecord;
using fixtures::ItemValues;

// The encoder and the archive that reads its bytes back get this same number, so both sides lay
// the records out alike.
constexpr int kVersion = 8000;

// Encodes the records and reads them back through Serialize, so the trees under test come from
// lists that went through the archive rather than from items set up in memory.
std::unique_ptr<suDynList> ReadList(const std::vector<ItemRecord>& items) {
    fixtures::VersionedArchive in(fixtures::ItemListBytes(kVersion, items), kVersion);
    auto list = std::make_unique<suDynList>();
    list->Serialize(in.ar());
    // Bytes left over mean that the encoder and the reader disagree on the length of some record.
    // The check doesn't stop the run, so the caller still gets its list.
    EXPECT_TRUE(in.atEnd());
    return list;
}

// Gives each kind a record without field values, which is enough for tests that look at nesting
// and types alone.
std::vector<ItemRecord> Kinds(const std::vector<int>& kinds) {
    std::vector<ItemRecord> items;
    for (int kind : kinds) items.push_back(ItemRecord{kind, {}, 0});
    return items;
}

// The tree below a node as text: each annotation's type, a container's
// children in brackets ("29(1 1) 1"). Walked without recursion.
std::string Shape(QMXIDLAnnotationNode& top) {
    std::string out;
    struct Level {
        QMXIDLAnnotationNode* node;
        // Index of the child to visit next, kept per level so that the walk resumes in the right
        // place once a subtree is popped.
        int next;
    };
    std::vector<Level> stack{{&top, 0}};
    while (!stack.empty()) {
        Level& level = stack.back();
        if (level.next == level.node->GetChildCount()) {
            stack.pop_back();
            // The top node writes no opening bracket, so popping it must not write a closing one.
            if (!stack.empty()) out += ")";
            continue;
        }
        // Advance the index before the push below: push_back may move the vector's storage, and
        // the reference to this level must not be used after that.
        QMXIDLAnnotationNodeBase* child = level.node->GetChild(level.next++);
        // The index is already advanced here, so a value above 1 means that a sibling was written
        // before this child.
        if (level.next > 1) out += " ";
        out += std::to_string(child->GetType());
        if (child->IsNode()) {
            auto* node = dynamic_cast<QMXIDLAnnotationNode*>(child);
            // An empty container stays a bare number, such as "23". Pushing it without the opening
            // bracket would leave a stray ")" when it is popped.
            if (node->GetChildCount() > 0) {
                out += "(";
                stack.push_back({node, 0});
            }
        }
    }
    return out;
}

// Builds the annotations of the list under a fresh node.
struct Built {
    // The list is declared before the top node, so it is filled first and destroyed last: the
    // annotations go while the list they were built from still exists.
    explicit Built(const std::vector<ItemRecord>& items) : list(ReadList(items)) {
        QMXDLDocument::BuildAnnotations(list.get(), &top);
    }
    QMXIDLAnnotationNodeBase* child(int i) { return top.GetChild(i); }
    // The index counts annotations, not display items: attribute items take up no place. The
    // result is null when the child is of another type, and most callers dereference it unchecked,
    // so index and type must match the list given.
    template <class A>
    A* as(int i) {
        return dynamic_cast<A*>(top.GetChild(i));
    }

    std::unique_ptr<suDynList> list;
    QMXDLAnnotationNode top;
};

struct ShapeCase {
    const char* name;
    std::vector<int> kinds;
    const char* shape;
};

// One end item leaves all the open groups at once: {29, 29, 1, 17, 1} gives "29(29(1)) 1", with
// the last point beside the outer group, not inside it. Items 25 and 109 work differently, turning
// the annotation made last into the parent, provided it is a container.
TEST(AnnotationTree, GroupingItemsNest) {
    const ShapeCase cases[] = {
        {"group until an end item", {29, 1, 1, 17, 1}, "29(1 1) 1"},
        {"centre of mass made parent", {33, 25, 1}, "33(1)"},
        {"solid fill until 30", {16, 1, 30, 1}, "16(1) 1"},
        {"ends 26 and 110", {29, 1, 26, 29, 1, 110, 1}, "29(1) 29(1) 1"},
        {"nested groups end at the list", {29, 29, 1, 17, 1}, "29(29(1)) 1"},
        {"table is no parent by itself", {23, 1}, "23 1"},
        {"table made parent by 109", {23, 109, 1}, "23(1)"},
        {"file properties of both types", {24, 25, 1, 17, 32}, "24(1) 32"},
        {"attribute items make nothing", {9, 10, 12, 106, 107, 11, 0}, ""},
        {"every leaf kind", {1, 2, 101, 3, 4, 100, 5, 6, 8, 13, 18, 19, 102, 103}, "1 2 101 3 4 100 5 6 8 13 18 19 102 103"},
        {"unknown kinds make nothing", {7, 14, 15, 20, 28, 31, 104, 105, 108, 200}, ""},
        // After a leaf, or with no annotation yet, the parent stays.
        {"25 after a leaf", {1, 25, 1}, "1 1"},
        {"25 before any annotation", {25, 1}, "1"},
        {"109 after a leaf inside a group", {29, 1, 109, 1}, "29(1 1)"},
        {"25 after an attribute item keeps the last annotation", {33, 10, 25, 1}, "33(1)"},
    };
    for (const ShapeCase& c : cases) {
        Built built(Kinds(c.kinds));
        EXPECT_EQ(Shape(built.top), c.shape) << c.name;
    }
}

// Either argument may be null, and the call then builds nothing. The childless node also shows
// that GetChild answers null for an index past the end and for a negative one.
TEST(AnnotationTree, NullListAndParentBuildNothing) {
    QMXDLAnnotationNode top;
    QMXDLDocument::BuildAnnotations(nullptr, &top);
    EXPECT_EQ(top.GetChildCount(), 0);
    auto list = ReadList(Kinds({1}));
    QMXDLDocument::BuildAnnotations(list.get(), nullptr);
    EXPECT_EQ(top.GetChild(0), nullptr);
    EXPECT_EQ(top.GetChild(-1), nullptr);
}

// Item 17 closes the group, so the point becomes the second child of the top node. The top node
// itself stems from no display item and reports type -1.
TEST(AnnotationTree, NodesAndItemsAnswerWhatTheyAre) {
    Built built(Kinds({29, 17, 1}));
    QMXIDLAnnotationNodeBase* group = built.child(0);
    EXPECT_TRUE(group->IsNode());
    EXPECT_FALSE(group->IsItem());
    QMXIDLAnnotationNodeBase* point = built.child(1);
    EXPECT_FALSE(point->IsNode());
    EXPECT_TRUE(point->IsItem());
    EXPECT_EQ(built.top.GetType(), -1);
    EXPECT_EQ(built.top.GetChild(2), nullptr);
}

ItemRecord Font(const std::u16string& name) {
    return {10, ItemValues().set("name", name).set("height", 0.004), 0};
}

ItemRecord Pen(const std::u16string& name, int style) {
    return {12, ItemValues().set("name", name).set("style", std::int64_t{style}), 0};
}

// Tells three outcomes apart: the text gives no font object, the object has no record behind it,
// or the record has a name.
std::string FontName(QMXIDLAnnotationText& text) {
    QMXIDLFont* font = nullptr;
    if (!text.GetFont(&font)) return "no font object";
    // A GetName that reports success without writing would show up as "unset" in the comparison.
    QMXDLAPIString name("unset");
    if (!font->GetName(name)) return "no record";
    return static_cast<const char*>(name);
}

// Works like FontName, except that "no pen object" is an expected answer here, for lines of kind
// 100.
std::string PenName(QMXIDLAnnotationLine& line) {
    QMXIDLPen* pen = nullptr;
    if (!line.GetPen(&pen)) return "no pen object";
    QMXDLAPIString name("unset");
    if (!pen->GetName(name)) return "no record";
    return static_cast<const char*>(name);
}

// The children are text, text, point, text, text at indices 0 to 4, since the two font items make
// no annotation. The first text comes before any font, so it has a font object without a record.
TEST(AnnotationTree, TextsHoldTheLastFontSeen) {
    Built built({{18, {}, 0}, Font(u"Font A"), {18, {}, 0}, {1, {}, 0}, Font(u"Font B"), {18, {}, 0}, {18, {}, 0}});
    EXPECT_EQ(FontName(*built.as<QMXIDLAnnotationText>(0)), "no record");
    EXPECT_EQ(FontName(*built.as<QMXIDLAnnotationText>(1)), "Font A");
    EXPECT_EQ(FontName(*built.as<QMXIDLAnnotationText>(3)), "Font B");
    // Never forgotten within a list, however far back.
    EXPECT_EQ(FontName(*built.as<QMXIDLAnnotationText>(4)), "Font B");
    // One font object per text, the same on every call.
    QMXIDLFont* first = nullptr;
    QMXIDLFont* again = nullptr;
    ASSERT_EQ(built.as<QMXIDLAnnotationText>(1)->GetFont(&first), 1);
    ASSERT_EQ(built.as<QMXIDLAnnotationText>(1)->GetFont(&again), 1);
    EXPECT_EQ(first, again);
}

// The pen items take no index, so the kinds at 0 to 4 are 4, 2, 4, 100, 4. The line of kind 100
// follows a pen item as well, yet its GetPen fails.
TEST(AnnotationTree, LinesHoldTheLastPenSeenAndOnlyPlainLinesGiveIt) {
    Built built({{4, {}, 0}, Pen(u"DASHED", 3), {2, {}, 0}, {4, {}, 0}, {100, {}, 0}, Pen(u"PHANTOM", 5), {4, {}, 0}});
    EXPECT_EQ(PenName(*built.as<QMXIDLAnnotationLine>(0)), "no record");
    EXPECT_EQ(PenName(*built.as<QMXIDLAnnotationLine>(2)), "DASHED");
    EXPECT_EQ(PenName(*built.as<QMXIDLAnnotationLine>(3)), "no pen object");
    EXPECT_EQ(PenName(*built.as<QMXIDLAnnotationLine>(4)), "PHANTOM");
    QMXIDLPen* pen = nullptr;
    ASSERT_EQ(built.as<QMXIDLAnnotationLine>(4)->GetPen(&pen), 1);
    int style = 0;
    EXPECT_EQ(pen->GetStyle(&style), 1);
    EXPECT_EQ(style, 5);
    EXPECT_EQ(built.as<QMXIDLAnnotationLine>(4)->GetPen(nullptr), 0);
}

// The attribute word stays in force for later texts, while 106 sets the flag and 107 clears it.
// The third text therefore still has 0x7007, but flag 0.
TEST(AnnotationTree, TextsHoldTheLastLineAttributesAndTheTextFlag) {
    const ItemRecord attributes{9, ItemValues().set("word1", std::int64_t{0x7007}), 0};
    Built built({{18, {}, 0}, attributes, {106, {}, 0}, {18, {}, 0}, {107, {}, 0}, {18, {}, 0}});
    const int expectedValue[] = {0, 0x7007, 0x7007};
    const int expectedFlag[] = {0, 1, 0};
    for (int i = 0; i < 3; ++i) {
        auto* text = built.as<QMXIDLAnnotationText>(i);
        // Neither -1 is an expected result, so a getter that returns 1 without writing is noticed.
        int value = -1, flag = -1;
        EXPECT_EQ(text->GetLineAttributeValue(&value), 1);
        EXPECT_EQ(value, expectedValue[i]) << i;
        EXPECT_EQ(text->GetTextFlag(&flag), 1);
        EXPECT_EQ(flag, expectedFlag[i]) << i;
    }
}

// The children are three texts, two points and a last text, at indices 0 to 5. A string that
// follows a point is dropped: it neither goes back to the text at 2 nor waits for the text at 5.
TEST(AnnotationTree, AStringItemBecomesTheSecondTextOfTheTextJustMade) {
    const ItemRecord second{11, ItemValues().set("text", std::u16string(u"second")), 0};
    // A font item between the text and the string leaves the text the last
    // annotation made; a point does not.
    Built built({{18, {}, 0}, second, {18, {}, 0}, Font(u"F"), second, {18, {}, 0}, {1, {}, 0}, second, {1, {}, 0},
                 second, {18, {}, 0}});
    const int present[] = {1, 1, 0};
    const int texts[] = {0, 1, 2};
    for (int i = 0; i < 3; ++i) {
        auto* text = built.as<QMXIDLAnnotationText>(texts[i]);
        int has = -1;
        // When there is no second text the call still returns 1, but leaves this string untouched,
        // so "unset" must survive.
        QMXDLAPIString value("unset");
        EXPECT_EQ(text->GetSecondText(&has, value), 1);
        EXPECT_EQ(has, present[i]) << i;
        EXPECT_STREQ(static_cast<const char*>(value), present[i] ? "second" : "unset") << i;
    }
    int has = -1;
    QMXDLAPIString value;
    EXPECT_EQ(built.as<QMXIDLAnnotationText>(5)->GetSecondText(&has, value), 1);
    EXPECT_EQ(has, 0);
    EXPECT_EQ(built.as<QMXIDLAnnotationText>(5)->GetSecondText(nullptr, value), 0);
}

// Display items of kinds 102 and 103 are made by code: the archive carries
// them as headers only.
TEST(AnnotationTree, KindsMadeByCodeCarryTheirRecords) {
    // The list lives outside the block below, whose local items are gone before the tree is built.
    // The records must stay reachable through the list after that.
    suDynList list;
    {
        uoDisplayItem_c arrow;
        arrow.type = 102;
        auto* a = new uoDisplayArrowHead_c;
        a->point = mgPoint_c(1, 2, 3);
        a->direction1 = mgUnitVector_c(1, 0, 0);
        a->direction2 = mgUnitVector_c(0, 0, 1);
        a->value1 = 0.5;
        a->value2 = 1.5;
        a->value3 = 2.5;
        a->style = 11;
        arrow.data = a;
        list.AddTail(arrow);
        uoDisplayItem_c triangle;
        triangle.type = 103;
        auto* t = new uoDisplayTriangle_c;
        t->vertices[0] = mgPoint_c(0, 0, 0);
        t->vertices[1] = mgPoint_c(1, 0, 0);
        t->vertices[2] = mgPoint_c(0, 1, 0);
        t->value1 = 42;
        t->lineStyle = 31;
        triangle.data = t;
        list.AddTail(triangle);
    }
    QMXDLAnnotationNode top;
    QMXDLDocument::BuildAnnotations(&list, &top);
    auto* arrow = dynamic_cast<QMXIDLAnnotationArrowHead*>(top.GetChild(0));
    ASSERT_NE(arrow, nullptr);
    double p[3] = {};
    double x = 0, y = 0, z = 0, v = 0;
    int style = 0;
    EXPECT_EQ(arrow->GetPoint(p), 1);
    EXPECT_EQ(p[2], 3.0);
    EXPECT_EQ(arrow->GetDirection1(&x, &y, &z), 1);
    EXPECT_EQ(x, 1.0);
    EXPECT_EQ(arrow->GetDirection2(&x, &y, &z), 1);
    EXPECT_EQ(z, 1.0);
    EXPECT_EQ(arrow->GetValue1(&v), 1);
    EXPECT_EQ(v, 0.5);
    EXPECT_EQ(arrow->GetValue2(&v), 1);
    EXPECT_EQ(v, 1.5);
    EXPECT_EQ(arrow->GetValue3(&v), 1);
    EXPECT_EQ(v, 2.5);
    EXPECT_EQ(arrow->GetStyle(&style), 1);
    EXPECT_EQ(style, 11);
    auto* triangle = dynamic_cast<QMXIDLAnnotationTriangle*>(top.GetChild(1));
    ASSERT_NE(triangle, nullptr);
    EXPECT_EQ(triangle->GetType(), 103);
    EXPECT_EQ(triangle->GetVertex(1, p), 1);
    EXPECT_EQ(p[0], 1.0);
    EXPECT_EQ(triangle->GetVertex(2, p), 1);
    EXPECT_EQ(p[1], 1.0);
    // A mark that the two failing calls must leave alone. Valid vertex indices are 0 to 2, so 3
    // and -1 test both sides of the range.
    p[0] = -7;
    EXPECT_EQ(triangle->GetVertex(3, p), 0);
    EXPECT_EQ(triangle->GetVertex(-1, p), 0);
    EXPECT_EQ(p[0], -7.0);
    int value = 0;
    EXPECT_EQ(triangle->GetValue(&value), 1);
    EXPECT_EQ(value, 42);
    EXPECT_EQ(triangle->GetLineStyle(&style), 1);
    EXPECT_EQ(style, 31);
}

// The archive's kinds 102 and 103 have no record: their annotations answer
// nothing, and nothing reads behind the header.
TEST(AnnotationTree, HeaderOnlyItemsAnswerNothing) {
    Built built(Kinds({102, 103}));
    // The starting values here and in style are marks: a getter that returns 0 must not write to
    // its output.
    double p[3] = {9, 9, 9};
    int style = 5;
    EXPECT_EQ(built.as<QMXIDLAnnotationArrowHead>(0)->GetPoint(p), 0);
    EXPECT_EQ(built.as<QMXIDLAnnotationArrowHead>(0)->GetStyle(&style), 0);
    EXPECT_EQ(built.as<QMXIDLAnnotationTriangle>(1)->GetVertex(0, p), 0);
    EXPECT_EQ(built.as<QMXIDLAnnotationTriangle>(1)->GetLineStyle(&style), 0);
    EXPECT_EQ(p[0], 9.0);
    EXPECT_EQ(style, 5);
}

// Nesting depth comes from the file: a million groups, each inside the one
// before, are built and deleted without recursion (a recursive walk would
// overflow the stack, under ASan too).
TEST(AnnotationTree, AMillionNestedGroupsBuildAndDelete) {
    constexpr int kDepth = 1'000'000;
    fixtures::ArchiveWriter w;
    // The count covers the groups plus the single point that ends the chain.
    w.count(kDepth + 1);
    const ItemRecord group{29, ItemValues().set("value1", std::int64_t{2}), 0};
    const ItemRecord fill{16, {}, 0};
    // Even steps write kind 29 and odd steps kind 16, so the nesting passes through two kinds of
    // container.
    for (int i = 0; i < kDepth; ++i) fixtures::EncodeItem(w, kVersion, i % 2 ? fill : group);
    fixtures::EncodeItem(w, kVersion, {1, {}, 0});
    fixtures::VersionedArchive in(w.bytes(), kVersion);
    suDynList list;
    list.Serialize(in.ar());
    ASSERT_EQ(list.GetCount(), kDepth + 1);

    auto top = std::make_unique<QMXDLAnnotationNode>();
    QMXDLDocument::BuildAnnotations(&list, top.get());
    int depth = 0;
    QMXIDLAnnotationNodeBase* at = top.get();
    // Goes down by a loop, since a recursive descent would itself run out of stack. The child
    // count is asserted at each step, so a broken chain stops the test at its depth instead of
    // following a null child.
    while (at->IsNode()) {
        auto* node = dynamic_cast<QMXIDLAnnotationNode*>(at);
        ASSERT_EQ(node->GetChildCount(), 1) << depth;
        at = node->GetChild(0);
        ++depth;
    }
    // The top node and the million below it.
    EXPECT_EQ(depth, kDepth + 1);
    EXPECT_EQ(at->GetType(), 1);
    // Deletes the whole chain at this point, which is the second half of what the test checks.
    top.reset();
}

TEST(AnnotationTree, AWideTreeDeletesEveryChild) {
    std::vector<int> kinds;
    for (int i = 0; i < 1000; ++i) {
        // Each round gives one child of the top node, "29(1 33(18 4 16(23)))": 25 makes 33 the
        // parent, 16 becomes a parent by itself, and 17 closes all three levels. A thousand rounds
        // therefore give 1000 children.
        kinds.insert(kinds.end(), {29, 1, 33, 25, 18, 4, 16, 23, 17});
    }
    auto top = std::make_unique<QMXDLAnnotationNode>();
    auto list = ReadList(Kinds(kinds));
    QMXDLDocument::BuildAnnotations(list.get(), top.get());
    EXPECT_EQ(top->GetChildCount(), 1000);
    // Leak checks of the sanitizer builds see every annotation go.
    top.reset();
}

}  // namespace
}  // namespace qmdl
