// The flat item list: node layout and blocks, copies, freeing, the archive
// form, and bad input.
#include "display/items/dyn_list.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "display/items/file_properties_item.h"
#include "display/items/geometric_items.h"
#include "display/items/group_item.h"
#include "display/items/line_attribute_items.h"
#include "display/styles/line_viz.h"
#include "display/items/table_item.h"
#include "display/items/text_items.h"
#include "fixtures/display_item_encoder.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "fixtures/versioned_archive.h"

namespace qmdl {
namespace {

using namespace fixtures;
using I = std::int64_t;

// Point k is (k, k/2, -k), so points(3) gives (0,0,0), (1,0.5,-1), (2,1,-2). The x value therefore
// equals the index, which lets a test check a single far point, such as x 99 at index 99, to see
// that a long record came through in order. With n of 0 the result is empty.
std::vector<Triple> points(int n) {
    std::vector<Triple> out;
    for (int k = 0; k < n; ++k) out.push_back({double(k), 0.5 * k, -1.0 * k});
    return out;
}

ItemRecord polyline(int n) { return {5, ItemValues().set("points", points(n)).set("value1", I{2})}; }
// The x value marks the item, so a test can tell the points of one list apart and check their
// order.
ItemRecord point(double x) { return {1, ItemValues().set("position", Triple{x, 0, 0})}; }
// Builds a text with parts outside the record: a transform and one character value per UTF-16
// unit. The value count is taken from the text, so u"abc" gets three values of 3.
ItemRecord text(const std::u16string& t) {
    return {18, ItemValues().set("hasTransform", I{1}).set("transform", XformRecord{}).set("text", t)
                    .set("hasCharValues", I{1}).set("charValues", std::vector<I>(t.size(), 3))};
}

// Reads a list of the items at the latest version.
void readList(suDynList& list, const std::vector<ItemRecord>& items, int version = 8000) {
    // The items are encoded at the same version the archive is read at, since the record layout
    // can differ between versions.
    fixtures::VersionedArchive a(ItemListBytes(version, items), version);
    // Reading appends to what the list already holds. Several tests call this twice on one list
    // and count on the sum.
    list.Serialize(a.ar());
    // Leftover bytes would mean that reader and encoder disagree about a record's layout. A failed
    // ASSERT leaves only this helper, so the calling test still runs on.
    ASSERT_TRUE(a.atEnd());
}

// Differences between two of these are in bytes. Subtracting node pointers directly would count in
// whole nodes and hide the variable size of the items.
const std::byte* address(const suDynListNode* node) { return reinterpret_cast<const std::byte*>(node); }

TEST(DynList, NodesFollowEachOtherInTheirBlock) {
    suDynList list;
    readList(list, {{17, {}}, polyline(3), point(1), {17, {}}});
    ASSERT_EQ(list.GetCount(), 4);
    const suDynListNode* node = list.GetHead();
    EXPECT_EQ(node->prev, nullptr);
    // A kind-17 node is the two links and the header.
    EXPECT_EQ(address(node->next) - address(node), std::ptrdiff_t(sizeof(suDynListNode) + sizeof(uoDisplayItem_c)));
    // The loop stops on the last node instead of running to null, so node can be compared with the
    // tail afterwards.
    for (; node->next; node = node->next) {
        // The step from one node to the next is the node's links plus getSize(), which covers the
        // item's header and its record. Any padding must be part of getSize(), or the next node
        // would not start where this expects it.
        EXPECT_EQ(address(node->next) - address(node), std::ptrdiff_t(sizeof(suDynListNode) + node->item().getSize()));
        EXPECT_EQ(node->next->prev, node);
    }
    EXPECT_EQ(node, list.GetTail());
    // A list made without a size uses large blocks, and these four items do not fill one, so the
    // block size is still the starting one.
    EXPECT_EQ(list.GetCurrentBlockSize(), suDynList::kLargeBlockSize);
}

// Records hold fields of the strictest alignment (the transforms' point
// form): wherever an item falls in its block, and after items of any size,
// its record must lie aligned for them.
TEST(DynList, EveryRecordLiesAlignedForItsFields) {
    for (int kind = 1; kind <= 108; ++kind) {
        // Kinds for which the encoder knows no fields have no record whose alignment could be
        // tested.
        if (ItemFields(kind).empty()) continue;
        SCOPED_TRACE(kind);
        suDynList list(suDynList::kSmallBlockSize);
        // The same kind is placed first in the list, then after a bare header, after a point and
        // after a polyline, so its record is tried behind neighbours of different sizes.
        readList(list, {{kind, {}}, {17, {}}, {kind, {}}, point(1), {kind, {}}, polyline(1), {kind, {}}});
        for (const uoDisplayItem_c& item : list) {
            if (item.type == 17) continue;
            ASSERT_NE(item.data, nullptr);
            // max_align_t has the strictest alignment of the standard scalar types, commonly 16
            // bytes on 64-bit platforms, so a record at such an address suits any ordinary field.
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(item.data) % alignof(std::max_align_t), 0u);
        }
    }
}

TEST(DynList, ANodeLargerThanTheBlockGetsABlockOfTwiceItsSize) {
    suDynList list(suDynList::kSmallBlockSize);
    // The point opens a block of the normal size first, so the polyline meets a block that exists
    // but is too small for it.
    readList(list, {point(1), polyline(100)});
    const uoDisplayItem_c& big = list.GetTail()->item();
    const std::size_t node = sizeof(suDynListNode) + big.getSize();
    // Guards the premise: if the small block size grew past this node, the checks below would no
    // longer test an oversized node.
    ASSERT_GT(node, suDynList::kSmallBlockSize);
    EXPECT_EQ(list.GetCurrentBlockSize(), 2 * node);
    // The next small node fits behind it in the same block.
    readList(list, {point(2)});
    EXPECT_EQ(list.GetCurrentBlockSize(), 2 * node);
    // The distance is exactly the big node's size, which shows that the point was put straight
    // behind it and not in a new block.
    EXPECT_EQ(address(list.GetTail()) - address(list.GetTail()->prev), std::ptrdiff_t(node));
    // One more big one gets a block of its own again.
    readList(list, {polyline(100)});
    // Two items, then one, then one make 4. The second polyline could not share the block: of its
    // 2 * node bytes, one node went to the first polyline and some more to the point, which leaves
    // less than a node.
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_EQ(list.GetTail()->item().record<uoDisplayPolyline_c>()->points[99].x(), 99.0);
}

TEST(DynList, ANodeThatDoesNotFitStartsANewBlock) {
    suDynList list(suDynList::kSmallBlockSize);
    std::vector<ItemRecord> items;
    // Forty items of one kind have nodes of equal size, which the arithmetic below depends on.
    for (int k = 0; k < 40; ++k) items.push_back(point(k));
    readList(list, items);
    ASSERT_EQ(list.GetCount(), 40);
    const std::size_t node = sizeof(suDynListNode) + list.GetHead()->item().getSize();
    // Integer division gives the whole nodes that fit in a block; the rest of the block stays
    // unused because a node is not split.
    const std::size_t perBlock = suDynList::kSmallBlockSize / node;
    int k = 0;
    std::size_t jumps = 0;
    for (const suDynListNode* n = list.GetHead(); n; n = n->next, ++k) {
        EXPECT_EQ(n->item().record<uoDisplayPoint_c>()->position.x(), double(k));
        // Neighbours in one block are exactly one node apart. Any other distance means that the
        // next node opened a new block.
        if (n->next && address(n->next) - address(n) != std::ptrdiff_t(node)) ++jumps;
    }
    EXPECT_EQ(k, 40);
    // The first block is entered without a jump, hence 40 - 1. With 10 nodes per block there are 4
    // blocks and 39 / 10 = 3 jumps, while 40 / 10 would count one too many.
    EXPECT_EQ(jumps, (40 - 1) / perBlock);
    EXPECT_EQ(list.GetCurrentBlockSize(), suDynList::kSmallBlockSize);
}

TEST(DynList, StoringIsNotSupportedAndWritesNothing) {
    suDynList list;
    readList(list, {point(1)});
    CMemFile file;
    {
        // The archive buffers its output, so it is closed before the file size is read. Otherwise
        // bytes still in the buffer would go unnoticed.
        CArchive ar(&file, CArchive::store);
        EXPECT_THROW(list.Serialize(ar), CNotSupportedException);
        ar.Close();
    }
    EXPECT_EQ(file.Size(), 0u);
    // An item does nothing on a storing archive.
    CArchive ar(&file, CArchive::store);
    uoDisplayItem_c item;
    // Unlike the list, a single item does not throw here. It returns with the type still at its
    // default of 0.
    SerializeElement(ar, &item);
    EXPECT_EQ(item.type, 0);
}

TEST(DynList, CopiesCarryTheIdsOfTheirSource) {
    uoDisplayItem_c loose;
    loose.type = 4;
    // The loose item owns this record and frees it according to its type, so type and record class
    // must match and no delete follows.
    loose.data = new uoDisplayLine_c{{1, 2, 3}, {4, 5, 6}, 1};
    loose.id1 = 7;
    loose.id2 = 8;
    suDynList list;
    // The list stores its own flat copy, so the checks below read the node's item and not the
    // loose one.
    list.AddTail(loose);
    const uoDisplayItem_c& flat = *list.begin();
    EXPECT_EQ(flat.id1, 7);
    EXPECT_EQ(flat.id2, 8);
    EXPECT_EQ(flat.record<uoDisplayLine_c>()->end.z(), 6.0);
    EXPECT_EQ(flat.record<uoDisplayLine_c>()->flags, 1);
}

TEST(DynList, ConstructElementBuildsAFlatCopyInPlace) {
    fixtures::VersionedArchive a(ItemListBytes(8000, {text(u"abc")}), 8000);
    // Steps over the list's item count, so that restore() starts at the header of the first item.
    a.ar().ReadCount();
    uoDisplayItem_c loose;
    loose.restore(a.ar());
    alignas(8) std::byte space[512];
    // The fill pattern makes any byte written past the copy show up in the check further down.
    std::memset(space, 0xCD, sizeof space);
    // ConstructElement writes into raw memory, so the whole flat item, header and record together,
    // has to fit before it is called.
    ASSERT_LE(GetSizeOfElement(&loose), sizeof space);
    auto* flat = reinterpret_cast<uoDisplayItem_c*>(space);
    ConstructElement(flat, loose);
    EXPECT_EQ(flat->type, 18);
    // In a flat item the record begins directly behind the header, and flat + 1 is that address.
    // This is what sets it apart from a loose item, whose record is a separate heap object.
    EXPECT_EQ(flat->data, static_cast<void*>(flat + 1));
    const auto* r = flat->record<uoDisplayText_c>();
    EXPECT_EQ(r->getText(), CString(u"abc"));
    // The transform is a heap part, and the copy needs one of its own. If both pointed at the same
    // transform, releasing one item would leave the other with a dangling pointer.
    EXPECT_NE(r->transform, loose.record<uoDisplayText_c>()->transform);
    // Bytes behind the copy are left alone.
    EXPECT_EQ(space[GetSizeOfElement(&loose)], std::byte{0xCD});
    // No destructor runs for an item built in a byte array, so its heap parts are released by
    // hand. The record itself lies in the array and goes with it.
    flat->destroyData();
}

TEST(DynList, RestoringOverAHeldRecordFreesItByItsOwnKind) {
    // Each pair: the kind held, then the kind read over it. Freeing the held
    // record as the new kind frees fields at the wrong places.
    const std::vector<std::pair<ItemRecord, ItemRecord>> pairs = {
        {polyline(3), text(u"x")},
        {text(u"held"), polyline(2)},
        {{19, ItemValues().set("text1", std::u16string(u"a")).set("text2", std::u16string(u"b"))}, point(1)},
        {{29, ItemValues().set("entries", std::vector<ItemValues>{ItemValues().set("ints", std::vector<I>{1})})},
         {23, ItemValues().set("noCells", I{0}).set("cellValues", std::vector<I>{})}},
        {{23, ItemValues().set("noCells", I{0}).set("cellCount", I{2}).set("cellValues", std::vector<I>{1, 2})},
         {7, ItemValues().set("text", std::u16string(u"t"))}},
    };
    // Both items of a pair are written to one archive and restored into the same object one after
    // the other. The second restore must release the old record while the old type is still known.
    for (const auto& [held, next] : pairs) {
        SCOPED_TRACE(held.kind);
        fixtures::VersionedArchive a(ItemListBytes(8000, {held, next}), 8000);
        a.ar().ReadCount();
        uoDisplayItem_c item;
        item.restore(a.ar());
        EXPECT_EQ(item.type, held.kind);
        item.restore(a.ar());
        EXPECT_EQ(item.type, next.kind);
        // Both records must have been read completely; otherwise the second kind would have been
        // decoded from the wrong place.
        EXPECT_TRUE(a.atEnd());
    }
}

TEST(DynList, EmptyingFreesWhatFlatCopiesKeepOnTheHeap) {
    // Character values, transforms, symbol texts, table cells and group
    // entries stay on the heap in flat copies; the leak checker of the
    // sanitizer run sees any that emptying leaves behind.
    ItemValues block;
    block.set("text", std::u16string(u"ab")).set("hasCharValues", I{1}).set("charValues", std::vector<I>{1, 2});
    const std::vector<ItemRecord> items = {
        {7, block},
        {15, block},
        text(u"note"),
        {19, ItemValues().set("hasTransform", I{1}).set("transform", XformRecord{})
                 .set("text1", std::u16string(u"a")).set("text2", std::u16string(u"b"))},
        {23, ItemValues().set("noCells", I{0}).set("cellCount", I{2}).set("cellValues", std::vector<I>{1, 2})},
        {29, ItemValues().set("entries", std::vector<ItemValues>{ItemValues().set("points", points(2))})},
    };
    suDynList list(suDynList::kSmallBlockSize);
    readList(list, items);
    // The second reading doubles the list, so emptying has to release two items of each entry, not
    // just the first run.
    readList(list, items);
    list.RemoveAll();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetHead(), nullptr);
    EXPECT_EQ(list.begin(), list.end());
    // Size 0 means there is no current block, so the next item added has to start a new one.
    EXPECT_EQ(list.GetCurrentBlockSize(), 0u);
    // Emptying an empty list must do nothing, in particular not free the earlier blocks a second
    // time.
    list.RemoveAll();
    // The list can be filled again.
    readList(list, items);
    EXPECT_EQ(list.GetCount(), static_cast<int>(items.size()));
}

