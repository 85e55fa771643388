// Every display-item kind read from the encoder's bytes at the versions on
// both sides of each of its gates, checked field by field in its loose
// record, in its flat copy inside a list, and in a copy of that copy.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "display/items/display_item.h"
#include "display/items/dyn_list.h"
#include "display/items/file_properties_item.h"
#include "display/items/font_item.h"
#include "display/items/geometric_items.h"
#include "display/items/group_item.h"
#include "display/items/item_font_name.h"
#include "display/items/line_attribute_items.h"
#include "display/items/table_item.h"
#include "display/items/text_items.h"
#include "display/items/value_items.h"
#include "fixtures/display_item_encoder.h"
#include "foundation/dynamic_array.h"
#include "fixtures/versioned_archive.h"

namespace qmdl {
namespace {

using namespace fixtures;
using I = std::int64_t;

// Gives three unlike components, so a swapped or skipped coordinate shows. P(1) is (1, 1.25, -1);
// quarters are exact in binary, which lets the checks compare with plain equality.
Triple P(double a) { return {a, a + 0.25, -a}; }

// The stand-in font name while the tests run.
const wchar_t* testFontName() { return L"Stand-in Font"; }

// A sample record per kind: every field set, to values unlike the defaults,
// with the flags that make the conditional fields present.
std::map<int, ItemValues> samples() {
    std::map<int, ItemValues> s;
    s[1].set("position", P(1)).set("pointKind", I{3}).set("value1", I{-5});
    s[2].set("centre", P(1)).set("start", P(2)).set("end", P(3)).set("normal", Triple{0, 0, 1}).set("lineStyle", I{31});
    s[3].set("centre", P(1)).set("majorPoint", P(2)).set("minorPoint", P(3)).set("axis1", Triple{1, 0, 0})
        .set("axis2", Triple{0, 1, 0}).set("value1", 0.5).set("value2", -2.5);
    // The two forms must lead to different results: flagsInt 7 becomes 1 in the record, while 0x82
    // is kept and has bit 0 clear.
    s[4].set("start", P(1)).set("end", P(2)).set("flagsInt", I{7}).set("flags", I{0x82});
    s[5].set("points", std::vector<Triple>{P(1), P(2), P(3)}).set("value1", I{44});
    s[6].set("value1", I{9}).set("points", std::vector<Triple>{P(4), P(5), P(6), P(7)});
    s[13].set("point1", P(1)).set("point2", P(2)).set("point3", P(3)).set("point4", P(4)).set("axis", Triple{0, 1, 0})
        .set("value1", I{12}).set("value2", 1.5).set("value3", 2.5);
    s[28].set("origin", P(1)).set("axisZ", Triple{1, 0, 0}).set("axisY", Triple{0, 0, 1}).set("value1", I{-3});
    s[30].set("direction", Triple{0, 1, 0}).set("value1", I{8});
    // The record keeps one count for both arrays, so count, points and directions must agree in
    // length.
    s[31].set("count", I{2}).set("value1", 0.75).set("points", std::vector<Triple>{P(1), P(2)})
        .set("directions", std::vector<Triple>{{1, 0, 0}, {0, 1, 0}});
    s[33].set("position", P(1)).set("massKind", I{2}).set("value1", 3.5).set("value2", I{6}).set("value3", 7.5);
    s[100].set("start", P(1)).set("end", P(2)).set("lineStyle", I{34});
    s[101].set("centre", P(1)).set("start", P(2)).set("end", P(3)).set("normal", Triple{0, 0, 1}).set("lineStyle", I{27});

    XformRecord shifted;
    shifted.translation = {1, 2, 3};
    shifted.scale = 2.0;
    // charValues needs one entry per character, five for "Hello"; expectCharValues relies on this
    // when it compares the lengths.
    s[7].set("position", P(1)).set("value1", 0.5).set("value2", 1.5).set("word1", I{0xABCD}).set("value3", I{4})
        .set("text", std::u16string(u"Hello")).set("value4", I{5}).set("value5", 0.25).set("value6", 0.125)
        .set("hasCharValues", I{1}).set("charValues", std::vector<I>{10, 11, 12, 13, 14});
    s[15] = s[7];
    s[8].set("position", P(2)).set("transform", shifted).set("value1", 2.5).set("text", std::u16string(u"Sketch"));
    s[10].set("height", 0.005).set("pointSize", I{12}).set("value1", 0.5).set("value2", 1.5).set("flags", I{0x109})
        .set("name", std::u16string(u"Arial")).set("value3", 2.5).set("value4", 3.5);
    s[14] = s[10];
    s[11].set("text", std::u16string(u"second line"));
    s[9].set("value1", I{4}).set("value2", I{5}).set("word1", I{6}).set("word2", I{7}).set("weight", I{3})
        .set("width", 0.0005).set("word3", I{8}).set("word4", I{9}).set("value3", I{10});
    s[12].set("style", I{2}).set("weight", I{10}).set("width", 0.0013).set("value1", I{3}).set("value2", I{4})
        .set("name", std::u16string(u"HIDDEN"));
    // The flags hold values other than 0 and 1 where they can: -1 for hasCharValues and 9 for
    // bit0, since any nonzero value has to count as set. No checker compares lead and ignored;
    // that they are stepped over shows in the fields and the item behind them.
    s[18].set("position", P(3)).set("hasTransform", I{1}).set("transform", shifted).set("value1", 0.5)
        .set("bit0", I{9}).set("text", std::u16string(u"Note")).set("hasCharValues", I{-1}).set("lead", I{77})
        .set("charValues", std::vector<I>{1, 2, 3, 4}).set("ignored", I{55}).set("value4", 0.5);
    // hasTransform is 2 in the bytes but must read back as 1. The two texts differ in length, so
    // their character counts, 2 and 3, cannot be swapped unnoticed.
    s[19].set("position", P(4)).set("hasTransform", I{2}).set("transform", shifted).set("value1", 0.5)
        .set("value2", 2.5).set("text1", std::u16string(u"A")).set("text2", std::u16string(u"BC"));
    s[23].set("value2", I{3}).set("value1", I{-7}).set("noCells", I{0}).set("cellCount", I{3})
        .set("cellValues", std::vector<I>{5, 6, 7}).set("name", std::u16string(u"Bill of materials"))
        .set("value3", I{9});
    s[24].set("value1", I{4}).set("position", P(5)).set("value2", I{6}).set("value3", I{-8});
    s[32] = s[24];
    s[25].set("word", I{0x12345678});
    // The top bit is set, so the value only matches when it is compared as an unsigned DWORD.
    s[26].set("word", I{0xFFFFFFFF});
    ItemValues entry1, entry2;
    entry1.set("entryValue", I{5}).set("ints", std::vector<I>{1, 2}).set("points", std::vector<Triple>{P(1)})
        .set("strings", std::vector<std::u16string>{u"x", u"yz"});
    // The second entry leaves its lists unset; they are written as empty and must read back with
    // size 0.
    entry2.set("entryValue", I{-6});
    // ignored and entries belong to different version ranges. Both are set here, and the version
    // decides which of them reaches the bytes.
    s[29].set("groupType", I{2}).set("value1", I{1}).set("ignored", std::vector<I>{3, 3, 3})
        .set("entries", std::vector<ItemValues>{entry1, entry2});
    s[108].set("value", 0.5);
    return s;
}

// What a field of the record must hold at the version: the sample's value
// where the layout stores it, else the kind's default.
struct Expected {
    int kind;
    int version;
    // Only a reference is kept, so the sample must outlive this object.
    const ItemValues& v;

