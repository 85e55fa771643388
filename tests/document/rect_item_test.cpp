// The rectangle items of drawings over encoded records: every version gate
// of the record, each class stored again as it was read, the items' place
// in their container, and damaged records (cut anywhere, huge sizes, a wrong
// tag, an item outside a container).
#include "document/rect_item.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixtures/archive_writer.h"
#include "fixtures/bytes.h"
#include "fixtures/ole_item_records.h"
#include "fixtures/part_document.h"
#include "fixtures/stream_file.h"
#include "document/disp_lists_doc.h"
#include "foundation/geometry/bbox.h"
#include "foundation/version_registry.h"
#include "framework/archive.h"
#include "framework/file.h"
#include "framework/ole_document.h"

namespace qmdl {
namespace {

using fixtures::ArchiveWriter;
using fixtures::Bytes;
using fixtures::RectItemFields;

// An item with every field set.
RectItemFields FullItem(const std::string& className = "CRectItem") {
    RectItemFields f;
    f.className = className;
    f.drawAspect = 1;
    f.presentation = {0x01, 0x00, 0x00, 0x00, 0x6C, 0x00, 0x00, 0x00, 0xAB};
    f.corner1 = {1.5, 2.5, 0.0};
    f.corner2 = {-3.0, 7.25, 0.5};
    f.point3 = {9.0, 8.0, 7.0};
    f.hasBox = 1;
    f.flags = 0x0301;
    f.value1 = -17;
    f.number1 = 0.125;
    f.number2 = -64.0;
    f.table = fixtures::TableDataFields{11, 22, 33, 0xFFFFFFFF};
    f.name = u"Bill of materials";
    f.value2 = 0xDEADBEEF;
    f.raw = {0xA0, 0xA1, 0xA2, 0xA3, 0xA4};
    f.time = 1700000000;
    f.visio = {1, 2, 3, 4, 5, 6, 7, 8};
    return f;
}

Bytes ItemBytes(int version, const RectItemFields& f) {
    ArchiveWriter w;
    fixtures::WriteRectItem(w, version, f);
    return w.bytes();
}

// A loading archive under a version, with a container document as the
// archive's document; the container outlives the archive, which frees what
// nobody took when it goes.
class ItemArchive {
public:
    ItemArchive(const Bytes& bytes, int version, bool stream = false, bool withContainer = true)
        : m_bytes(bytes) {
        if (stream) {
            m_file = std::make_unique<fixtures::StreamFile>(m_bytes);
        } else {
            m_file = std::make_unique<CMemFile>(m_bytes.data(), m_bytes.size());
        }
        m_ar = std::make_unique<CArchive>(m_file.get(), CArchive::load);
        m_helper = std::make_unique<moArchiveHelperObject_c>(m_ar.get());
        m_helper->setVersion(version);
        if (withContainer) m_ar->m_pDocument = &container;
    }
    ~ItemArchive() {
        m_helper.reset();
        m_ar.reset();
    }

    CArchive& ar() { return *m_ar; }
    bool atEnd() {
        BYTE b;
        return m_ar->Read(&b, 1) == 0;
    }
    // Reads one item, taken for the container.
    CRectItem* readItem() {
        const std::size_t mark = m_ar->GetLoadCount();
        CObject* object = m_ar->ReadObject(nullptr, CArchive::Take::none);
        container.AdoptItemsReadSince(*m_ar, mark);
        return dynamic_cast<CRectItem*>(object);
    }

    COleDocument container;

private:
    Bytes m_bytes;
    std::unique_ptr<CFile> m_file;
    std::unique_ptr<CArchive> m_ar;
    std::unique_ptr<moArchiveHelperObject_c> m_helper;
};

// The read raises an archive exception of that cause.
template <class Read>
void ExpectArchiveCause(int cause, Read read) {
    try {
        read();
        ADD_FAILURE() << "no exception";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, cause);
    }
}

Bytes Store(const CObject& object) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar.WriteObject(&object);
        ar.Close();
    }
    return file.Detach();
}

