// restoreOleItems over drawings written as compound files and as zip
// containers: the items listed, the version they are read under, the
// container's storage, missing nodes, damaged streams, and the storage
// closed in the open-storage manager on every way out.
#include "document/ole_document_container.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "document/disp_lists_doc.h"
#include "fixtures/archive_writer.h"
#include "fixtures/bytes.h"
#include "fixtures/document_builder.h"
#include "fixtures/ole_item_records.h"
#include "foundation/geometry/bbox.h"
#include "storage/open_storage_manager.h"

namespace qmdl {
namespace {

using fixtures::ArchiveWriter;
using fixtures::Bytes;
using fixtures::DocumentBuilder;
using fixtures::RectItemFields;

enum class Container { compound, zip };
// GoogleTest finds this by argument-dependent lookup and prints the word in a parameterised test's
// output instead of the enum's raw value.
void PrintTo(Container c, std::ostream* os) { *os << (c == Container::compound ? "compound" : "zip"); }

// number1 doubles as the x of the far corner, so one number checks both the stored value and the
// box: Item("CVisioItem", 3) spans (0, 0, 0) to (3, 1, 0).
RectItemFields Item(const std::string& className, double number1) {
    RectItemFields f;
    f.className = className;
    f.corner1 = {0, 0, 0};
    f.corner2 = {number1, 1, 0};
    f.hasBox = 1;
    f.number1 = number1;
    f.table = fixtures::TableDataFields{1, 2, 3, 4};
    f.name = u"item";
    f.raw = {1, 2, 3};
    f.presentation = {0xE0, 0xE1};
    return f;
}

// The items of the drawing: four kinds, with a table object and a null
// reference among them that are no items.
Bytes Stream(int version, const std::vector<RectItemFields>& items, bool extras = true) {
    ArchiveWriter w;
    // The leading count covers every entry, not only the items: kFourItems with extras writes 6,
    // for the table object, four items and the null reference.
    w.i32(static_cast<std::int32_t>(items.size() + (extras ? 2 : 0)));
    if (extras) {
        w.object("RectItemFamTabData_c", 0);
        w.u32(5).u32(6).u32(7).u32(8);
    }
    for (const RectItemFields& f : items) fixtures::WriteRectItem(w, version, f);
    if (extras) w.null();
    return w.bytes();
}

// The numbers run 1 to 4 in list order; ItemsInReadingOrder counts along with them, so a
// reordering here must be matched there.
const std::vector<RectItemFields> kFourItems = {Item("CRectItem", 1), Item("CEditBomItem", 2),
                                                Item("CVisioItem", 3), Item("CWordRectItem", 4)};

class RestoreOleItemsTest : public ::testing::TestWithParam<Container> {
protected:
    // Writes the drawing in the form of the test parameter and returns its path. The default name
    // gives the same path on each call, so a loop's next case replaces the file of the one before;
    // drawings needed side by side must be given names.
    std::string write(const DocumentBuilder& doc, const std::string& name = "sheet.kvtdrw") {
        const std::string path = dir.file(name);
        if (GetParam() == Container::compound) {
            doc.writeCompoundFile(path);
        } else {
            doc.writeZipContainer(path, fixtures::LibraryZipFormat());
        }
        return path;
    }
    // The two versions go into the document separately from the items' bytes, which the caller has
    // already encoded; a test can thus make them disagree.
    static DocumentBuilder Drawing(DWORD fileVersion, DWORD dlVersion, const Bytes& items) {
        return DocumentBuilder::Standard(fileVersion, dlVersion).displayLists({0, 0, 0, 0}).contentsStream(u"OleItems", items);
    }
    // restoreOleItems, with the storage checked closed afterwards.
    std::unique_ptr<QMDLOleDocumentContainer> restore(const std::string& path, CRectItemList& items) {
        // restoreOleItems hands back a raw pointer that the caller owns, null on failure; the
        // check after it runs in both cases.
        std::unique_ptr<QMDLOleDocumentContainer> container(restoreOleItems(CString(path.c_str()), items));
        EXPECT_EQ(QMDLSTGOpenManger::Get()->GetFile(CString(path.c_str())), nullptr) << path;
        return container;
    }