    // Decides between stored value and default for the accessors below. It answers false both when
    // the version lacks the field and when the flag that governs it is off.
    bool present(const std::string& name) const { return PresentField(kind, name, version, v) != nullptr; }
    // A stored field that the sample leaves out is written as zeros.
    template <class T>
    T stored(const std::string& name) const {
        const ItemValue* value = v.find(name);
        return value ? std::get<T>(*value) : T{};
    }
    // def is what the record must hold when the field is not in the bytes. A stored field that the
    // sample leaves out gives 0 instead, not def.
    I i(const std::string& name, I def) const { return present(name) ? stored<I>(name) : def; }
    double d(const std::string& name, double def) const { return present(name) ? stored<double>(name) : def; }
    Triple p(const std::string& name, Triple def = {}) const { return present(name) ? stored<Triple>(name) : def; }
    // Does not ask present(), so it suits texts that a kind stores at every version tested. A text
    // missing from the sample gives an empty string.
    std::u16string s(const std::string& name) const { return stored<std::u16string>(name); }
    template <class T>
    T list(const std::string& name) const {
        // Like s(), this skips the presence test. For a conditional field the checker must call
        // present() first, or it would expect data that the bytes do not hold.
        return stored<T>(name);
    }
};

void expectTriple(const mgVector_c& actual, const Triple& t) {
    EXPECT_EQ(actual.x(), t.x);
    EXPECT_EQ(actual.y(), t.y);
    EXPECT_EQ(actual.z(), t.z);
}

// Also takes arrays of points and unit vectors through their base pointer; indexing is right only
// while those types are no larger than mgVector_c.
void expectTriples(const mgVector_c* actual, int count, const std::vector<Triple>& expected) {
    ASSERT_EQ(count, static_cast<int>(expected.size()));
    // An empty array may have a null pointer or not; neither counts as an error.
    if (expected.empty()) return;
    ASSERT_NE(actual, nullptr);
    for (std::size_t k = 0; k < expected.size(); ++k) expectTriple(actual[k], expected[k]);
}

void expectText(const char16_t* text, int charCount, const std::u16string& expected) {
    // The count in the record includes the terminator: "Hello" gives 6, and an empty text gives 1
    // with a pointer that must not be null.
    ASSERT_EQ(charCount, static_cast<int>(expected.size() + 1));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text, expected.size()), expected);
    EXPECT_EQ(text[expected.size()], u'\0');
}

void expectTranslated(const mgXform_c* x, const XformRecord& r) {
    // Only translation and scale are compared, the two parts that the samples set.
    ASSERT_NE(x, nullptr);
    expectTriple(x->translation(), r.translation);
    EXPECT_EQ(x->scaling(), r.scale);
}

// Where a part of a record lies: inside the item's own node, or elsewhere
// (on the heap).
enum class Place { inNode, onHeap };

// Tells whether a part lies in the item's own memory, judged by address. Because the range is
// taken from the item passed in, a copy whose pointer still led into its source would fail the
// check.
struct PartChecker {
    const uoDisplayItem_c& item;
    bool flat;

    // A flat copy holds its variable parts behind its record; a loose
    // record holds every part on the heap.
    void placed(const void* part, std::size_t bytes, Place flatPlace) const {
        // An absent part, such as the transform of an untransformed symbol, has no place to check.
        if (!part) return;
        const auto* begin = reinterpret_cast<const std::byte*>(&item);
        const auto* end = begin + item.getSize();
        const auto* at = static_cast<const std::byte*>(part);
        // Both ends are tested, so a part that begins in the node but runs past it does not count
        // as inside. A part of zero bytes may sit exactly at the end.
        const bool inside = at >= begin && at + bytes <= end;
        // One comparison covers each case: inside is expected only for a flat item whose part
        // belongs in the node, and outside for a loose item or a heap part.
        EXPECT_EQ(inside, flat && flatPlace == Place::inNode);
    }
};

