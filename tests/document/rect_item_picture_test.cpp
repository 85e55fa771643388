// Playing an item's picture: the target rectangle, the steps of fetching
// the picture from the item's OLE object (a test object here, or the one a
// loaded item gets over its stored presentation), and what happens when a
// step fails.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "document/rect_item.h"
#include "fixtures/archive_writer.h"
#include "fixtures/ole_item_records.h"
#include "fixtures/versioned_archive.h"
#include "framework/device_context.h"
#include "framework/ole_document.h"
#include "platform/ole_embedding.h"

namespace qmdl {
namespace {

// An OLE object that offers a metafile when told to and counts what it is
// asked.
class TestObject final : public IOleObject, public IDataObject {
public:
    bool offersData = true;  // answers IID_IDataObject
    bool hasMetafile = true;  // QueryGetData answers S_OK
    DWORD medium = TYMED_ENHMF;
    std::vector<BYTE> bytes = {0x01, 0x02, 0x03};

    int queries = 0, gets = 0, closes = 0;
    // 99 is none of the OLECLOSE values, and OLECLOSE_SAVEIFDIRTY is 0, so a start value of 0
    // would look like a Close that had taken place.
    DWORD closeOption = 99;
    FORMATETC asked{};
    // Starts at 1 for the test's own hold, so a count back at 1 means that every reference taken
    // by an item has been returned.
    std::atomic<ULONG> refs{1};