// What a record of each version keeps, as the stored form (which holds
// every field) shows it.
TEST(RectItem, EveryVersionGate) {
    struct Case {
        int version;
        void (*expect)(RectItemFields&);
    };
    auto noRecord = [](RectItemFields& f) {
        RectItemFields defaults;
        defaults.className = f.className;
        defaults.presentation = f.presentation;
        defaults.visio = f.visio;
        f = defaults;
    };
    const Case cases[] = {
        {738, noRecord},
        {739,
         [](RectItemFields& f) {
             f.point3 = {-1.0, -1.0, 0.0};
             f.flags &= ~0x1100u;
             f.value1 = 0, f.number1 = f.number2 = 0.0, f.table.reset(), f.name.clear(), f.value2 = 0;
             f.raw.clear(), f.time = 0;
         }},
        {1000,
         [](RectItemFields& f) {
             f.point3 = {-1.0, -1.0, 0.0};
             f.flags &= ~0x1100u;
             f.number1 = f.number2 = 0.0, f.table.reset(), f.name.clear(), f.value2 = 0, f.raw.clear(), f.time = 0;
         }},
        {1009,
         [](RectItemFields& f) {
             f.point3 = {-1.0, -1.0, 0.0};
             f.number1 = f.number2 = 0.0, f.table.reset(), f.name.clear(), f.value2 = 0, f.raw.clear(), f.time = 0;
         }},
        {1037, [](RectItemFields& f) { f.table.reset(), f.name.clear(), f.value2 = 0, f.raw.clear(), f.time = 0; }},
        {1702, [](RectItemFields& f) { f.name.clear(), f.value2 = 0, f.raw.clear(), f.time = 0; }},
        {2580, [](RectItemFields& f) { f.value2 = 0, f.raw.clear(), f.time = 0; }},
        {2756, [](RectItemFields& f) { f.raw.clear(), f.time = 0; }},
        {3871, [](RectItemFields& f) { f.time = 0; }},
        {4363, [](RectItemFields&) {}},
        {8000, [](RectItemFields&) {}},
    };
    for (const char* className : {"CRectItem", "CEditBomItem", "CVisioItem", "CWordRectItem"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(className) + " " + std::to_string(c.version));
            RectItemFields f = FullItem(className);
            f.flags = 0x1301;
            ItemArchive in(ItemBytes(c.version, f), c.version);
            CRectItem* item = in.readItem();
            ASSERT_NE(item, nullptr);
            EXPECT_TRUE(in.atEnd());
            EXPECT_EQ(item->GetRuntimeClass()->m_lpszClassName, std::string(className));
            RectItemFields expected = f;
            c.expect(expected);
            EXPECT_EQ(Store(*item), ItemBytes(8000, expected));
            EXPECT_EQ(item->getNumber1(), expected.number1);
            EXPECT_EQ(item->getNumber2(), expected.number2);
        }
    }
}

// Each gate from both sides: the version just below it and the version
// itself. A record read with a gate one off consumes a field too many or
// too few, and the stored form or the end of the data shows it.
TEST(RectItem, EveryGateFromBothSides) {
    const auto kept = [](int version, RectItemFields f) {
        if (version < 739) {
            RectItemFields defaults;
            defaults.className = f.className;
            defaults.presentation = f.presentation;
            defaults.visio = f.visio;
            return defaults;
        }
        if (version < 1037) f.point3 = {-1.0, -1.0, 0.0};
        if (version < 1009) f.flags &= ~0x3100u;
        if (version < 814) f.value1 = 0;
        if (version < 1037) f.number1 = f.number2 = 0.0;
        if (version < 1702) f.table.reset();
        if (version < 2580) f.name.clear();
        if (version < 2756) f.value2 = 0;
        if (version < 3871) f.raw.clear();
        if (version < 4363) f.time = 0;
        return f;
    };
    for (int gate : {739, 814, 1009, 1037, 1702, 2580, 2756, 3871, 4363}) {
        for (int version : {gate - 1, gate}) {
            SCOPED_TRACE(version);
            RectItemFields f = FullItem("CVisioItem");
            f.flags = 0x1301;
            ItemArchive in(ItemBytes(version, f), version);
            CRectItem* item = in.readItem();
            ASSERT_NE(item, nullptr);
            EXPECT_TRUE(in.atEnd());
            const RectItemFields expected = kept(version, f);
            EXPECT_EQ(Store(*item), ItemBytes(8000, expected));
        }
    }
}