using Checker = std::function<void(const Expected&, const uoDisplayItem_c&, const PartChecker&)>;

// Character values: charCount entries, the stored ones then a zero.
void expectCharValues(const DWORD* values, int charCount, const std::vector<I>& stored) {
    ASSERT_NE(values, nullptr);
    // Five stored values go with a charCount of 6, and values[5] is then the closing zero.
    ASSERT_EQ(static_cast<std::size_t>(charCount), stored.size() + 1);
    for (std::size_t k = 0; k < stored.size(); ++k) EXPECT_EQ(values[k], static_cast<DWORD>(stored[k]));
    EXPECT_EQ(values[stored.size()], 0u);
}

// Maps a kind to the check of its record. Kinds that share a record class share one entry, for
// instance 7 and 15. A new sample needs an entry here too, or the test over every kind stops at
// its lookup.
std::map<int, Checker> checkers() {
    std::map<int, Checker> c;
    c[1] = [](const Expected& e, const uoDisplayItem_c& item, const PartChecker&) {
        const auto* r = item.record<uoDisplayPoint_c>();
        expectTriple(r->position, e.p("position"));
        // The second argument is the value expected where the version does not store the field. If
        // a default in the record class changes, it has to change here as well.
        EXPECT_EQ(r->pointKind, e.i("pointKind", 0));
        EXPECT_EQ(r->value1, e.i("value1", 0));
    };
    c[2] = [](const Expected& e, const uoDisplayItem_c& item, const PartChecker&) {
        const auto* r = item.record<uoDisplayArc_c>();
        expectTriple(r->centre, e.p("centre"));
        expectTriple(r->start, e.p("start"));
        expectTriple(r->end, e.p("end"));
        expectTriple(r->normal, e.p("normal"));
        EXPECT_EQ(r->lineStyle, e.i("lineStyle", 0));
        // The sample has no such field, so this member must read as 0 at each version.
        EXPECT_EQ(r->value1, 0);
    };
    c[3] = [](const Expected& e, const uoDisplayItem_c& item, const PartChecker&) {
        const auto* r = item.record<uoDisplayEllipse_c>();
        expectTriple(r->centre, e.p("centre"));
        expectTriple(r->majorPoint, e.p("majorPoint"));
        expectTriple(r->minorPoint, e.p("minorPoint"));
        expectTriple(r->axis1, e.p("axis1"));
        expectTriple(r->axis2, e.p("axis2"));
        EXPECT_EQ(r->value1, e.d("value1", 0.0));
        EXPECT_EQ(r->value2, e.d("value2", 0.0));
    };
    c[4] = [](const Expected& e, const uoDisplayItem_c& item, const PartChecker&) {
        const auto* r = item.record<uoDisplayLine_c>();
        expectTriple(r->start, e.p("start"));
        expectTriple(r->end, e.p("end"));
        // The old int form sets bit 0 alone, whatever the int held.
        const I flags = e.present("flags") ? e.i("flags", 0) : (e.i("flagsInt", 0) != 0 ? 1 : 0);
        EXPECT_EQ(r->flags, flags);
    };
    c[5] = [](const Expected& e, const uoDisplayItem_c& item, const PartChecker& parts) {
        const auto* r = item.record<uoDisplayPolyline_c>();
        expectTriples(r->points, r->pointCount, e.list<std::vector<Triple>>("points"));
        // In a flat item the points lie behind the record, in a loose one on the heap. The size
        // passed is that of the whole array, so the last point is checked as well as the first.
        parts.placed(r->points, sizeof(mgPoint_c) * r->pointCount, Place::inNode);
        EXPECT_EQ(r->value1, e.i("value1", 0));
    };
    c[6] = [](const Expected& e, const uoDisplayItem_c& item, const PartChecker& parts) {
        const auto* r = item.record<uoDisplayPolygon_c>();
        EXPECT_EQ(r->value1, e.i("value1", 0));
        EXPECT_EQ(r->value2, 0);
        expectTriples(r->points, r->pointCount, e.list<std::vector<Triple>>("points"));
        parts.placed(r->points, sizeof(mgPoint_c) * r->pointCount, Place::inNode);
    };
    c[13] = [](const Expected& e, const uoDisplayItem_c& item, const PartChecker&) {
        const auto* r = item.record<uoDisplayParabola_c>();
        expectTriple(r->point1, e.p("point1"));
        expectTriple(r->point2, e.p("point2"));
        expectTriple(r->point3, e.p("point3"));
        expectTriple(r->point4, e.p("point4"));
        expectTriple(r->axis, e.p("axis"));
        EXPECT_EQ(r->value1, e.i("value1", 0));
        EXPECT_EQ(r->value2, e.d("value2", 0.0));
        EXPECT_EQ(r->value3, e.d("value3", 0.0));
    };
    c[28] = [](const Expected& e, const uoDisplayItem_c& item, const PartChecker&) {
        const auto* r = item.record<uoDisplayFrame_c>();
        expectTriple(r->origin, e.p("origin"));
        expectTriple(r->axisZ, e.p("axisZ"));
        expectTriple(r->axisY, e.p("axisY"));
        // The default here is 1, not the 0 that most integer fields of the geometric kinds take.
        EXPECT_EQ(r->value1, e.i("value1", 1));
    };
    c[30] = [](const Expected& e, const uoDisplayItem_c& item, const PartChecker&) {
        const auto* r = item.record<uoDisplayDirection_c>();
        expectTriple(r->direction, e.p("direction"));
        EXPECT_EQ(r->value1, e.i("value1", 0));
    };
    c[31] = [](const Expected& e, const uoDisplayItem_c& item, const PartChecker& parts) {
        const auto* r = item.record<uoDisplayPipeSpline_c>();
        EXPECT_EQ(r->value1, e.d("value1", 0.0));
        expectTriples(r->points, r->count, e.list<std::vector<Triple>>("points"));
        expectTriples(r->directions, r->count, e.list<std::vector<Triple>>("directions"));
        parts.placed(r->points, sizeof(mgPoint_c) * r->count, Place::inNode);
        parts.placed(r->directions, sizeof(mgUnitVector_c) * r->count, Place::inNode);
        // The directions follow the points.
        if (parts.flat) {
            // With two points, the directions must start at points + 2, without a gap. This holds
            // for the flat layout only.
            EXPECT_EQ(static_cast<const void*>(r->points + r->count), static_cast<const void*>(r->directions));
        }
    };
    c[33] = [](const Expected& e, const uoDisplayItem_c& item, const PartChecker&) {
        const auto* r = item.record<uoDisplayCentreOfMass_c>();
        expectTriple(r->position, e.p("position"));
        EXPECT_EQ(r->massKind, static_cast<DWORD>(e.i("massKind", 0)));
        EXPECT_EQ(r->value1, e.d("value1", 0.0));
        EXPECT_EQ(r->value2, e.i("value2", 0));
        EXPECT_EQ(r->value3, e.d("value3", 0.0));
    };
    c[100] = [](const Expected& e, const uoDisplayItem_c& item, const PartChecker&) {
        const auto* r = item.record<uoDisplayLine3D_c>();
        expectTriple(r->start, e.p("start"));
        expectTriple(r->end, e.p("end"));
        // Kinds 100 and 101 fall back to line style 99, whereas the arc of kind 2 falls back to 0.
        EXPECT_EQ(r->lineStyle, e.i("lineStyle", 99));
    };
    c[101] = [](const Expected& e, const uoDisplayItem_c& item, const PartChecker&) {
        const auto* r = item.record<uoDisplayArc3D_c>();
        expectTriple(r->centre, e.p("centre"));
        expectTriple(r->start, e.p("start"));
        expectTriple(r->end, e.p("end"));
        expectTriple(r->normal, e.p("normal"));
        EXPECT_EQ(r->lineStyle, e.i("lineStyle", 99));
    };
    c[7] = c[15] = [](const Expected& e, const uoDisplayItem_c& item, const PartChecker& parts) {
        const auto* r = item.record<uoDisplayTextBlock_c>();
        expectTriple(r->position, e.p("position"));
        EXPECT_EQ(r->value1, e.d("value1", 0.0));
        EXPECT_EQ(r->value2, e.d("value2", 0.0));
        EXPECT_EQ(r->word1, static_cast<DWORD>(e.i("word1", 0)));
        EXPECT_EQ(r->value3, e.i("value3", 0));
        expectText(r->text, r->charCount, e.s("text"));
        // Two bytes per UTF-16 unit, terminator included.
        parts.placed(r->text, 2 * r->charCount, Place::inNode);
        EXPECT_EQ(r->value4, e.i("value4", 0));
        EXPECT_EQ(r->value5, e.d("value5", 0.000001));
        EXPECT_EQ(r->value6, e.d("value6", 0.000001));
        if (e.present("charValues")) {
            expectCharValues(r->charValues, r->charCount, e.list<std::vector<I>>("charValues"));
            // These values stay on the heap even when the item is flat, while the text and the
            // slots move into the node.
            parts.placed(r->charValues, 4 * r->charCount, Place::onHeap);
        } else {
            EXPECT_EQ(r->charValues, nullptr);
        }
        // Nothing fills the slots: zeros, not what the heap held.
        if (r->charCount > 1) {
            ASSERT_NE(r->charSlots, nullptr);
        }
        // There is one slot per character and none for the terminator: "Hello" has a charCount of
        // 6 and five slots. An empty text has none, so the loop does not run.
        for (int k = 0; k + 1 < r->charCount; ++k) EXPECT_EQ(r->charSlots[k], 0u);
        parts.placed(r->charSlots, 4 * (r->charCount - 1), Place::inNode);
        // From here on the members have no counterpart in the sample; they must hold these fixed
        // values after reading and after copying.
        EXPECT_EQ(r->value7, -1.0);
        EXPECT_EQ(r->value8, -1.0);
        EXPECT_EQ(r->value9, 0);
        EXPECT_EQ(r->value10, 0);
        EXPECT_EQ(r->value11, 1.0);
        EXPECT_EQ(r->value12, 0);
    };
    c[8] = [](const Expected& e, const uoDisplayItem_c& item, const PartChecker& parts) {
        const auto* r = item.record<uoDisplaySketchText_c>();
        expectTriple(r->position, e.p("position"));
        expectTranslated(&r->transform, e.list<XformRecord>("transform"));
        EXPECT_EQ(r->value1, e.d("value1", 1.0));
        expectText(r->text, r->charCount, e.s("text"));
        parts.placed(r->text, 2 * r->charCount, Place::inNode);
    };
    c[10] = c[14] = [](const Expected& e, const uoDisplayItem_c& item, const PartChecker& parts) {
        const auto* r = item.record<uoDisplayFont_c>();
        EXPECT_EQ(r->height, e.d("height", -1.0));
        EXPECT_EQ(r->pointSize, e.i("pointSize", 0));
        EXPECT_EQ(r->value1, e.d("value1", 0.0));
        EXPECT_EQ(r->value2, e.d("value2", 0.0));
        EXPECT_EQ(r->flags, e.i("flags", 0));
        const std::u16string stored = e.s("name");
        // An empty stored name is replaced by the one from testFontName, and charCount must follow
        // the replacement: 13 characters and a terminator make 14.
        expectText(r->name, r->charCount, stored.empty() ? std::u16string(u"Stand-in Font") : stored);
        parts.placed(r->name, 2 * r->charCount, Place::inNode);
        EXPECT_EQ(r->value3, e.d("value3", 1.0));
        EXPECT_EQ(r->value4, e.d("value4", 0.0));
        EXPECT_EQ(r->contextValue, 0);
    };
    c[9] = [](const Expected& e, const uoDisplayItem_c& item, const PartChecker&) {
        const auto* r = item.record<uoDisplayLineAttributes_c>();
        EXPECT_EQ(r->value1, e.i("value1", 0));
        EXPECT_EQ(r->value2, e.i("value2", -1));
        EXPECT_EQ(r->word1, static_cast<DWORD>(e.i("word1", 0)));
        EXPECT_EQ(r->word2, static_cast<DWORD>(e.i("word2", 0)));
        // One width object holds both the standard weight and the explicit width. Without stored
        // values they are 1 and -1.0.
        EXPECT_EQ(r->width.getStandardWidth(), e.i("weight", 1));
        // 0.0005 has no exact float form, so the expected double is narrowed first; comparing it
        // unnarrowed would fail on the rounding.
        EXPECT_EQ(r->width.getWidth(), static_cast<float>(e.d("width", -1.0)));
        EXPECT_EQ(r->word3, static_cast<DWORD>(e.i("word3", 0)));
        EXPECT_EQ(r->word4, static_cast<DWORD>(e.i("word4", 0)));
        EXPECT_EQ(r->value3, e.i("value3", 0));
    };
    c[12] = [](const Expected& e, const uoDisplayItem_c& item, const PartChecker& parts) {
        const auto* r = item.record<uoDisplayUserPen_c>();
        EXPECT_EQ(r->style, static_cast<DWORD>(e.i("style", 0)));
        // The pen starts from other defaults than the line attributes: weight 10 and width 0.0.
        EXPECT_EQ(r->width.getStandardWidth(), e.i("weight", 10));
        EXPECT_EQ(r->width.getWidth(), static_cast<float>(e.d("width", 0.0)));
        EXPECT_EQ(r->value1, e.i("value1", -1));
        EXPECT_EQ(r->value2, e.i("value2", 0));
        expectText(r->name, r->charCount, e.s("name"));
        parts.placed(r->name, 2 * r->charCount, Place::inNode);
    };
    c[11] = [](const Expected& e, const uoDisplayItem_c& item, const PartChecker& parts) {
        const auto* r = item.record<uoDisplayString_c>();
        expectText(r->text, r->charCount, e.s("text"));
        parts.placed(r->text, 2 * r->charCount, Place::inNode);
    };
    c[18] = [](const Expected& e, const uoDisplayItem_c& item, const PartChecker& parts) {
        const auto* r = item.record<uoDisplayText_c>();
        expectTriple(r->position, e.p("position"));
        const bool transformed = e.present("transform");
        if (transformed) {
            expectTranslated(r->transform, e.list<XformRecord>("transform"));
            // The transform is a separate heap object in a flat item too, unlike the one of kind
            // 8, which is a member of its record.
            parts.placed(r->transform, sizeof(mgXform_c), Place::onHeap);
        } else {
            EXPECT_EQ(r->transform, nullptr);
        }
        // The flags are built up on reading, not stored as such: a transform adds 4 and a nonzero
        // bit0 adds 1. With both present the sample's 9 gives 5, not 13.
        EXPECT_EQ(r->flags, (transformed ? 4 : 0) | (e.i("bit0", 0) != 0 ? 1 : 0));
        EXPECT_EQ(r->value1, e.d("value1", 0.0));
        expectText(r->text, r->charCount, e.s("text"));
        parts.placed(r->text, 2 * r->charCount, Place::inNode);
        if (e.present("charValues")) {
            expectCharValues(r->charValues, r->charCount, e.list<std::vector<I>>("charValues"));
            parts.placed(r->charValues, 4 * r->charCount, Place::onHeap);
        } else {
            EXPECT_EQ(r->charValues, nullptr);
        }
        EXPECT_EQ(r->byte1, 0);
        EXPECT_EQ(r->value2, 1.0f);
        EXPECT_EQ(r->value3, 1.0f);
        EXPECT_EQ(r->value4, static_cast<float>(e.d("value4", -1.0)));
        EXPECT_EQ(r->value5, 0);
        EXPECT_EQ(r->value6, 0);
    };
    c[19] = [](const Expected& e, const uoDisplayItem_c& item, const PartChecker& parts) {
        const auto* r = item.record<uoDisplaySymbol_c>();
        expectTriple(r->position, e.p("position"));
        const bool transformed = e.present("transform");
        // The record holds a plain 1, though the sample stores 2.
        EXPECT_EQ(r->hasTransform, transformed ? 1 : 0);
        if (transformed)
            expectTranslated(r->transform, e.list<XformRecord>("transform"));
        else
            EXPECT_EQ(r->transform, nullptr);
        parts.placed(r->transform, sizeof(mgXform_c), Place::onHeap);
        EXPECT_EQ(r->value1, e.d("value1", 0.0));
        EXPECT_EQ(r->value2, e.d("value2", 1.0));
        expectText(r->text1, r->charCount1, e.s("text1"));
        expectText(r->text2, r->charCount2, e.s("text2"));
        // Both texts stay on the heap in a flat item, unlike the texts of the other kinds.
        parts.placed(r->text1, 2 * r->charCount1, Place::onHeap);
        parts.placed(r->text2, 2 * r->charCount2, Place::onHeap);
        EXPECT_EQ(r->value3, 0.0);
        EXPECT_EQ(r->value4, -1.0f);
    };
    c[23] = [](const Expected& e, const uoDisplayItem_c& item, const PartChecker& parts) {
        const auto* r = item.record<uoDisplayGTableItem_c>();
        EXPECT_EQ(r->value1, e.i("value1", 1));
        EXPECT_EQ(r->value2, e.i("value2", 0));
        EXPECT_EQ(r->value3, e.i("value3", -1));
        if (e.present("cellValues")) {
            // list() returns by value; binding the result to a const reference keeps it alive to
            // the end of this block.
            const auto& cells = e.list<std::vector<I>>("cellValues");
            ASSERT_EQ(r->getCellCount(), static_cast<int>(cells.size()));
            for (std::size_t k = 0; k < cells.size(); ++k) EXPECT_EQ(r->cellValues[k], static_cast<DWORD>(cells[k]));
            parts.placed(r->cellValues, 4 * cells.size(), Place::onHeap);
        } else {
            // Without cells in the bytes, because of the version or of noCells, the count must be
            // 0.
            EXPECT_EQ(r->getCellCount(), 0);
        }
        expectText(r->name, r->charCount, e.s("name"));
        // The accessor must give the same text as the raw buffer checked above, without the
        // terminator that charCount includes.
        EXPECT_EQ(r->getTableName(), CString(e.s("name")));
        parts.placed(r->name, 2 * r->charCount, Place::inNode);
    };
    c[24] = c[32] = [](const Expected& e, const uoDisplayItem_c& item, const PartChecker&) {
        const auto* r = item.record<uoDisplayFileProperties_c>();
        EXPECT_EQ(r->value1, e.i("value1", -1));
        expectTriple(r->position, e.p("position"));
        EXPECT_EQ(r->value2, e.i("value2", 0));
        EXPECT_EQ(r->value3, e.i("value3", 0));
        EXPECT_EQ(r->childItems, nullptr);
    };
    c[25] = c[26] = [](const Expected& e, const uoDisplayItem_c& item, const PartChecker&) {
        EXPECT_EQ(item.record<uoDisplayWord_c>()->word, static_cast<DWORD>(e.i("word", 0)));
    };
    c[108] = [](const Expected& e, const uoDisplayItem_c& item, const PartChecker&) {
        // The default -0.01 is not exact as a float either, so it is narrowed before the
        // comparison.
        EXPECT_EQ(item.record<uoDisplayFloat_c>()->value, static_cast<float>(e.d("value", -0.01)));
    };
    c[29] = [](const Expected& e, const uoDisplayItem_c& item, const PartChecker& parts) {
        const auto* r = item.record<uoDisplayGroup_c>();
        EXPECT_EQ(r->groupType, e.i("groupType", 199));
        EXPECT_EQ(r->value1, e.i("value1", 0));
        // Entries that the version does not store leave a null pointer. An empty list that is
        // stored gives an array of size 0 instead, so the two cases stay distinct.
        if (!e.present("entries")) {
            EXPECT_EQ(r->entries, nullptr);
            return;
        }
        ASSERT_NE(r->entries, nullptr);
        parts.placed(r->entries, sizeof(*r->entries), Place::onHeap);
        const auto& entries = e.list<std::vector<ItemValues>>("entries");
        ASSERT_EQ(r->entries->size(), entries.size());
        for (std::size_t k = 0; k < entries.size(); ++k) {
            const uoDisplayGroupEntry_c& got = (*r->entries)[k];
            const ItemValues& want = entries[k];
            // Each entry in a sample must set entryValue, since the result of find is dereferenced
            // without a test. The lists below may be left out.
            EXPECT_EQ(got.entryValue, std::get<I>(*want.find("entryValue")));
            const auto* ints = want.find("ints");
            const auto* points = want.find("points");
            const auto* strings = want.find("strings");
            EXPECT_EQ(got.values.size(), ints ? std::get<std::vector<I>>(*ints).size() : 0u);
            for (std::size_t j = 0; j < got.values.size(); ++j)
                EXPECT_EQ(got.values[j], std::get<std::vector<I>>(*ints)[j]);
            EXPECT_EQ(got.points.size(), points ? std::get<std::vector<Triple>>(*points).size() : 0u);
            for (std::size_t j = 0; j < got.points.size(); ++j)
                expectTriple(got.points[j], std::get<std::vector<Triple>>(*points)[j]);
            std::vector<std::u16string> wantStrings;
            // The gate is taken from the last entry field, which is the strings field with 7244. A
            // field added behind it would make this line read the wrong gate. Below the gate
            // wantStrings stays empty, although the sample sets strings.
            if (strings && e.version >= GroupEntryFields().back().from)
                wantStrings = std::get<std::vector<std::u16string>>(*strings);
            ASSERT_EQ(got.strings.size(), wantStrings.size());
            for (std::size_t j = 0; j < wantStrings.size(); ++j) EXPECT_EQ(got.strings[j].str(), wantStrings[j]);
        }
    };
    return c;
}

