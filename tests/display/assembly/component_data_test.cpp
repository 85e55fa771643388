// Component headers and view buckets: every field on both sides of its gate,
// the stored orders the records pin (value10 before value9), the header's
// name rule and name tables, its assignment (a deep copy, also onto
// itself), sub-buckets as owning references, and visual properties that
// outlive the archive and are freed once (the sanitizer preset shows a
// double delete or a leak).
#include "display/assembly/viewer_component_data.h"

#include <gtest/gtest.h>

#include "appearance/visual_properties.h"
#include "display/assembly/view_bucket.h"
#include "fixtures/assembly_records.h"
#include "fixtures/versioned_archive.h"
#include "framework/exceptions.h"

namespace qmdl {
namespace {

using fixtures::ArchiveWriter;
using fixtures::AssemblyWriter;
using fixtures::Bytes;
using fixtures::ComponentHeaderFields;
using fixtures::VersionedArchive;
using fixtures::ViewBucketFields;

// Sets each field to something other than what the gate test expects when the field is absent, so
// a field that is skipped, or read in another's place, shows up as a wrong value.
ComponentHeaderFields FullHeader() {
    ComponentHeaderFields f;
    f.name = u"wheel";
    f.transform.translation = {1, 2, 3};
    f.box.high = {4, 5, 6};
    f.visual = 1;
    f.configurationName = u"Light";
    f.flag1 = 7;
    f.value3 = 33;
    f.time = 987654321;
    f.modelString = u"wheel.kvtprt";
    f.text2 = u"t2";
    f.value4 = 4;
    f.ids = {10, 20};
    // Must not be 6: that kind has no values 6 and 7 after it, and the 66 and 77 below would never
    // come back.
    f.kind = 5;
    f.value6 = 66;
    f.value7 = 77;
    f.number = 2.5;
    // Zero is the telling value here, because a header whose version lacks the flag reports 1.
    f.componentFlag = 0;
    f.value1 = 11;
    f.value2 = 22;
    f.value10 = 100;
    f.value9 = 99;
    f.value11 = 111;
    f.value12 = 112;
    f.value5 = 55;
    f.value13 = 113;
    f.value14 = 114;
    f.text3 = u"t3";
    f.text4 = u"t4";
    f.text5 = u"t5";
    // The repeated b and the empty name both vanish on reading, which leaves a and b, so the size
    // checked later is 2.
    f.nameSet = {u"b", u"", u"a", u"b"};
    // Four entries come back as one. The two k entries merge into x, y and z, the entry with the
    // empty key is dropped with its value, and e disappears because its only value is empty.
    f.nameTable = {{u"k", {u"x", u"y", u"x"}}, {u"", {u"lost"}}, {u"e", {u""}}, {u"k", {u"z"}}};
    f.value15 = 115;
    f.value17 = 117;
    f.value18 = 118;
    f.value19 = 119;
    return f;
}

// Encodes one header object as the given version would store it. The same version must be used to
// read the bytes back, since it decides which fields are present. Visual 1 is the one with colour
// 0x111, and a header selects it by setting its visual to 1.
Bytes HeaderBytes(int version, const ComponentHeaderFields& f) {
    ArchiveWriter w;
    AssemblyWriter writer(w, version);
    writer.parts().defineVisual(1, fixtures::PlainVisual(0x111));
    w.object("moViewerComponentData_c");
    writer.writeComponentHeader(f);
    return w.bytes();
}

// Reads a single object and hands it to the caller. The archive is a local, so it is destroyed on
// return and every check a test makes on the object also shows that the object no longer needs it.
template <class T>
std::unique_ptr<T> ReadObject(const Bytes& bytes, int version) {
    VersionedArchive in(bytes, version);
    // The cast is unchecked; it relies on the class requested from the archive and the type cast
    // to both being T.
    std::unique_ptr<T> object(static_cast<T*>(in.ar().ReadObject(RUNTIME_CLASS(T))));
    // Catches a gate that is off by one even if no getter exposes the field: a field read too
    // little or too much moves the end position. The check does not abort, so the object is still
    // returned.
    EXPECT_TRUE(in.atEnd()) << version;
    return object;
}

TEST(ComponentHeader, EveryFieldOnBothSidesOfItsGate) {
    // The versions come in pairs, the last one without a change and the first one with it. A new
    // gate needs both its numbers here, for example 2130 and 2131 for the full flag1 word.
    const int gates[] = {1896, 1897, 2130, 2131, 2148, 2149, 2724, 2725, 2970, 2971, 3530, 3531,
                         3550, 3551, 3554, 3555, 3601, 3602, 4270, 4271, 4365, 4366, 4798, 4799,
                         4818, 4819, 4837, 4838, 4840, 4841, 6131, 6132, 6133, 6134, 6205, 6206};
    for (const int v : gates) {
        SCOPED_TRACE(v);
        const auto h = ReadObject<moViewerComponentData_c>(HeaderBytes(v, FullHeader()), v);
        EXPECT_EQ(h->getName(), CString(u"wheel"));
        EXPECT_EQ(h->getTransform().translation().z(), 3.0);
        EXPECT_EQ(h->getBBox().high().y(), 5.0);
        ASSERT_NE(h->getVisualProperties(), nullptr);
        EXPECT_EQ(h->getVisualProperties()->getColor(), 0x111u);
        EXPECT_EQ(h->getConfigurationName(), CString(u"Light"));
        // The fixture stores 7, which the older form reduces to 1.
        EXPECT_EQ(h->getFlag1(), v >= 2131 ? 7 : 1);
        EXPECT_EQ(h->getValue3(), 33);
        EXPECT_EQ(h->getTime().GetTime(), 987654321);
        EXPECT_EQ(h->getModelString(), CString(u"wheel.kvtprt"));
        EXPECT_EQ(h->getText2(), CString(u"t2"));
        EXPECT_EQ(h->getValue(4), v >= 1897 ? 4 : 0);
        EXPECT_EQ(h->getIds().GetSize(), v >= 2149 ? 2 : 0);
        // A version without a stored kind behaves as kind 6, which is why values 6 and 7 then keep
        // their defaults of 0 and 1.
        EXPECT_EQ(h->getKind(), v >= 2725 ? 5 : 6);
        EXPECT_EQ(h->getValue(6), v >= 2725 ? 66 : 0);
        EXPECT_EQ(h->getValue(7), v >= 2725 ? 77 : 1);
        EXPECT_EQ(h->getNumber(), v >= 2971 ? 2.5 : 0.0);
        EXPECT_EQ(h->getComponentFlag(), v >= 3531 ? 0 : 1);
        EXPECT_EQ(h->getValue(1), v >= 4819 ? 11 : 0);
        EXPECT_EQ(h->getValue(2), v >= 4838 ? 22 : 1);
        // value10 is stored before value9.
        EXPECT_EQ(h->getValue(10), v >= 3551 ? 100 : -1);
        // Absent fields do not share one default: value9 falls back to 1 and value10 to -1, so
        // swapping the two would fail below the gate as well as above it.
        EXPECT_EQ(h->getValue(9), v >= 3551 ? 99 : 1);
        EXPECT_EQ(h->getValue(11), v >= 3555 ? 111 : 0);
        EXPECT_EQ(h->getValue(12), v >= 3555 ? 112 : 0);
        EXPECT_EQ(h->getValue(5), v >= 3602 ? 55 : -1);
        EXPECT_EQ(h->getValue(13), v >= 4271 ? 113 : -1);
        EXPECT_EQ(h->getValue(14), v >= 4366 ? 114 : 0);
        EXPECT_EQ(h->getText5(), CString(v >= 4799 ? u"t5" : u""));
        // Three distinct strings are stored but only two names are counted, because the empty one
        // is not kept.
        EXPECT_EQ(h->getNameSet().size(), v >= 4838 ? 2u : 0u);
        EXPECT_EQ(h->getNameTable().size(), v >= 4838 ? 1u : 0u);
        EXPECT_EQ(h->getValue(15), v >= 4841 ? 115 : 0);
        EXPECT_EQ(h->getValue(17), v >= 6132 ? 117 : 1);
        EXPECT_EQ(h->getValue(18), v >= 6134 ? 118 : 0);
        EXPECT_EQ(h->getValue(19), v >= 6206 ? 119 : 0);
    }
}

TEST(ComponentHeader, NameRule) {
    struct Case {
        const char16_t* name;
        const char16_t* configuration;
        const char16_t* expected;
    };
    // The substitute name needs an empty stored name and a configuration name that contains
    // "_travex". The marker may stand at the start or in the middle, its case matters, and a
    // stored name such as A wins over it.
    const Case cases[] = {
        {u"", u"Default_travex1", u"Morlund@FakeAssem"},
        {u"", u"_travex", u"Morlund@FakeAssem"},
        {u"A", u"Default_travex1", u"A"},
        {u"", u"Default", u""},
        {u"", u"Default_TRAVEX", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(CString(c.configuration).ToUtf8()));
        ComponentHeaderFields f;
        f.name = c.name;
        f.configurationName = c.configuration;
        // 8000 lies above every gate in the list of the first test, so the whole current layout is
        // read.
        EXPECT_EQ(ReadObject<moViewerComponentData_c>(HeaderBytes(8000, f), 8000)->getName(), CString(c.expected));
    }
}

// Below 2131 the stored word says only whether flag1 is set.
TEST(ComponentHeader, OldFlag1Word) {
    const struct {
        int version;
        std::uint32_t stored;
        // Stored 7 gives 1 at version 2000 but 7 at 2131, while a stored 0 stays 0 on both sides.
        int expected;
    } cases[] = {{2000, 7, 1}, {2000, 0, 0}, {2130, 1, 1}, {2131, 7, 7}, {2131, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        ComponentHeaderFields f;
        f.flag1 = c.stored;
        EXPECT_EQ(ReadObject<moViewerComponentData_c>(HeaderBytes(c.version, f), c.version)->getFlag1(), c.expected);
    }
}

// The fields still carry 66 and 77 and 2725 is the first version with a kind, so the defaults seen
// below come from kind 6 alone. Trying to read the two values anyway would run the archive out of
// step.
TEST(ComponentHeader, KindSixStoresNoFurtherValues) {
    ComponentHeaderFields f = FullHeader();
    f.kind = 6;
    const auto h = ReadObject<moViewerComponentData_c>(HeaderBytes(2725, f), 2725);
    EXPECT_EQ(h->getKind(), 6);
    EXPECT_EQ(h->getValue(6), 0);
    EXPECT_EQ(h->getValue(7), 1);
}

TEST(ComponentHeader, NameTablesSkipEmptyNames) {
    const auto h = ReadObject<moViewerComponentData_c>(HeaderBytes(8000, FullHeader()), 8000);
    EXPECT_EQ(h->getNameSet(), (std::set<CString>{u"a", u"b"}));
    ASSERT_EQ(h->getNameTable().size(), 1u);
    // The set holds the union of both k entries, with the repeated x kept once.
    EXPECT_EQ(h->getNameTable().at(u"k"), (std::set<CString>{u"x", u"y", u"z"}));
}

// The target starts with names, ids, a value15 and visual properties of its own, so the checks can
// tell members that are replaced from those that are merged and those that are left alone.
TEST(ComponentHeader, Assignment) {
    const auto source = ReadObject<moViewerComponentData_c>(HeaderBytes(8000, FullHeader()), 8000);
    ComponentHeaderFields other;
    other.name = u"other";
    other.nameSet = {u"c"};
    other.nameTable = {{u"k", {u"w"}}, {u"m", {u"n"}}};
    other.ids = {5};
    other.value15 = 5;
    // Gives the target properties that the assignment has to release before or after it takes its
    // copy; leaking them or freeing the source's would show under the sanitizer.
    other.visual = 1;
    auto target = ReadObject<moViewerComponentData_c>(HeaderBytes(8000, other), 8000);

    *target = *source;
    EXPECT_EQ(target->getName(), CString(u"wheel"));
    EXPECT_EQ(target->getTransform().translation().z(), 3.0);
    EXPECT_EQ(target->getBBox().high().y(), 5.0);
    EXPECT_EQ(target->getConfigurationName(), CString(u"Light"));
    EXPECT_EQ(target->getFlag1(), 7);
    EXPECT_EQ(target->getTime().GetTime(), 987654321);
    EXPECT_EQ(target->getModelString(), CString(u"wheel.kvtprt"));
    EXPECT_EQ(target->getText2(), CString(u"t2"));
    EXPECT_EQ(target->getKind(), 5);
    EXPECT_EQ(target->getNumber(), 2.5);
    EXPECT_EQ(target->getComponentFlag(), 0);
    EXPECT_EQ(target->getText3(), CString(u"t3"));
    EXPECT_EQ(target->getText4(), CString(u"t4"));
    EXPECT_EQ(target->getText5(), CString(u"t5"));
    // Values 1 to 14 but 8, which no file stores.
    for (int i = 1; i <= 14; ++i)
        if (i != 8) EXPECT_EQ(target->getValue(i), source->getValue(i)) << i;
    // A deep copy of the source's visual properties.
    ASSERT_NE(target->getVisualProperties(), nullptr);
    // Different pointers with the same colour prove a copy. A shared pointer would be freed by
    // both headers.
    EXPECT_NE(target->getVisualProperties(), source->getVisualProperties());
    EXPECT_EQ(target->getVisualProperties()->getColor(), 0x111u);
    // The name tables are merged; the ids and values 15 to 19 stay.
    EXPECT_EQ(target->getNameSet(), (std::set<CString>{u"a", u"b", u"c"}));
    EXPECT_EQ(target->getNameTable().at(u"k"), (std::set<CString>{u"w", u"x", u"y", u"z"}));
    // The key k exists on both sides and is merged, and m exists only in the target and survives,
    // which makes two.
    EXPECT_EQ(target->getNameTable().size(), 2u);
    // The source has two ids, 10 and 20, so a count of 1 means the target kept its own single id.
    EXPECT_EQ(target->getIds().GetSize(), 1);
    EXPECT_EQ(target->getValue(15), 5);
    EXPECT_EQ(target->getValue(17), 1);

    // Onto itself: nothing changes, the visual properties stay alive.
    moVisualProperties_c* own = target->getVisualProperties();
    // Source and destination are the same object in the assignment that follows. An operator that
    // freed its visual properties before copying them would then read freed memory.
    const moViewerComponentData_c& same = *target;
    *target = same;
    EXPECT_EQ(target->getVisualProperties(), own);
    EXPECT_EQ(own->getColor(), 0x111u);

    // A source without visual properties leaves none.
    *target = moViewerComponentData_c();
    EXPECT_EQ(target->getVisualProperties(), nullptr);
    // The copy constructor copies the same way.
    const moViewerComponentData_c copy(*source);
    EXPECT_EQ(copy.getName(), CString(u"wheel"));
    EXPECT_NE(copy.getVisualProperties(), source->getVisualProperties());
}

// Unlike assignment, the constructor keeps the very pointer it is given. The header becomes its
// owner, so the test must not delete it.
TEST(ComponentHeader, ConstructorTakesTheVisualProperties) {
    auto* props = new moVisualProperties_c;
    moViewerComponentData_c h(u"n", mgXform_c(), mgBBox_c(), props);
    EXPECT_EQ(h.getVisualProperties(), props);
    EXPECT_EQ(h.getName(), CString(u"n"));
    // A header built in code starts with value 3 at 101, so the 33 seen in the gate test can only
    // have come from the file.
    EXPECT_EQ(h.getValue(3), 101);
}

// ---------------------------------------------------------------------------
// View buckets

ViewBucketFields FullViewBucket() {
    // Leaves the sub-buckets empty so that the gate test can check their absence; tests that need
    // them add ids to the result. The flags value 6 has bit 0 clear, which lets the old and new
    // readings of the word be told apart.
    ViewBucketFields f;
    f.bucket.lists[0] = {fixtures::SamplePoly(2)};
    f.transform1 = fixtures::XformFields{};
    f.transform1->translation = {1, 0, 0};
    f.transform2 = fixtures::XformFields{};
    f.transform2->translation = {2, 0, 0};
    f.values = {1, 2, 3, 4, 5, 6};
    f.flags = 6;
    f.triples = {{1, 2, 3}, {4, 5, 6}};
    f.visual = 1;
    return f;
}

// Defines every bucket under its map key, then writes a reference to the one named by first, which
// becomes the returned root. Sub-bucket ids refer to the same keys. Both visuals are defined on
// each call, so buckets may select 1 or 2 freely.
std::unique_ptr<uiViewBucket_c> ReadViewBucket(int version, const std::map<int, ViewBucketFields>& buckets,
                                               int first = 1) {
    ArchiveWriter w;
    AssemblyWriter writer(w, version);
    writer.parts().defineVisual(1, fixtures::PlainVisual(0x111));
    writer.parts().defineVisual(2, fixtures::PlainVisual(0x222));
    for (const auto& [id, f] : buckets) writer.defineViewBucket(id, f);
    writer.writeViewBucketRef(first);
    return ReadObject<uiViewBucket_c>(w.bytes(), version);
}

TEST(ViewBucket, EveryFieldOnBothSidesOfItsGate) {
    // The pairs around 2627 and 2650 have no expectation of their own in the loop. They are
    // covered by the end-of-data check made while reading, so removing that check would leave them
    // untested.
    for (const int v : {915, 916, 1289, 1290, 2626, 2627, 2649, 2650, 3216, 3217}) {
        SCOPED_TRACE(v);
        const auto b = ReadViewBucket(v, {{1, FullViewBucket()}});
        ASSERT_NE(b->getBucket(), nullptr);
        // Lists are numbered from 1 in the bucket and from 0 in the fixture, so this is the
        // fixture's lists[0].
        EXPECT_EQ(b->getBucket()->getList(1).Count(), 1);
        ASSERT_NE(b->getTransform1(), nullptr);
        EXPECT_EQ(b->getTransform1()->translation().x(), 1.0);
        EXPECT_EQ(b->getTransform2() != nullptr, v >= 1290);
        for (int i = 1; i <= 6; ++i) EXPECT_EQ(b->getValue(i), i);
        // Below 916 the word sets or clears bit 0 only.
        EXPECT_EQ(b->getFlags(), v >= 916 ? 6 : 1);
        // With no sub-buckets stored the pointer is null, not an empty list, so callers have to
        // test it before use.
        EXPECT_EQ(b->getSubBuckets(), nullptr);
        EXPECT_EQ(b->getVisualProperties() != nullptr, v >= 3217);
    }
}

TEST(ViewBucket, OldFlagsWord) {
    for (const std::uint32_t word : {0u, 1u, 6u}) {
        ViewBucketFields f;
        f.flags = word;
        // The old word is tested for being nonzero, not masked: 6 has bit 0 clear and still gives
        // 1.
        EXPECT_EQ(ReadViewBucket(900, {{1, f}})->getFlags(), word ? 1 : 0);
    }
}

TEST(ViewBucket, AbsentTransformsStayNull) {
    const auto b = ReadViewBucket(8000, {{1, ViewBucketFields{}}});
    EXPECT_EQ(b->getTransform1(), nullptr);
    EXPECT_EQ(b->getTransform2(), nullptr);
    EXPECT_EQ(b->getVisualProperties(), nullptr);
    EXPECT_EQ(b->getValue(4), 2);
}

// Sub-buckets share visual properties with their parent by back-reference:
// each is freed once, after the archive is gone.
TEST(ViewBucket, SubBucketsAndSharedVisualProperties) {
    ViewBucketFields top = FullViewBucket();
    // Id 0 stands for no bucket. It keeps its place as a null element, so the list has three
    // entries and bucket 3 is found at index 2.
    top.subBuckets = {2, 0, 3};
    ViewBucketFields two;
    two.visual = 1;
    ViewBucketFields three;
    three.visual = 2;
    three.subBuckets = {4};
    ViewBucketFields four;
    four.visual = 2;
    const auto b = ReadViewBucket(8000, {{1, top}, {2, two}, {3, three}, {4, four}});
    ASSERT_NE(b->getSubBuckets(), nullptr);
    const auto& subs = *b->getSubBuckets();
    ASSERT_EQ(subs.size(), 3u);
    EXPECT_EQ(subs[1], nullptr);
    // Compares addresses, since equal colours alone would not prove that parent and child share
    // one object.
    EXPECT_EQ(subs[0]->getVisualProperties(), b->getVisualProperties());
    ASSERT_NE(subs[2]->getSubBuckets(), nullptr);
    EXPECT_EQ((*subs[2]->getSubBuckets())[0]->getVisualProperties(), subs[2]->getVisualProperties());
    EXPECT_EQ(subs[2]->getVisualProperties()->getColor(), 0x222u);

    suCollectedObjects collected;
    b->collectVisProps(collected);
    // Four buckets refer to two distinct properties, and the second is held only by buckets 3 and
    // 4. A count of 2 therefore needs both the descent into sub-buckets and the removal of
    // duplicates.
    EXPECT_EQ(collected.count(), 2);
    // Collecting moves ownership: the bucket gives up its pointer, and the collection frees the
    // properties when it is cleared.
    EXPECT_EQ(b->getVisualProperties(), nullptr);
    // The collection holds them still: the buckets must not free them twice.
    collected.clear();
}

// A sub-bucket is an owning reference: the same bucket twice, or a bucket
// that holds itself, is the archive's bad index, not a double delete.
TEST(ViewBucket, SubBucketTakenTwiceIsABadIndex) {
    struct Case {
        const char* what;
        std::vector<int> subs;
    };
    // In the first case the second reference finds bucket 2 already owned. In the second the root
    // meets itself while it is still being read.
    const Case cases[] = {{"twice", {2, 2}}, {"itself", {1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ViewBucketFields top;
        top.subBuckets = c.subs;
        ArchiveWriter w;
        AssemblyWriter writer(w, 8000);
        writer.defineViewBucket(1, top);
        writer.defineViewBucket(2, ViewBucketFields{});
        writer.writeViewBucketRef(1);
        VersionedArchive in(w.bytes(), 8000);
        try {
            in.ar().ReadObject(RUNTIME_CLASS(uiViewBucket_c));
            // Reached only if the read succeeds, which would mean that one bucket had been
            // accepted by two owners.
            ADD_FAILURE();
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
        }
    }
}

// The result is an int used as a truth value, so the test compares it with zero and does not rely
// on a particular nonzero number.
TEST(ViewBucket, IsType) {
    uiViewBucket_c bucket;
    moViewerComponentData_c header;
    EXPECT_NE(IsType_uiViewBucket_c(bucket), 0);
    EXPECT_EQ(IsType_uiViewBucket_c(header), 0);
}

}  // namespace
}  // namespace qmdl