TEST(DynList, ReleasingHeapPartsTwiceIsHarmless) {
    suDynList list;
    readList(list, {text(u"t"), {19, ItemValues().set("hasTransform", I{1}).set("transform", XformRecord{})
                                         .set("text1", std::u16string(u"a"))}});
    // The list's iterator hands out const items, while destroyData() changes the record. The cast
    // works because the node's item is not itself a const object.
    auto& textItem = const_cast<uoDisplayItem_c&>(*list.begin());
    auto& symbolItem = const_cast<uoDisplayItem_c&>(*++list.begin());
    textItem.destroyData();
    // The first call must null the pointers it frees, or this one would free them again. The list
    // does its own release on top of that when it goes out of scope.
    textItem.destroyData();
    symbolItem.destroyData();
    // The flat record can still be read after destroyData(), because its memory belongs to the
    // list's block; only the separate heap parts are gone.
    const auto* t = textItem.record<uoDisplayText_c>();
    EXPECT_EQ(t->transform, nullptr);
    EXPECT_EQ(t->charValues, nullptr);
    // The flag has to be cleared along with the pointer, or a reader trusting the flag would
    // follow a null transform.
    EXPECT_EQ(t->flags & uoDisplayText_c::kHasTransform, 0);
    // The text of a kind-18 item lies in the record itself and so outlives the release, unlike the
    // symbol's texts below, which are heap parts and read as empty.
    EXPECT_EQ(t->getText(), CString(u"t"));
    const auto* s = symbolItem.record<uoDisplaySymbol_c>();
    EXPECT_EQ(s->hasTransform, 0);
    EXPECT_EQ(s->transform, nullptr);
    EXPECT_EQ(s->getText1(), CString());
}