// The versions to read a kind at: both sides of each gate, an old and the
// latest one.
std::vector<int> versionsOf(int kind) {
    // The set sorts the versions and drops repeats. For kind 18 the five gates give ten versions,
    // 2795, 2796, 2932, 2933, 5191 to 5194, 7172 and 7173; with 629 and 8000 that makes twelve.
    std::set<int> versions = {629, 8000};
    for (int gate : ItemGates(kind)) {
        versions.insert(gate - 1);
        versions.insert(gate);
    }
    return {versions.begin(), versions.end()};
}

// A point that follows the item under test, to show that reading stopped
// where the record ends.
ItemRecord sentinel() {
    ItemValues v;
    // The negative x and y set this position apart from those of the samples, so a misread item
    // cannot pass for it.
    v.set("position", Triple{-9, -8, -7}).set("pointKind", I{4}).set("value1", I{123});
    return {1, v, 0};
}

void expectSentinel(const uoDisplayItem_c& item) {
    // The type has to be settled first, because the lines below treat the data as a point record.
    ASSERT_EQ(item.type, 1);
    const auto* r = item.record<uoDisplayPoint_c>();
    expectTriple(r->position, {-9, -8, -7});
    EXPECT_EQ(r->value1, 123);
}

class DisplayItemKinds : public ::testing::Test {
protected:
    void SetUp() override {
        // The source is shared by the whole process. It is saved here and put back in TearDown,
        // which runs even after a fatal failure, so other tests keep the source they had.
        m_previousSource = uoGetFontNameSource();
        uoSetFontNameSource(&testFontName);
    }
    void TearDown() override { uoSetFontNameSource(m_previousSource); }

