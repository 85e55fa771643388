// The layer manager in its current form of two ordered maps and in its
// older form of two framework maps, converted while reading.
#include "display/layer_mgr.h"

#include <gtest/gtest.h>

#include "fixtures/archive_writer.h"
#include "framework/exceptions.h"
#include "fixtures/versioned_archive.h"

namespace qmdl {
namespace {

using fixtures::ArchiveWriter;

constexpr int kCurrent = 7141;
constexpr int kOlder = 7140;

struct Layer {
    int id;
    const char16_t* name;  // null: no name
    int state;             // -1: no state
};

void expectLayers(const uiLayerMgr_c& mgr, const std::vector<Layer>& layers, std::size_t names, std::size_t states) {
    EXPECT_EQ(mgr.getNames().size(), names);
    EXPECT_EQ(mgr.getStates().size(), states);
    for (const Layer& l : layers) {
        SCOPED_TRACE(l.id);
        CString name(u"untouched");
        EXPECT_EQ(mgr.getLayerName(l.id, name), l.name ? 1 : 0);
        EXPECT_EQ(name, CString(l.name ? l.name : u"untouched"));
        const auto state = mgr.getStates().find(l.id);
        EXPECT_EQ(state == mgr.getStates().end() ? -1 : state->second, l.state);
        EXPECT_EQ(mgr.isLayerOn(l.id), l.state >= 0 && (l.state & 1) ? 1 : 0);
    }
}

uiLayerMgr_c* readManager(const fixtures::Bytes& bytes, int version) {
    fixtures::VersionedArchive a(bytes, version);
    auto* mgr = static_cast<uiLayerMgr_c*>(a.ar().ReadObject(RUNTIME_CLASS(uiLayerMgr_c)));
    EXPECT_TRUE(a.atEnd());
    return mgr;
}

TEST(Layers, TheCurrentFormKeepsTheFirstNameOfAnId) {
    ArchiveWriter w;
    w.object("uiLayerMgr_c");
    w.i32(3).i32(1).wstr(u"Dims").i32(2).wstr(u"Notes").i32(1).wstr(u"Second");
    w.i32(3).i32(1).i32(1).i32(3).i32(6).i32(1).i32(0);
    std::unique_ptr<uiLayerMgr_c> mgr(readManager(w.bytes(), kCurrent));
    ASSERT_TRUE(mgr);
    // Layer 2 has a name but no state, so it is off; layer 3 has a state but
    // no name.
    expectLayers(*mgr, {{1, u"Dims", 1}, {2, u"Notes", -1}, {3, nullptr, 6}, {4, nullptr, -1}}, 2, 2);
}

TEST(Layers, TheOlderFormIsConverted) {
    ArchiveWriter w;
    w.object("uiLayerMgr_c");
    // Names: the count form, then id and string per entry; a later equal
    // id replaces the earlier name.
    w.count(5).i32(1).wstr(u"One").i32(2).wstr(u"").i32(4).wstr(u"Four").i32(5).wstr(u"Five").i32(5).wstr(u"Last");
    // States: id and value per entry.
    w.count(5).i32(1).i32(5).i32(2).i32(1).i32(3).i32(1).i32(4).i32(0).i32(5).i32(-1);
    std::unique_ptr<uiLayerMgr_c> mgr(readManager(w.bytes(), kOlder));
    ASSERT_TRUE(mgr);
    // A value of 5 becomes state 3; the empty name of layer 2 drops it and
    // its state; layer 3's state has no name and is dropped.
    expectLayers(*mgr, {{1, u"One", 3}, {2, nullptr, -1}, {3, nullptr, -1}, {4, u"Four", 0}, {5, u"Last", 3}}, 3, 3);
}

TEST(Layers, EmptyManagersInBothForms) {
    for (int version : {kOlder, kCurrent}) {
        ArchiveWriter w;
        w.object("uiLayerMgr_c");
        if (version >= kCurrent)
            w.i32(0).i32(0);
        else
            w.count(0).count(0);
        std::unique_ptr<uiLayerMgr_c> mgr(readManager(w.bytes(), version));
        ASSERT_TRUE(mgr);
        expectLayers(*mgr, {{0, nullptr, -1}}, 0, 0);
    }
}

TEST(Layers, BadInputIsAnArchiveException) {
    ArchiveWriter current;
    current.i32(2).i32(1).wstr(u"A").i32(2).wstr(u"B").i32(1).i32(7).i32(1);
    ArchiveWriter older;
    older.count(1).i32(1).wstr(u"A").count(1).i32(1).i32(1);
    for (const auto& [bytes, version] : {std::pair{current.bytes(), kCurrent}, std::pair{older.bytes(), kOlder}}) {
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            fixtures::VersionedArchive a(fixtures::Bytes(bytes.begin(), bytes.begin() + length), version);
            uiLayerMgr_c mgr;
            EXPECT_THROW(mgr.Serialize(a.ar()), CArchiveException) << version << " cut at " << length;
        }
    }
    ArchiveWriter negative;
    negative.i32(-1);
    fixtures::VersionedArchive a(negative.bytes(), kCurrent);
    uiLayerMgr_c mgr;
    try {
        mgr.Serialize(a.ar());
        ADD_FAILURE() << "a negative count was read";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::genericException);
    }
}

TEST(Layers, StoringWritesNothing) {
    uiLayerMgr_c mgr;
    CMemFile file;
    CArchive ar(&file, CArchive::store);
    mgr.Serialize(ar);
    ar.Close();
    EXPECT_EQ(file.Size(), 0u);
}

}  // namespace
}  // namespace qmdl