    HRESULT QueryInterface(REFIID iid, void** object) override {
        // Both bases derive from IUnknown, so a direct cast to it would be ambiguous. The
        // IOleObject side serves as the one identity for IUnknown.
        if (iid == IID_IUnknown || iid == IID_IOleObject) {
            *object = static_cast<IOleObject*>(this);
        } else if (iid == IID_IDataObject && offersData) {
            *object = static_cast<IDataObject*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }  // on the test's stack
    HRESULT Close(DWORD option) override {
        ++closes;
        closeOption = option;
        return S_OK;
    }
    HRESULT QueryGetData(FORMATETC* format) override {
        ++queries;
        // Copied by value, because the caller's structure may be gone by the time the test looks
        // at it.
        asked = *format;
        return hasMetafile ? S_OK : DV_E_FORMATETC;
    }
    HRESULT GetData(FORMATETC*, STGMEDIUM* out) override {
        ++gets;
        out->tymed = medium;
        out->hEnhMetaFile = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
        // With no release object, ReleaseStgMedium frees the handle itself, so whoever receives
        // the medium owns the metafile.
        out->pUnkForRelease = nullptr;
        return S_OK;
    }
};

TEST(RectItemPicture, TargetRectangle) {
    // FALSE moves the rectangle to the origin and keeps its size: 110 - 10 = 100 wide, 70 - 20 =
    // 50 high. TRUE leaves it where it is.
    EXPECT_EQ(RectItemPlayTarget(FALSE, CRect(10, 20, 110, 70)), CRect(0, 0, 100, 50));
    EXPECT_EQ(RectItemPlayTarget(TRUE, CRect(10, 20, 110, 70)), CRect(10, 20, 110, 70));
}

TEST(RectItemPicture, FetchedOnceAndNothingPlayed) {
    // Declared outside the inner block so that it outlives the item, whose destructor still calls
    // Release on it.
    TestObject object;
    {
        CRectItem item;
        item.SetOleObject(&object);
        CDC dc;
        CRect rect(10, 20, 110, 70);
        // No playback here: the answer says nothing was played.
        EXPECT_EQ(item.PlayMetaFile(&dc, FALSE, &rect), FALSE);
        EXPECT_EQ(object.queries, 1);
        EXPECT_EQ(object.asked.cfFormat, CF_ENHMETAFILE);
        EXPECT_EQ(object.asked.ptd, nullptr);
        EXPECT_EQ(object.asked.dwAspect, static_cast<DWORD>(DVASPECT_CONTENT));
        EXPECT_EQ(object.asked.lindex, -1);
        EXPECT_EQ(object.asked.tymed, static_cast<DWORD>(TYMED_ENHMF));
        EXPECT_EQ(object.gets, 1);
        EXPECT_EQ(object.closes, 1);
        EXPECT_EQ(object.closeOption, static_cast<DWORD>(OLECLOSE_SAVEIFDIRTY));
        // The picture is kept: the object is not asked again.
        EXPECT_EQ(item.PlayMetaFile(&dc, TRUE, &rect), FALSE);
        EXPECT_EQ(object.gets, 1);
        // One reference is the test's and one the item's. A third would mean that the IDataObject
        // pointer from QueryInterface was not released after the fetch.
        EXPECT_EQ(object.refs, 2u);
    }
    EXPECT_EQ(object.refs, 1u);
}

TEST(RectItemPicture, AFailedStepGivesNoPicture) {
    struct Case {
        const char* name;
        void (*set)(TestObject&);
        // Calls expected after one play. They show how far the fetch got before it stopped.
        int queries, gets;
    };
    const Case cases[] = {
        {"no data object", [](TestObject& o) { o.offersData = false; }, 0, 0},
        {"no metafile", [](TestObject& o) { o.hasMetafile = false; }, 1, 0},
        {"another medium", [](TestObject& o) { o.medium = TYMED_HGLOBAL; }, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestObject object;
        c.set(object);
        if (object.medium != TYMED_ENHMF) object.bytes.clear();  // nothing to free in that medium
        {
            CRectItem item;
            item.SetOleObject(&object);
            CRect rect(0, 0, 10, 10);
            EXPECT_EQ(item.PlayMetaFile(nullptr, FALSE, &rect), FALSE);
            EXPECT_EQ(object.queries, c.queries);
            EXPECT_EQ(object.gets, c.gets);
            // Close follows only a successful fetch. Even the case where GetData answers S_OK with
            // another medium leaves the object unclosed.
            EXPECT_EQ(object.closes, 0);
            // Still none: the next play asks again.
            item.PlayMetaFile(nullptr, FALSE, &rect);
            // A failure is not remembered: one query becomes two, while the case without a data
            // object stays at 0.
            EXPECT_EQ(object.queries, 2 * c.queries);
        }
        EXPECT_EQ(object.refs, 1u);
    }
}

TEST(RectItemPicture, NoRectOrNoObjectPlaysNothing) {
    TestObject object;
    CRectItem item;
    item.SetOleObject(&object);
    // Without a rectangle the call returns before the object is asked for anything.
    EXPECT_EQ(item.PlayMetaFile(nullptr, FALSE, nullptr), FALSE);
    EXPECT_EQ(object.queries, 0);
    CRectItem bare;
    CRect rect(0, 0, 1, 1);
    EXPECT_EQ(bare.PlayMetaFile(nullptr, FALSE, &rect), FALSE);
}

// A loaded item shows its stored presentation, through an object that
// offers it and runs nothing.
TEST(RectItemPicture, StoredPresentation) {
    fixtures::RectItemFields f;
    f.presentation = {0x10, 0x20, 0x30, 0x40, 0x50};
    fixtures::ArchiveWriter w;
    fixtures::WriteRectItem(w, 8000, f);
    fixtures::WriteRectItem(w, 8000, fixtures::RectItemFields{});  // no presentation
    COleDocument container;
    fixtures::VersionedArchive in(w.bytes(), 8000);
    // Must be set before the first ReadObject, since an item can only be read into a container
    // document.
    in.ar().m_pDocument = &container;
    auto* with = static_cast<CRectItem*>(in.ar().ReadObject(nullptr));
    auto* without = static_cast<CRectItem*>(in.ar().ReadObject(nullptr));
    EXPECT_EQ(without->GetOleObject(), nullptr);

    IOleObject* object = with->GetOleObject();
    ASSERT_NE(object, nullptr);
    IDataObject* data = nullptr;
    // On success this adds a reference, which the Release further down gives back.
    ASSERT_EQ(object->QueryInterface(IID_IDataObject, reinterpret_cast<void**>(&data)), S_OK);
    FORMATETC format{CF_ENHMETAFILE, nullptr, DVASPECT_CONTENT, -1, TYMED_ENHMF};
    EXPECT_EQ(data->QueryGetData(&format), S_OK);
    STGMEDIUM medium{};
    ASSERT_EQ(data->GetData(&format, &medium), S_OK);
    ASSERT_EQ(medium.tymed, static_cast<DWORD>(TYMED_ENHMF));
    // The first call, with no buffer, returns the size needed; the second fills the vector.
    std::vector<BYTE> bytes(GetEnhMetaFileBits(medium.hEnhMetaFile, 0, nullptr));
    GetEnhMetaFileBits(medium.hEnhMetaFile, static_cast<UINT>(bytes.size()), bytes.data());
    EXPECT_EQ(bytes, f.presentation);
    // Frees the metafile handle, after which the structure can be passed to GetData again.
    ReleaseStgMedium(&medium);
    FORMATETC icon = format;
    // Only the aspect differs from the accepted format, so a refusal can come from nothing else.
    icon.dwAspect = DVASPECT_ICON;
    EXPECT_EQ(data->QueryGetData(&icon), DV_E_FORMATETC);
    EXPECT_EQ(data->GetData(&icon, &medium), DV_E_FORMATETC);
    data->Release();

    CRect rect(0, 0, 4, 4);
    EXPECT_EQ(with->PlayMetaFile(nullptr, FALSE, &rect), FALSE);
    // Deleting an item takes it out of its container, so the container, destroyed later, has none
    // left to delete.
    delete with;
    delete without;
    EXPECT_EQ(container.GetItemCount(), 0);
}

}  // namespace
}  // namespace qmdl