    // Reads sample at the version as a loose item, as a flat item of a list
    // and as a flat copy of that flat item; checks all three.
    void readEveryWay(int kind, int version, const ItemValues& sample, const Checker& check) {
        // Names the kind and version in each failure below, since the checkers themselves report
        // only the field.
        SCOPED_TRACE(testing::Message() << "kind " << kind << " at version " << version);
        const Expected e{kind, version, sample};
        // The same bytes serve the loose and the list reading: a count of 2, the item under test
        // and the sentinel.
        const Bytes bytes = ItemListBytes(version, {{kind, sample, 0x5A5A5A5A}, sentinel()});

        {
            fixtures::VersionedArchive a(bytes, version);
            // The count must be taken off before the first restore, which would otherwise read it
            // as the start of an item. The list further down reads the count itself.
            EXPECT_EQ(a.ar().ReadCount(), 2u);
            uoDisplayItem_c loose;
            loose.restore(a.ar());
            ASSERT_EQ(loose.type, kind);
            ASSERT_NE(loose.data, nullptr);
            // The word 0x5A5A5A5A stored ahead of the kind must not end up in the ids, which stay
            // at -1.
            EXPECT_EQ(loose.id1, -1);
            EXPECT_EQ(loose.id2, -1);
            check(e, loose, PartChecker{loose, false});
            uoDisplayItem_c next;
            // A record read one byte too short or too long shows up here, as a wrong sentinel or
            // as bytes left over.
            next.restore(a.ar());
            expectSentinel(next);
            EXPECT_TRUE(a.atEnd());
        }

        // The first archive has been read to its end, so the list gets a fresh one over the same
        // bytes.
        fixtures::VersionedArchive a(bytes, version);
        suDynList list;
        list.Serialize(a.ar());
        EXPECT_TRUE(a.atEnd());
        ASSERT_EQ(list.GetCount(), 2);
        const uoDisplayItem_c& flat = *list.begin();
        ASSERT_EQ(flat.type, kind);
        // In a flat item the record starts directly behind the header, one uoDisplayItem_c further
        // on.
        EXPECT_EQ(flat.data, static_cast<const void*>(&flat + 1));
        EXPECT_EQ(flat.id1, -1);
        EXPECT_EQ(flat.id2, -1);
        check(e, flat, PartChecker{flat, true});
        expectSentinel(*++list.begin());

        suDynList copies(suDynList::kSmallBlockSize);
        copies.AddTail(flat);
        // Adding the item twice shows that the source is unharmed by the first copy and that the
        // second lands intact behind it.
        copies.AddTail(flat);
        for (const uoDisplayItem_c& copy : copies) {
            // Copying must neither grow nor shrink an item.
            EXPECT_EQ(copy.getSize(), flat.getSize());
            // The part checker gets the copy, not the original, so the parts in the node must lie
            // within the copy's own bytes.
            check(e, copy, PartChecker{copy, true});
        }
    }

private:
    uoFontNameSource m_previousSource = nullptr;
};