TEST(DynList, FilePropertiesReleaseTheirChildItemsParts) {
    suDynList list;
    readList(list, {text(u"child")});
    auto& child = const_cast<uoDisplayItem_c&>(*list.begin());
    {
        uoDisplayItem_c properties;
        properties.type = 24;
        auto* record = new uoDisplayFileProperties_c;
        // The null entry checks that the release skips it. The other entry points into the list's
        // block, so releasing may free the child's heap parts but must not delete the child.
        record->childItems = new std::vector<uoDisplayItem_c*>{&child, nullptr};
        properties.data = record;
        // A copy leaves the children behind.
        suDynList copies;
        copies.AddTail(properties);
        // With the pointer copied, both the copy and the original would release the vector. The
        // copy is also destroyed first, as the later local, so the original would then hold a
        // dangling pointer.
        EXPECT_EQ(copies.begin()->record<uoDisplayFileProperties_c>()->childItems, nullptr);
    }
    // The destructor of the properties item has released the child's parts, while the child's
    // record is still readable in its node.
    EXPECT_EQ(child.record<uoDisplayText_c>()->transform, nullptr);
    // The list's own release afterwards finds nothing left to free.
}

// A flat copy takes the record whole and re-points its parts, so every
// field comes along, except those the copy starts over: a text block's
// values behind the stored ones.
TEST(DynList, AFlatCopyTakesEveryFieldButThoseItStartsOver) {
    for (const int kind : {7, 15}) {
        SCOPED_TRACE(kind);
        // The fields get values chosen to be told apart, so a field that was skipped or copied
        // from the wrong place shows up below.
        auto* record = new uoDisplayTextBlock_c;
        record->position = mgPoint_c(1, 2, 3);
        record->value1 = 4.5;
        record->word1 = 7;
        record->value6 = 0.25;
        record->value7 = 8.0;
        record->value9 = 9;
        record->value11 = 3.5;
        record->value12 = 12;
        uoDisplayItem_c item;
        item.type = kind;
        item.data = record;
        suDynList list;
        list.AddTail(item);
        const auto* copy = list.begin()->record<uoDisplayTextBlock_c>();
        EXPECT_EQ(copy->position.z(), 3.0);
        EXPECT_EQ(copy->value1, 4.5);
        EXPECT_EQ(copy->word1, 7u);
        EXPECT_EQ(copy->value6, 0.25);
        // The expected values come from a fresh record rather than from literals, so the test
        // follows the class if its defaults change. value9, for example, is 9 in the source and
        // must be back at its default in the copy.
        const uoDisplayTextBlock_c defaults;
        EXPECT_EQ(copy->value7, defaults.value7);
        EXPECT_EQ(copy->value9, defaults.value9);
        EXPECT_EQ(copy->value11, defaults.value11);
        EXPECT_EQ(copy->value12, defaults.value12);
    }
}

