// The members of the document beside its display lists: the defaults, the
// referenced-model sets (each freed once, also when replaced), the
// line-style manager, and the textured planes as a drawing reads them.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "display/styles/line_style_mgr.h"
#include "display/sketch_bitmap.h"
#include "document/disp_lists_doc.h"
#include "fixtures/display_records.h"
#include "fixtures/part_document.h"
#include "fixtures/versioned_archive.h"
#include "framework/exceptions.h"

namespace qmdl {
namespace {

using fixtures::ArchiveWriter;

TEST(DocumentMembers, Defaults) {
    const CDispListsDoc doc;
    EXPECT_EQ(doc.getVersionHistory(), nullptr);
    EXPECT_TRUE(doc.getSketchBitmaps().empty());
    ASSERT_NE(doc.getLineStyleMgr(), nullptr);
    // The styles of the built-in definitions.
    apLineStyleMgr_c builtIn;
    builtIn.loadBuiltInStyles();
    EXPECT_GT(builtIn.getNumOfLineStyles(), 0);
    EXPECT_EQ(doc.getLineStyleMgr()->getNumOfLineStyles(), builtIn.getNumOfLineStyles());
    EXPECT_TRUE(doc.getRefModelsMap().empty());
    EXPECT_EQ(doc.getXform().isIdentity(), 1);
    EXPECT_EQ(doc.getSetValue(), 3);
    EXPECT_FALSE(doc.getSetFlag());
    EXPECT_EQ(doc.getDLVersion(), 0u);
    for (const auto list : {moNamedTransformRecord::listA, moNamedTransformRecord::listB, moNamedTransformRecord::listC}) {
        EXPECT_EQ(doc.getNamedTransforms(list).count, 0u);
        EXPECT_TRUE(doc.getNamedTransforms(list).records.empty());
    }
}

TEST(DocumentMembers, ReferencedModelSetsAreOwnedAndReplaced) {
    CDispListsDoc doc;
    auto* first = new std::set<CString>{u"a.kvtprt", u"b.kvtprt"};
    doc.addExtModelPaths(u"x.kvtasm", first);
    // The same set again stays; another one replaces and frees the first
    // (the sanitizer preset shows a leak or a double free).
    doc.addExtModelPaths(u"x.kvtasm", first);
    auto* second = new std::set<CString>{u"c.kvtprt"};
    doc.addExtModelPaths(u"x.kvtasm", second);
    doc.addExtModelPaths(u"y.kvtasm", new std::set<CString>{});
    // An empty path is ignored, and its set freed.
    doc.addExtModelPaths(CString(), new std::set<CString>{u"lost"});
    doc.addExtModelPaths(u"z.kvtasm", nullptr);
    const CDispListsDoc::RefModelsMap map = doc.getRefModelsMap();
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map.at(u"x.kvtasm"), second);
    EXPECT_EQ(second->size(), 1u);
    EXPECT_TRUE(map.at(u"y.kvtasm")->empty());
    EXPECT_EQ(map.at(u"z.kvtasm"), nullptr);
}

// The document reads its own file name's kind: a drawing's planes store a
// mode from 4262. The name comes from a read that cannot open the file.
class PlaneReader : public CDispListsDoc {
public:
    explicit PlaneReader(const char* name) {
        DWORD version = 0;
        EXPECT_EQ(ReadFile(CString(name), version), QMXDLReader_FileLoad_CannotOpenStorage);
    }
    void read(CArchive& ar) { iRestoreTexturedPlanes(ar); }
};

TEST(TexturedPlanes, ModesPicturesAndTransforms) {
    struct Case {
        const char* name;
        int version;
        bool storesMode;
    } const cases[] = {
        {"/nonexistent/d.kvtdrw", 4262, true}, {"/nonexistent/d.drw", 8000, true},
        {"/nonexistent/d.kvtdrw", 4261, false}, {"/nonexistent/p.kvtprt", 8000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.version));
        ArchiveWriter w;
        w.u32(3);
        fixtures::SketchBitmapFields picture = fixtures::PictureOf(u"P", 1, 1);
        picture.hasXform = 1;
        picture.xform.translation = {5, 5, 5};
        fixtures::WriteSketchBitmapObject(w, c.version, picture);
        fixtures::XformFields moved;
        moved.translation = {1, 2, 3};
        fixtures::WriteXform(w, moved);
        if (c.storesMode) w.u32(4);
        // A null picture: its transform is read and dropped, and no mode.
        w.null();
        fixtures::WriteXform(w, moved);
        fixtures::WriteSketchBitmapObject(w, c.version, fixtures::PictureOf(u"Q", 1, 1));
        fixtures::WriteXform(w, fixtures::XformFields{});
        if (c.storesMode) w.u32(0);
        fixtures::VersionedArchive in(w.bytes(), c.version);
        PlaneReader doc(c.name);
        doc.read(in.ar());
        EXPECT_TRUE(in.atEnd());
        const auto& pictures = doc.getSketchBitmaps();
        ASSERT_EQ(pictures.size(), 2u);
        // The plane's transform replaces the one the picture read.
        ASSERT_NE(pictures[0]->iGetXform(), nullptr);
        EXPECT_EQ(pictures[0]->iGetXform()->translation().y(), 2);
        EXPECT_EQ(pictures[0]->getTextureRenderMode(), c.storesMode ? 4 : 1);
        EXPECT_EQ(pictures[1]->getTextureRenderMode(), c.storesMode ? 0 : 1);
        EXPECT_EQ(pictures[1]->iGetXform()->isIdentity(), 1);
    }
}

TEST(TexturedPlanes, ACountThatCannotBeReadIsNone) {
    for (const std::size_t bytes : {0u, 2u}) {
        fixtures::VersionedArchive in(fixtures::Bytes(bytes, 1), 8000);
        PlaneReader doc("/nonexistent/p.kvtprt");
        doc.read(in.ar());
        EXPECT_TRUE(doc.getSketchBitmaps().empty());
    }
    // A picture cut short fails as the archive does, and what was read
    // before stays with the document.
    ArchiveWriter w;
    w.u32(2);
    fixtures::WriteSketchBitmapObject(w, 8000, fixtures::PictureOf(u"P", 1, 1));
    fixtures::WriteXform(w, fixtures::XformFields{});
    fixtures::WriteSketchBitmapObject(w, 8000, fixtures::PictureOf(u"Q", 1, 1));
    fixtures::Bytes cut = w.bytes();
    cut.resize(cut.size() - 10);
    fixtures::VersionedArchive in(cut, 8000);
    PlaneReader doc("/nonexistent/p.kvtprt");
    EXPECT_THROW(doc.read(in.ar()), CArchiveException);
    EXPECT_EQ(doc.getSketchBitmaps().size(), 1u);
}

}  // namespace
}  // namespace qmdl