TEST_F(DisplayItemKinds, EveryKindReadsAtBothSidesOfEachGate) {
    const auto table = checkers();
    for (const auto& [kind, sample] : samples()) {
        const auto check = table.find(kind);
        // A sample without a checker is an error here, unlike in the mixed list, where such kinds
        // are passed over.
        ASSERT_NE(check, table.end()) << kind;
        for (int version : versionsOf(kind)) readEveryWay(kind, version, sample, check->second);
    }
}

TEST_F(DisplayItemKinds, EmptyAndShortVariablePartsReadAndCopy) {
    const auto table = checkers();
    std::vector<std::pair<int, ItemValues>> cases;
    cases.emplace_back(5, ItemValues().set("points", std::vector<Triple>{}));
    cases.emplace_back(6, ItemValues().set("points", std::vector<Triple>{P(1)}));
    cases.emplace_back(31, ItemValues().set("count", I{0}).set("value1", 2.0).set("points", std::vector<Triple>{})
                               .set("directions", std::vector<Triple>{}));
    // The flag is on but there are no characters: charCount is 1, charValues holds only the
    // closing zero, and there are no slots.
    cases.emplace_back(7, ItemValues().set("text", std::u16string()).set("hasCharValues", I{1})
                              .set("charValues", std::vector<I>{}));
    cases.emplace_back(11, ItemValues().set("text", std::u16string(u"odd")));
    // The same empty text with the flag off: charValues must now be null instead of one zero.
    cases.emplace_back(18, ItemValues().set("text", std::u16string()).set("hasCharValues", I{0}));
    cases.emplace_back(19, ItemValues().set("text1", std::u16string()).set("text2", std::u16string()));
    // noCells is 0, so the cells count as present, yet there are none. This takes the other branch
    // of the checker than a table with noCells set, and both must report 0 cells.
    cases.emplace_back(23, ItemValues().set("noCells", I{0}).set("cellCount", I{0}).set("cellValues", std::vector<I>{})
                               .set("name", std::u16string()));
    // The list is stored but empty, so the checker expects an array of size 0 and not a null
    // pointer.
    cases.emplace_back(29, ItemValues().set("entries", std::vector<ItemValues>{}));
    // Fields left out of these records are written as zeros, and the checkers expect zeros for
    // them rather than the defaults.
    for (const auto& [kind, values] : cases) readEveryWay(kind, 8000, values, table.at(kind));
}