TEST(DynList, KindsMadeByCodeCopyWhatTheyHold) {
    uoDisplayItem_c arrow;
    arrow.type = 102;
    arrow.data = new uoDisplayArrowHead_c{{1, 2, 3}, {1, 0, 0}, {0, 1, 0}, 0.5, 1.5, 2.5, 12};
    uoDisplayItem_c triangle;
    triangle.type = 103;
    triangle.data = new uoDisplayTriangle_c{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 4, 31};
    uoDisplayItem_c value;
    value.type = 104;
    value.data = new uoDisplayValue_c{0xBEEF};
    uoDisplayItem_c flag;
    flag.type = 105;
    flag.data = new uoDisplayFlag_c{1};
    suDynList list;
    // The order of adding matters, since the checks below walk the list once and read each item as
    // a fixed record type.
    for (const uoDisplayItem_c* item : {&arrow, &triangle, &value, &flag}) list.AddTail(*item);
    auto it = list.begin();
    // The postfix step returns the old position, so each of these lines reads one item and moves
    // on to the next. Leaving one out would make the later ones read a record as the wrong type.
    const auto* a = (it++)->record<uoDisplayArrowHead_c>();
    EXPECT_EQ(a->point.z(), 3.0);
    EXPECT_EQ(a->direction2.y(), 1.0);
    EXPECT_EQ(a->value3, 2.5);
    EXPECT_EQ(a->style, 12);
    const auto* t = (it++)->record<uoDisplayTriangle_c>();
    EXPECT_EQ(t->vertices[2].y(), 1.0);
    EXPECT_EQ(t->value1, 4);
    EXPECT_EQ(t->lineStyle, 31);
    EXPECT_EQ((it++)->record<uoDisplayValue_c>()->value, 0xBEEFu);
    // A flag item's copy keeps its default.
    EXPECT_EQ((it++)->record<uoDisplayFlag_c>()->flag, 0);
}

