// The framework's OLE container document and client item: items join and
// leave documents, the document deletes what it holds, items read through
// an archive join the archive's document and are adopted from it, and the
// item's own form.
#include "framework/ole_document.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/archive.h"
#include "framework/collections.h"
#include "framework/file.h"
#include "framework/ole_client_item.h"

namespace qmdl {
namespace {

// A client item that the archive can create, as the rectangle items are.
class TestItem : public COleClientItem {
    DECLARE_SERIAL(TestItem)

public:
    TestItem() = default;
    ~TestItem() override { ++deleted; }
    static inline int deleted = 0;
};
IMPLEMENT_SERIAL(TestItem, COleClientItem, 0)

std::vector<BYTE> Form(DWORD aspect, const std::vector<BYTE>& presentation) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        ar << aspect << static_cast<DWORD>(presentation.size());
        if (!presentation.empty()) ar.Write(presentation.data(), static_cast<UINT>(presentation.size()));
        ar.Close();
    }
    return file.Detach();
}

TEST(OleDocument, ItemsJoinAndLeave) {
    TestItem::deleted = 0;
    COleDocument a;
    {
        COleDocument b;
        auto* first = new TestItem;
        auto* second = new TestItem;
        a.AddItem(first);
        a.AddItem(first);  // once
        a.AddItem(second);
        EXPECT_EQ(a.GetItemCount(), 2);
        b.AddItem(second);  // moves
        EXPECT_EQ(a.GetItemCount(), 1);
        EXPECT_EQ(second->GetDocument(), &b);
        a.RemoveItem(second);  // not a's
        EXPECT_EQ(b.GetItemCount(), 1);
        delete first;  // leaves a
        EXPECT_EQ(a.GetItemCount(), 0);
        EXPECT_EQ(TestItem::deleted, 1);
        auto* loose = new TestItem;  // nobody's
        delete loose;
        EXPECT_EQ(TestItem::deleted, 2);
    }
    // b deleted second.
    EXPECT_EQ(TestItem::deleted, 3);
    a.AddItem(new TestItem);
    a.DeleteItems();
    EXPECT_EQ(a.GetItemCount(), 0);
    EXPECT_EQ(TestItem::deleted, 4);
}

TEST(OleClientItem, OwnFormRoundTrip) {
    const std::vector<BYTE> bytes = Form(4, {1, 2, 3});
    COleDocument doc;
    CMemFile file(bytes.data(), bytes.size());
    CArchive ar(&file, CArchive::load);
    ar.m_pDocument = &doc;
    TestItem item;
    item.Serialize(ar);
    EXPECT_EQ(item.GetDocument(), &doc);
    EXPECT_EQ(item.GetDrawAspect(), 4u);
    EXPECT_EQ(item.GetPresentation(), (std::vector<BYTE>{1, 2, 3}));
    EXPECT_NE(item.GetOleObject(), nullptr);

    CMemFile out;
    {
        CArchive store(&out, CArchive::store);
        item.Serialize(store);
        store.Close();
    }
    EXPECT_EQ(out.Detach(), bytes);
}

TEST(OleClientItem, BadInput) {
    // No document, a huge presentation, a cut form.
    const std::vector<BYTE> good = Form(1, {9, 9});
    {
        CMemFile file(good.data(), good.size());
        CArchive ar(&file, CArchive::load);
        TestItem item;
        EXPECT_THROW(item.Serialize(ar), CArchiveException);
    }
    std::vector<BYTE> huge = Form(1, {});
    huge[4] = huge[5] = huge[6] = huge[7] = 0xFF;
    std::vector<std::vector<BYTE>> damaged = {huge};
    for (std::size_t cut = 0; cut < good.size(); ++cut) damaged.emplace_back(good.begin(), good.begin() + cut);
    for (const std::vector<BYTE>& bytes : damaged) {
        COleDocument doc;
        CMemFile file(bytes.data(), bytes.size());
        CArchive ar(&file, CArchive::load);
        ar.m_pDocument = &doc;
        TestItem item;
        EXPECT_THROW(item.Serialize(ar), CArchiveException) << bytes.size();
    }
}

// Items inside an array that nobody takes still join the document; the
// document adopts them, and the archive frees only the array.
TEST(OleDocument, AdoptsWhatJoinedWhileReading) {
    TestItem::deleted = 0;
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        CObArray array;
        TestItem a, b;
        array.Add(&a);
        array.Add(&b);
        ar.WriteObject(&array);
        ar.Close();
    }
    TestItem::deleted = 0;
    const std::vector<BYTE> bytes = file.Detach();
    COleDocument doc;
    {
        CMemFile in(bytes.data(), bytes.size());
        CArchive ar(&in, CArchive::load);
        ar.m_pDocument = &doc;
        const std::size_t mark = ar.GetLoadCount();
        ar.ReadObject(nullptr, CArchive::Take::none);
        const std::vector<COleClientItem*> adopted = doc.AdoptItemsReadSince(ar, mark);
        EXPECT_EQ(adopted.size(), 2u);
        EXPECT_TRUE(doc.AdoptItemsReadSince(ar, mark).empty());
    }
    EXPECT_EQ(TestItem::deleted, 0);
    EXPECT_EQ(doc.GetItemCount(), 2);
}

}  // namespace
}  // namespace qmdl