TEST_F(DisplayItemKinds, AFontWithoutANameTakesTheStandInName) {
    // Takes a copy, because the map returned by samples() is gone after this statement.
    ItemValues font = samples().at(10);
    font.set("name", std::u16string());
    // The temporary map lives until the call returns, so the reference to its checker stays valid
    // throughout.
    readEveryWay(10, 8000, font, checkers().at(10));
    readEveryWay(14, 2015, font, checkers().at(14));
}

TEST_F(DisplayItemKinds, ANullStandInNameIsEmpty) {
    // Replaces the source that SetUp installed; TearDown still restores the one from before the
    // test. The lambda captures nothing, so it converts to the plain function pointer.
    uoSetFontNameSource([]() -> const wchar_t* { return nullptr; });
    ItemValues font = samples().at(10);
    font.set("name", std::u16string());
    fixtures::VersionedArchive a(ItemListBytes(8000, {{10, font}}), 8000);
    suDynList list;
    list.Serialize(a.ar());
    const auto* r = list.begin()->record<uoDisplayFont_c>();
    // A null name must still give a terminated buffer: no characters, but a count of 1 for the
    // terminator.
    EXPECT_EQ(r->charCount, 1);
    EXPECT_EQ(r->getName(), CString());
}

TEST_F(DisplayItemKinds, KindsWithoutARecordAreAHeaderOnly) {
    // 102 to 105 have records, but only code makes them; the archive
    // carries them as a header. Kinds outside 1 to 108 read as a header too.
    for (int kind : {0, 16, 17, 20, 21, 22, 27, 34, 60, 99, 102, 103, 104, 105, 106, 107, 109, 110, 200, -1}) {
        SCOPED_TRACE(kind);
        fixtures::VersionedArchive a(ItemListBytes(8000, {{kind, {}}, sentinel()}), 8000);
        suDynList list;
        list.Serialize(a.ar());
        EXPECT_TRUE(a.atEnd());
        ASSERT_EQ(list.GetCount(), 2);
        const uoDisplayItem_c& item = *list.begin();
        EXPECT_EQ(item.type, kind);
        // With no record there is nothing behind the header, so data is null and the next item
        // starts right after it. The sentinel check below confirms that no further bytes were
        // read.
        EXPECT_EQ(item.data, nullptr);
        EXPECT_EQ(item.getSize(), sizeof(uoDisplayItem_c));
        // The free function and the method must agree on the size of an item without data.
        EXPECT_EQ(GetSizeOfElement(&item), sizeof(uoDisplayItem_c));
        expectSentinel(*++list.begin());
    }
}