TEST(DynList, APenMadeFromALineVisualCopiesIt) {
    // A line visual as stored: name, width (a 16-bit weight and a float),
    // style, visibility.
    ArchiveWriter w;
    w.wstr(u"HIDDEN").i16(2).f32(-1.0f).i32(5).i32(1);
    fixtures::VersionedArchive a(w.bytes(), 8000);
    moLineViz_c viz;
    viz.restore(a.ar());
    ASSERT_TRUE(a.atEnd());
    uoDisplayItem_c pen;
    pen.type = 12;
    // The pen takes name, width and style from the line visual, and the second argument ends up in
    // value1.
    pen.data = new uoDisplayUserPen_c(&viz, 42);
    uoDisplayItem_c continuous;
    continuous.type = 12;
    // With no line visual the pen falls back to the name CONTINUOUS, as the last check shows.
    continuous.data = new uoDisplayUserPen_c(nullptr, 0);
    suDynList list;
    list.AddTail(pen);
    list.AddTail(continuous);
    const auto* r = list.begin()->record<uoDisplayUserPen_c>();
    EXPECT_EQ(r->style, 5u);
    // The standard width is the 16-bit weight of 2 written above, not the float of -1.
    EXPECT_EQ(r->width.getStandardWidth(), 2);
    EXPECT_EQ(r->value1, 42);
    EXPECT_EQ(r->value2, viz.getFlag());
    EXPECT_EQ(r->getName(), CString(u"HIDDEN"));
    EXPECT_EQ((++list.begin())->record<uoDisplayUserPen_c>()->getName(), CString(u"CONTINUOUS"));
}