    // Containers held in a test body are destroyed before this member, as locals go before the
    // fixture.
    fixtures::TempDir dir;
};

TEST_P(RestoreOleItemsTest, ItemsInReadingOrder) {
    const std::string path = write(Drawing(8000, 8000, Stream(8000, kFourItems)));
    CRectItemList items;
    items.AddTail(nullptr);  // appended to, not replaced
    auto container = restore(path, items);
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(items.GetCount(), 5);
    // Takes off the null put in beforehand, so that the loop starts at the first item read.
    EXPECT_EQ(items.RemoveHead(), nullptr);
    const char* names[] = {"CRectItem", "CEditBomItem", "CVisioItem", "CWordRectItem"};
    double number = 1;
    for (const char* name : names) {
        // Taking an item off the list does not take it out of the container: its document is still
        // the container, and the container still counts 4 after the loop.
        CRectItem* item = items.RemoveHead();
        EXPECT_STREQ(item->GetRuntimeClass()->m_lpszClassName, name);
        EXPECT_EQ(item->getNumber1(), number);
        mgBBox_c box;
        EXPECT_EQ(item->getBBox(&box), 1);
        EXPECT_EQ(box.high().x(), number);
        EXPECT_EQ(item->GetDocument(), container.get());
        number += 1;
    }
    EXPECT_EQ(container->GetItemCount(), 4);
    const bool compound = GetParam() == Container::compound;
    EXPECT_EQ(container->HasCompoundFile(), compound ? TRUE : FALSE);
    // Only a compound file leaves a root storage in the container; for a zip the pointer stays
    // null.
    EXPECT_EQ(container->m_lpRootStg != nullptr, compound);
}

// The items are read under the file version, or under the display-list
// version when the file version is 0.
TEST_P(RestoreOleItemsTest, ReadUnderTheFileVersion) {
    struct Case {
        DWORD fileVersion, dlVersion;
        int itemVersion;
    };
    // The first two cases give versions that disagree, with the items encoded for the file
    // version; the last two have file version 0, so the display-list version, 1000 or 4363, must
    // be taken.
    const Case cases[] = {{1000, 8000, 1000}, {8000, 1000, 8000}, {0, 1000, 1000}, {0, 4363, 4363}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileVersion);
        const std::string path = write(Drawing(c.fileVersion, c.dlVersion, Stream(c.itemVersion, kFourItems)));
        CRectItemList items;
        auto container = restore(path, items);
        ASSERT_NE(container, nullptr);
        ASSERT_EQ(items.GetCount(), 4);
        // number1 is expected back only from version 1037 on: items read under 1000 give 0.0,
        // those under 4363 or 8000 give 1.0. This shows which version was used.
        EXPECT_EQ(items.GetHead()->getNumber1(), c.itemVersion >= 1037 ? 1.0 : 0.0);
    }
}

TEST_P(RestoreOleItemsTest, NothingToReadIsNull) {
    struct Case {
        const char* name;
        DocumentBuilder doc;
    };
    std::vector<Case> cases;
    cases.push_back({"no OleItems", DocumentBuilder::Standard(8000, 8000).displayLists({0, 0, 0, 0})});
    // No bytes at all, so even the count cannot be read; a count that is present but negative is a
    // different case and gives a container.
    cases.push_back({"empty stream", Drawing(8000, 8000, {})});
    cases.push_back({"wrong tag", [] {
                         std::vector<RectItemFields> items = kFourItems;
                         // The damage is in the third item: two sound ones come before it, and
                         // still none may be left in the caller's list.
                         items[2].tag = 0x0055;
                         return Drawing(8000, 8000, Stream(8000, items));
                     }()});
    cases.push_back({"count beyond the items", Drawing(8000, 8000, [] {
                         Bytes b = Stream(8000, kFourItems);
                         // The first byte is the low one of the count, so 6 becomes 64 and the
                         // reader runs out of data after the six entries present.
                         b[0] = 0x40;
                         return b;
                     }())});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CRectItemList items;
        EXPECT_EQ(restore(write(c.doc), items), nullptr);
        EXPECT_TRUE(items.IsEmpty());
    }
    CRectItemList items;
    EXPECT_EQ(restore(dir.file("missing.kvtdrw"), items), nullptr);
    // Asserted because, were the file not written, the next check would merely repeat the
    // missing-file case.
    ASSERT_TRUE(fixtures::WriteFileBytes(dir.file("garbage.kvtdrw"), Bytes(4096, 0xCD)));
    EXPECT_EQ(restore(dir.file("garbage.kvtdrw"), items), nullptr);
    EXPECT_TRUE(items.IsEmpty());
}