TEST(RectItem, FlagsAndDrawAspect) {
    struct Case {
        int version;
        std::uint32_t flags, kept, aspect;
    };
    const Case cases[] = {
        // 0x4000 always goes; 0x2000 makes the aspect 3, even where it is
        // cleared afterwards (below 1009, with 0x100 and 0x1000).
        {1000, 0xFFFFFFFF, 0xFFFFFFFF & ~0x4000u & ~0x3100u, 3},
        {1009, 0xFFFFFFFF, 0xFFFFFFFF & ~0x4000u, 3},
        {8000, 0x00004000, 0, 1},
        {8000, 0x00001300, 0x1300, 1},
        {8000, 0x00002000, 0x2000, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        RectItemFields f = FullItem();
        f.flags = c.flags;
        ItemArchive in(ItemBytes(c.version, f), c.version);
        CRectItem* item = in.readItem();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetDrawAspect(), c.aspect);
        RectItemFields stored = f;
        stored.flags = c.kept;
        stored.drawAspect = c.aspect;
        if (c.version < 1037) stored.point3 = {-1.0, -1.0, 0.0};
        if (c.version < 1037) stored.number1 = stored.number2 = 0.0;
        if (c.version < 1702) stored.table.reset();
        if (c.version < 2580) stored.name.clear();
        if (c.version < 2756) stored.value2 = 0;
        if (c.version < 3871) stored.raw.clear();
        if (c.version < 4363) stored.time = 0;
        EXPECT_EQ(Store(*item), ItemBytes(8000, stored));
    }
}

// Loading keeps the raw block, so that a stored item equals the loaded one,
// and the table data, the name and the presentation come along. A raw size
// with the sign bit set is no block: stored as it came, no bytes after it.
TEST(RectItem, StoredAsRead) {
    std::vector<RectItemFields> items;
    for (const char* className : {"CRectItem", "CEditBomItem", "CVisioItem", "CWordRectItem"}) {
        RectItemFields f = FullItem(className);
        f.raw.assign(16, 0x5A);
        items.push_back(f);
        f.raw.clear();
        f.rawSize = 0x80000000;
        items.push_back(f);
    }
    for (const RectItemFields& f : items) {
        SCOPED_TRACE(f.className + " raw size " + std::to_string(f.rawSize.value_or(16)));
        const Bytes bytes = ItemBytes(8000, f);
        ItemArchive in(bytes, 8000);
        CRectItem* item = in.readItem();
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(in.atEnd());
        EXPECT_EQ(Store(*item), bytes);
        EXPECT_EQ(item->GetPresentation(), f.presentation);

        // And read back, the same again.
        const Bytes again = Store(*item);
        ItemArchive second(again, 8000);
        CRectItem* copy = second.readItem();
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(Store(*copy), bytes);
    }
}

TEST(RectItem, BoxFromTheCorners) {
    RectItemFields f = FullItem();
    f.hasBox = 0;
    ItemArchive without(ItemBytes(8000, f), 8000);
    CRectItem* item = without.readItem();
    ASSERT_NE(item, nullptr);
    mgBBox_c box(mgPoint_c(5, 5, 5), mgPoint_c(6, 6, 6));
    EXPECT_EQ(item->getBBox(&box), 0);
    EXPECT_EQ(box.low(), mgPoint_c(5, 5, 5));
    EXPECT_EQ(box.high(), mgPoint_c(6, 6, 6));

    f.hasBox = 7;
    ItemArchive with(ItemBytes(8000, f), 8000);
    item = with.readItem();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getBBox(&box), 1);
    EXPECT_EQ(box.low(), mgPoint_c(-3.0, 2.5, 0.0));
    EXPECT_EQ(box.high(), mgPoint_c(1.5, 7.25, 0.5));
}