// Bad input: every failure is an archive exception, leaves the items read so
// far, and leaks nothing.

std::vector<ItemRecord> mixedItems() {
    // Together these items have counted points, strings, character values, cells and nested
    // entries, so cutting the bytes anywhere also hits the inside of variable-length parts.
    ItemValues group;
    group.set("entries", std::vector<ItemValues>{
                             ItemValues().set("ints", std::vector<I>{1, 2}).set("points", points(2))
                                 .set("strings", std::vector<std::u16string>{u"s"})});
    return {point(1),
            polyline(4),
            text(u"text"),
            {7, ItemValues().set("text", std::u16string(u"ab")).set("hasCharValues", I{1})
                    .set("charValues", std::vector<I>{1, 2})},
            {19, ItemValues().set("hasTransform", I{1}).set("text1", std::u16string(u"a"))},
            {23, ItemValues().set("noCells", I{0}).set("cellCount", I{1}).set("cellValues", std::vector<I>{4})
                     .set("name", std::u16string(u"T"))},
            {29, group},
            {31, ItemValues().set("count", I{1}).set("points", points(1)).set("directions", points(1))},
            {17, {}},
            point(2)};
}

TEST(DynListBadInput, ATruncatedListKeepsTheItemsReadBeforeTheEnd) {
    const std::vector<ItemRecord> items = mixedItems();
    const Bytes full = ItemListBytes(8000, items);
    // Where each item ends in the bytes (the count takes two bytes however
    // many items there are).
    std::vector<std::size_t> ends;
    // ends[k - 1] is the size of a list of just the first k items. Because the count in front has
    // a fixed size here, that is also where item k ends in the full bytes.
    for (std::size_t k = 1; k <= items.size(); ++k)
        ends.push_back(ItemListBytes(8000, std::vector<ItemRecord>(items.begin(), items.begin() + k)).size());
    // Tries each cut from no bytes at all, which already fails in the count, to one byte short of
    // the full list.
    for (std::size_t length = 0; length < full.size(); ++length) {
        SCOPED_TRACE(length);
        fixtures::VersionedArchive a(Bytes(full.begin(), full.begin() + length), 8000);
        suDynList list(suDynList::kSmallBlockSize);
        try {
            list.Serialize(a.ar());
            ADD_FAILURE() << "read a cut list to its end";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
        }
        // Counts the items that lie wholly before the cut. With ends of 30 and 80, a cut at 79
        // leaves one complete item and a cut at 80 leaves two.
        std::size_t complete = 0;
        while (complete < ends.size() && ends[complete] <= length) ++complete;
        // The item being read when the data ran out must not stay in the list, not even with only
        // part of its record filled.
        EXPECT_EQ(list.GetCount(), static_cast<int>(complete));
    }
}