TEST_P(RestoreOleItemsTest, NoContentsIsNull) {
    DocumentBuilder doc = DocumentBuilder::Standard(8000, 8000);
    auto& storages = doc.root().storages;
    // The header has no increment because erase returns the following element; advancing as well
    // would skip one.
    for (auto it = storages.begin(); it != storages.end();) {
        if (it->name == u"Contents") {
            it = storages.erase(it);
        } else {
            ++it;
        }
    }
    // A readable item stream is put at the root, so a null result shows that the stream is looked
    // for under Contents only.
    doc.root().stream(u"OleItems", Stream(8000, kFourItems));
    CRectItemList items;
    EXPECT_EQ(restore(write(doc), items), nullptr);
    EXPECT_TRUE(items.IsEmpty());
}

// A negative count reads no items: an empty container.
TEST_P(RestoreOleItemsTest, NegativeCountIsEmpty) {
    // As a signed 32-bit count these bytes are -1.
    const Bytes bytes = {0xFF, 0xFF, 0xFF, 0xFF};
    CRectItemList items;
    auto container = restore(write(Drawing(8000, 8000, bytes)), items);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->GetItemCount(), 0);
    EXPECT_TRUE(items.IsEmpty());
}

// Every cut of the stream is null with nothing listed, the storage closed
// and nothing leaked.
TEST_P(RestoreOleItemsTest, CutAnywhere) {
    const Bytes whole = Stream(8000, kFourItems);
    // Cut 0 is the empty stream. The last cut loses one byte of the closing null reference, after
    // all four items are complete, and must still give nothing.
    for (std::size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        const std::string path =
            write(Drawing(8000, 8000, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut))));
        CRectItemList items;
        EXPECT_EQ(restore(path, items), nullptr);
        EXPECT_TRUE(items.IsEmpty());
    }
}

// The container keeps the drawing's root storage; the drawing still opens
// for its display lists and for another restore meanwhile.
TEST_P(RestoreOleItemsTest, TheDrawingOpensAgainWhileAContainerLives) {
    const std::string path = write(Drawing(8000, 8000, Stream(8000, kFourItems)));
    CRectItemList first, second;
    auto a = restore(path, first);
    ASSERT_NE(a, nullptr);
    CDispListsDoc doc;
    DWORD version = 0;
    // The display lists are four zero bytes, so an empty document is the result of a successful
    // open here.
    EXPECT_EQ(doc.ReadFile(CString(path.c_str()), version), QMXDLReader_FileLoad_EmptyDocument);
    auto b = restore(path, second);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(second.GetCount(), 4);
    // The items in the second list have the other container as their document and must stay
    // readable once this one is gone.
    a.reset();
    EXPECT_EQ(second.GetHead()->getNumber1(), 1.0);
}

// Each thread opens a drawing's storage of its own, the same drawing too.
TEST_P(RestoreOleItemsTest, ThreeThreadsTwoDrawings) {
    const std::string paths[2] = {write(Drawing(8000, 8000, Stream(8000, kFourItems)), "a.kvtdrw"),
                                  write(Drawing(1000, 1000, Stream(1000, kFourItems)), "b.kvtdrw")};
    // Atomic because three threads may add to it; the expectation itself waits until both joins
    // are done.
    std::atomic<int> wrong{0};
    const auto reader = [&](const std::string& path, std::size_t expected) {
        for (int i = 0; i < 20; ++i) {
            CRectItemList items;
            // Called directly, not through restore(), so the threads only count failures and run
            // no expectations of their own.
            std::unique_ptr<QMDLOleDocumentContainer> container(restoreOleItems(CString(path.c_str()), items));
            if (!container || static_cast<std::size_t>(items.GetCount()) != expected) ++wrong;
        }
    };
    std::thread t(reader, paths[0], 4u);
    std::thread same(reader, paths[0], 4u);
    // The test's own thread is the third reader, on the second drawing, while the other two share
    // the first.
    reader(paths[1], 4u);
    t.join();
    same.join();
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Containers, RestoreOleItemsTest, ::testing::Values(Container::compound, Container::zip));

}  // namespace
}  // namespace qmdl