// Met where there is no container (display lists): the framework's form
// raises an archive exception, and nothing is left behind.
TEST(RectItem, OutsideAContainerIsAnArchiveException) {
    for (const char* className : {"CRectItem", "CEditBomItem", "CVisioItem", "CWordRectItem"}) {
        SCOPED_TRACE(className);
        ItemArchive in(ItemBytes(8000, FullItem(className)), 8000, false, false);
        ExpectArchiveCause(CArchiveException::genericException, [&] { in.ar().ReadObject(nullptr); });
    }
    // A document that is no container is none either.
    CDocument plain;
    ItemArchive in(ItemBytes(8000, FullItem()), 8000, false, false);
    in.ar().m_pDocument = &plain;
    EXPECT_THROW(in.ar().ReadObject(nullptr), CArchiveException);
}

// A part whose display-list set holds an item: the read fails with code 6,
// it does not crash.
TEST(RectItem, InAPartsDisplayListsFailsTheRead) {
    fixtures::TempDir dir;
    fixtures::PartDocumentFields f = fixtures::SamplePart();
    f.lists.sets[0].setObject = [](ArchiveWriter& w) { fixtures::WriteRectItem(w, 8000, FullItem()); };
    const std::string path = dir.file("with item.kvtprt");
    fixtures::PartDocument(f).writeCompoundFile(path);
    CDispListsDoc doc;
    DWORD version = 0;
    EXPECT_EQ(doc.ReadFile(CString(path.c_str()), version), QMXDLReader_FileLoad_ReadError);
}

TEST(RectItem, WrongTagIsAnArchiveException) {
    RectItemFields f = FullItem();
    f.tag = 0x5501;
    ItemArchive in(ItemBytes(8000, f), 8000);
    ExpectArchiveCause(CArchiveException::genericException, [&] { in.readItem(); });
    // The item that failed left its container.
    EXPECT_EQ(in.container.GetItemCount(), 0);
}

TEST(RectItem, StoredSchemaOneIsRefused) {
    ArchiveWriter w;
    w.object("CRectItem", 1);
    ItemArchive in(w.bytes(), 8000);
    ExpectArchiveCause(CArchiveException::badSchema, [&] { in.readItem(); });
}

// Two items claiming one table: the second owning reference is a bad index.
TEST(RectItem, TableDataOwnedTwiceIsABadIndex) {
    ArchiveWriter w;
    RectItemFields first = FullItem();
    fixtures::WriteRectItem(w, 8000, first);
    // Class CRectItem 1, the item 2, class RectItemFamTabData_c 3, its table 4.
    RectItemFields second = FullItem();
    second.tableReference = [](ArchiveWriter& out) { out.ref(4); };
    fixtures::WriteRectItem(w, 8000, second);
    ItemArchive in(w.bytes(), 8000);
    ASSERT_NE(in.readItem(), nullptr);
    ExpectArchiveCause(CArchiveException::badIndex, [&] { in.readItem(); });
    EXPECT_EQ(in.container.GetItemCount(), 1);
}

TEST(RectItem, ReadCRectItemAnswersItemsOnly) {
    ArchiveWriter w;
    const std::uint32_t item = fixtures::WriteRectItem(w, 8000, FullItem("CWordRectItem"));
    w.object("RectItemFamTabData_c", 0);
    w.u32(1).u32(2).u32(3).u32(4);
    w.object("CBaseRectItem", 0);  // reads nothing, joins nothing
    w.null();
    w.ref(item);  // the item again: not handed out twice
    ItemArchive in(w.bytes(), 8000);
    CRectItem* first = CRectItem::ReadCRectItem(in.ar());
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetRuntimeClass()->m_lpszClassName, "CWordRectItem");
    EXPECT_EQ(first->GetDocument(), &in.container);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(CRectItem::ReadCRectItem(in.ar()), nullptr) << i;
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(in.container.GetItemCount(), 1);

    // Deleting the item takes it out of its container.
    CRectItem::ClearCRectItem(first);
    EXPECT_EQ(in.container.GetItemCount(), 0);
    CRectItem::ClearCRectItem(nullptr);
}