// A list of one item whose record bytes are written by hand.
Bytes oneItem(int kind, const std::function<void(ArchiveWriter&)>& record) {
    ArchiveWriter w;
    // Writes the list count and the item's header, so the callback supplies only the bytes that
    // follow the kind.
    w.count(1).u32(0).i32(kind);
    record(w);
    return w.bytes();
}

void triple(ArchiveWriter& w) { w.f64(1).f64(2).f64(3); }

// One malformed record: the kind and version select the reading path, and cause is the m_cause the
// exception must carry.
struct BadCase {
    const char* what;
    int kind;
    int version;
    std::function<void(ArchiveWriter&)> record;
    int cause;
};

TEST(DynListBadInput, BadCountsRaiseAnArchiveException) {
    // Two outcomes are told apart. A negative count is refused as a generic error as soon as it is
    // seen, while a count that is merely too large fails when the data runs out.
    const int generic = CArchiveException::genericException;
    const int eof = CArchiveException::endOfFile;
    const std::vector<BadCase> cases = {
        {"negative polyline count", 5, 8000, [](ArchiveWriter& w) { w.i32(-1); }, generic},
        {"negative polygon count", 6, 8000, [](ArchiveWriter& w) { w.i32(0).i32(-3); }, generic},
        {"negative pipe count", 31, 8000, [](ArchiveWriter& w) { w.i32(-2).f64(0); }, generic},
        {"negative cell count", 23, 8000, [](ArchiveWriter& w) { w.i32(0).i32(0).i32(0).i32(-1); }, generic},
        {"negative entry count", 29, 8000, [](ArchiveWriter& w) { w.i32(0).i32(0).i32(-1); }, generic},
        {"negative entry ints", 29, 8000, [](ArchiveWriter& w) { w.i32(0).i32(0).i32(1).i32(0).i32(-1); }, generic},
        {"negative entry points", 29, 8000,
         [](ArchiveWriter& w) { w.i32(0).i32(0).i32(1).i32(0).i32(0).i32(INT32_MIN); }, generic},
        {"negative entry strings", 29, 8000,
         [](ArchiveWriter& w) { w.i32(0).i32(0).i32(1).i32(0).i32(0).i32(0).i32(-4); }, generic},
        {"negative ignored ints", 29, 7200, [](ArchiveWriter& w) { w.i32(0).i32(0).i32(-1); }, generic},
        {"huge polyline count", 5, 8000,
         [](ArchiveWriter& w) {
             // The count promises 2147483647 points but only two follow. At 24 bytes a point,
             // memory reserved up front would come to about 51 GB, so the reader has to reach the
             // end of the data without allocating for the full count.
             w.i32(0x7FFFFFFF);
             triple(w);
             triple(w);
         },
         eof},
        {"huge polygon count", 6, 8000, [](ArchiveWriter& w) { w.i32(0).i32(0x7FFFFFFF); }, eof},
        {"huge pipe count", 31, 8000,
         [](ArchiveWriter& w) {
             w.i32(0x7FFFFFFF).f64(0);
             triple(w);
         },
         eof},
        {"huge cell count", 23, 8000, [](ArchiveWriter& w) { w.i32(0).i32(0).i32(0).i32(0x7FFFFFFF).u32(1); }, eof},
        {"huge entry count", 29, 8000, [](ArchiveWriter& w) { w.i32(0).i32(0).i32(0x7FFFFFFF); }, eof},
        {"huge entry points", 29, 8000,
         [](ArchiveWriter& w) { w.i32(0).i32(0).i32(1).i32(0).i32(0).i32(0x7FFFFFFF); }, eof},
        {"huge ignored ints", 29, 7200, [](ArchiveWriter& w) { w.i32(0).i32(0).i32(0x7FFFFFFF).i32(1); }, eof},
        {"text longer than its data", 11, 8000, [](ArchiveWriter& w) { w.u8(0xFF).u16(0xFFFE).u8(0xFF).u16(0xFFFF).u32(0x7FFFFFF0); }, eof},
        {"pipe with fewer directions than points", 31, 8000,
         [](ArchiveWriter& w) {
             // Two points and two directions would need four triples. Only three are written, so
             // the data ends at the second direction.
             w.i32(2).f64(0);
             triple(w);
             triple(w);
             triple(w);
         },
         eof},
        {"character values longer than their data", 18, 8000,
         [](ArchiveWriter& w) {
             // Only ten bytes follow the six-character text, so the read runs out within the
             // character values.
             triple(w);
             w.i32(0).f64(0).i32(0).wstr(u"abcdef").i16(1).i32(0).u32(1);
         },
         eof},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::VersionedArchive a(oneItem(c.kind, c.record), c.version);
        // A fresh list per case keeps the final count of 0 meaningful.
        suDynList list;
        try {
            list.Serialize(a.ar());
            ADD_FAILURE() << "no failure";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause);
        }
        // The header was read in full before the failure, yet the half-read item must not appear
        // in the list.
        EXPECT_EQ(list.GetCount(), 0);
    }
}

TEST(DynListBadInput, AHugeItemCountEndsWithTheData) {
    ArchiveWriter w;
    // A 16-bit count of 0xFFFF announces a 32-bit count behind it, here 4294967295. Only one item
    // follows, so the read fails at the second.
    w.u16(0xFFFF).u32(0xFFFFFFFF);
    EncodeItem(w, 8000, point(5));
    fixtures::VersionedArchive a(w.bytes(), 8000);
    suDynList list;
    EXPECT_THROW(list.Serialize(a.ar()), CArchiveException);
    // The completed item stays in the list after the exception. This is an ASSERT because the next
    // line reads the first item, which an empty list does not have.
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.begin()->record<uoDisplayPoint_c>()->position.x(), 5.0);
}

}  // namespace
}  // namespace qmdl