TEST_F(DisplayItemKinds, AMixedListStaysInSyncToItsEnd) {
    // Every kind with a record, in one list, twice over, with a point last.
    std::vector<ItemRecord> items;
    // The second round makes the first kind follow the last ones, so an error at the end of a late
    // record also meets an early kind.
    for (int round = 0; round < 2; ++round) {
        // The kind doubles as the leading word, so a reader that mixed up the two would not show
        // it here; the mark 0x5A5A5A5A in readEveryWay covers that.
        for (const auto& [kind, sample] : samples()) items.push_back({kind, sample, static_cast<std::uint32_t>(kind)});
        // Items that are only a header sit between the rounds. With 30 samples, a round has 32
        // items and the list 65.
        items.push_back({17, {}});
        items.push_back({106, {}});
    }
    items.push_back(sentinel());
    const auto table = checkers();
    // 2600 lies below the first gate of kind 18 and 5193 between two of its others, 5192 and 5194.
    // At 7243 groups have entries but no strings yet, and 8000 is the latest layout.
    for (int version : {2600, 5193, 7243, 8000}) {
        SCOPED_TRACE(version);
        fixtures::VersionedArchive a(ItemListBytes(version, items), version);
        suDynList list(suDynList::kSmallBlockSize);
        list.Serialize(a.ar());
        EXPECT_TRUE(a.atEnd());
        ASSERT_EQ(list.GetCount(), static_cast<int>(items.size()));
        auto it = list.begin();
        for (const ItemRecord& want : items) {
            const uoDisplayItem_c& got = *it++;
            ASSERT_EQ(got.type, want.kind);
            // Kinds 17 and 106 have no checker, and only their type is compared.
            if (const auto check = table.find(want.kind); check != table.end())
                check->second(Expected{want.kind, version, want.values}, got, PartChecker{got, true});
        }
        // Walking the list must give as many items as GetCount reported, with none left behind the
        // sentinel.
        EXPECT_EQ(it, list.end());
    }
}

}  // namespace
}  // namespace qmdl