TEST(RectItem, RegisteredByNameWithSchemaZero) {
    struct Case {
        const char* name;
        const CRuntimeClass* base;
    };
    const Case cases[] = {
        {"RectItemFamTabData_c", RUNTIME_CLASS(CObject)}, {"CBaseRectItem", RUNTIME_CLASS(COleClientItem)},
        {"CRectItem", RUNTIME_CLASS(CBaseRectItem)},      {"CEditBomItem", RUNTIME_CLASS(CRectItem)},
        {"CVisioItem", RUNTIME_CLASS(CRectItem)},         {"CWordRectItem", RUNTIME_CLASS(CRectItem)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CRuntimeClass* cls = CRuntimeClass::FromName(c.name);
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(cls->m_wSchema, 0u);
        EXPECT_EQ(cls->m_pBaseClass, c.base);
    }
    // The framework's own item is no class a file can name.
    EXPECT_EQ(CRuntimeClass::FromName("COleClientItem"), nullptr);
}

TEST(RectItem, ListsAndDocuments) {
    std::unique_ptr<COleDocument> doc(CRectItem::CreateCOleDocument());
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->GetItemCount(), 0);
    auto* a = new CRectItem;
    auto* b = new CVisioItem;
    doc->AddItem(a);
    doc->AddItem(b);
    CRectItemList list;
    list.AddTail(a);
    list.AddTail(b);
    CRectItem::ClearCRectItemList(list);
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(doc->GetItemCount(), 2);  // the document deletes them
}

// Every cut of a stream of items fails with an archive exception and leaves
// nothing behind, the bytes lent in place or copied as from a stream.
TEST(RectItem, CutAnywhere) {
    ArchiveWriter w;
    for (const char* className : {"CRectItem", "CEditBomItem", "CVisioItem", "CWordRectItem"})
        fixtures::WriteRectItem(w, 8000, FullItem(className));
    const Bytes whole = w.bytes();
    for (const bool stream : {false, true}) {
        for (std::size_t cut = 0; cut < whole.size(); ++cut) {
            SCOPED_TRACE(cut);
            ItemArchive in(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)), 8000, stream);
            int read = 0;
            try {
                for (; read < 4; ++read) in.readItem();
            } catch (const CArchiveException&) {
            }
            EXPECT_LT(read, 4);
            EXPECT_EQ(in.container.GetItemCount(), read);
        }
    }
}

// Sizes the file claims are had as the bytes arrive: a huge raw block or
// presentation over a few bytes is the end of the file, not an allocation.
TEST(RectItem, HugeSizesEndTheFile) {
    struct Case {
        const char* name;
        void (*damage)(RectItemFields&);
    };
    const Case cases[] = {
        {"raw size 2^31 - 1", [](RectItemFields& f) { f.rawSize = 0x7FFFFFFF; }},
        {"raw size 2^31 - 16", [](RectItemFields& f) { f.rawSize = 0x7FFFFFF0; }},
    };
    for (const bool stream : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            RectItemFields f = FullItem();
            c.damage(f);
            ItemArchive in(ItemBytes(8000, f), 8000, stream);
            EXPECT_THROW(in.readItem(), CArchiveException);
        }
        // The framework's presentation size.
        ArchiveWriter w;
        w.object("CRectItem", 0);
        w.u32(1).u32(0xFFFFFFFF).u32(0);
        ItemArchive in(w.bytes(), 8000, stream);
        EXPECT_THROW(in.readItem(), CArchiveException);
    }
}

}  // namespace
}  // namespace qmdl
