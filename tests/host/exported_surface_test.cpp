// A host's view of the library. This program links libqmdlreader.so and
// nothing of its insides, so a call below fails to link when what a host may
// call is not exported, and a catch or an override across the library's
// boundary fails when a type's run-time record is not shared.
#include <gtest/gtest.h>

#include <cstring>

#include <qmdlreader/api/drawing.h>
#include <qmdlreader/api/part.h>
#include <qmdlreader/api/reader.h>
#include <qmdlreader/appearance/material_properties.h>
#include <qmdlreader/appearance/visual_properties.h>
#include <qmdlreader/display/buckets/bucket.h>
#include <qmdlreader/display/items/dyn_list.h>
#include <qmdlreader/display/assembly/view_bucket.h>
#include <qmdlreader/document/disp_lists_doc.h>
#include <qmdlreader/document/drwg_display_lists.h>
#include <qmdlreader/document/host_callbacks.h>
#include <qmdlreader/document/ole_document_container.h>
#include <qmdlreader/document/part_display_lists.h>
#include <qmdlreader/document/version_history.h>
#include <qmdlreader/foundation/dynamic_array.h>
#include <qmdlreader/foundation/geometry/xform.h>
#include <qmdlreader/foundation/sync_wrappers.h>
#include <qmdlreader/framework/exceptions.h>
#include <qmdlreader/platform/ole_embedding.h>
#include <qmdlreader/storage/compression/decompression_pool.h>
#include <qmdlreader/storage/file_storage.h>
#include <qmdlreader/storage/open_storage_manager.h>

namespace qmdl {
namespace {

// Written by the build's sample tool (a part whose display lists hold
// nothing).
constexpr const char* kSample = QMDL_SAMPLE_DOCUMENT;
// The sample drawing, beside the sample part and assembly it references.
constexpr const char* kSampleDrawing = QMDL_SAMPLE_DRAWING;

class CountingCallbacks : public QMDL_Callbacks {
public:
    void LoadExtraDataFromStorage(suFileStorage& storage) override {
        ++calls;
        validStorage = storage.isValid() != 0;
    }
    int calls = 0;
    bool validStorage = false;
};

TEST(HostSurface, ReaderOpensTheSampleAndCallsTheHostsHooks) {
    CountingCallbacks callbacks;
    SetQMDL_Callbacks(&callbacks);
    QMXIDLReader* reader = QMXIDLReader::CreateDLReader();
    ASSERT_NE(reader, nullptr);
    QMXIDLDocument* document = nullptr;
    ASSERT_EQ(reader->OpenFile(QMXDLAPIString(kSample), &document), QMXDLReader_FileLoad_OK);
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->IsPart());
    // The document model behind the reader's document is exported too.
    const auto* opened = dynamic_cast<QMXDLDocument*>(document);
    ASSERT_NE(opened, nullptr);
    const CDispListsDoc* doc = opened->getDispListsDoc();
    ASSERT_NE(doc->getVersionHistory(), nullptr);
    EXPECT_EQ(doc->getVersionHistory()->getNumStates(), 3);
    EXPECT_EQ(doc->getVersionHistory()->getState(2)->getCurrentDateCode(), 2012071);
    EXPECT_GT(doc->getPartDisplayLists()->getBBox().high().x(), 0.1);
    EXPECT_EQ(doc->getSketchBitmaps().size(), 1u);
    QMXIDLReader::DestroyDLReader(reader);
    SetQMDL_Callbacks(nullptr);
    EXPECT_EQ(callbacks.calls, 1);
    EXPECT_TRUE(callbacks.validStorage);
}

// A host walks a drawing: its sheets, the referenced models' trees, the
// drawing display list with its items; a host's callbacks may allow models
// outside the drawing's folder.
TEST(HostSurface, ReaderOpensTheSampleDrawingWithItsModels) {
    class Anywhere : public QMDL_Callbacks {
    public:
        bool OpenReferencedFileAnywhere(const wchar_t*, const wchar_t*) override { return true; }
    } callbacks;
    SetQMDL_Callbacks(&callbacks);
    QMXIDLReader* reader = QMXIDLReader::CreateDLReader();
    QMXIDLDocument* document = nullptr;
    ASSERT_EQ(reader->OpenFile(QMXDLAPIString(kSampleDrawing), &document), QMXDLReader_FileLoad_OK);
    QMXIDLDrawing* drawing = document->GetDrawing();
    ASSERT_NE(drawing, nullptr);
    EXPECT_EQ(drawing->GetSheetCount(), 2);
    EXPECT_EQ(drawing->GetActiveSheetIndex(), 1);
    ASSERT_EQ(drawing->GetModelCount(), 2);
    ASSERT_NE(drawing->GetModel(0)->GetPart(), nullptr);
    EXPECT_STREQ(static_cast<const char*>(drawing->GetModel(0)->GetPart()->GetName()), "sample");
    EXPECT_NE(drawing->GetModel(1)->GetRootComponent(), nullptr);
    const CDrwgDisplayLists* lists = drawing->GetDrawingDisplayLists();
    ASSERT_NE(lists, nullptr);
    EXPECT_EQ(lists->getSheet(0)->bucket->getBucket()->getItems().GetCount(), 2);
    QMXIDLReader::DestroyDLReader(reader);
    SetQMDL_Callbacks(nullptr);
}

TEST(HostSurface, HostSetsTheStreamDecodeLimit) {
    EXPECT_EQ(QMXIDLReader::GetStreamDecodeLimit(), 1ull << 30);
    // The sample's user texture (four bytes), or the result.
    auto open = [](std::size_t& textures) {
        QMXIDLReader* reader = QMXIDLReader::CreateDLReader();
        QMXIDLDocument* document = nullptr;
        const int result = reader->OpenFile(QMXDLAPIString(kSample), &document);
        if (result == QMXDLReader_FileLoad_OK) {
            textures = dynamic_cast<QMXDLDocument*>(document)->getDispListsDoc()->getUserTextures().size();
        }
        QMXIDLReader::DestroyDLReader(reader);
        return result;
    };
    std::size_t textures = 0;
    EXPECT_EQ(open(textures), QMXDLReader_FileLoad_OK);
    EXPECT_EQ(textures, 1u);
    // Beyond a limit of three bytes the sample's compressed display lists
    // fail as a broken stream does.
    QMXIDLReader::SetStreamDecodeLimit(3);
    EXPECT_EQ(QMXIDLReader::GetStreamDecodeLimit(), 3u);
    EXPECT_EQ(open(textures), QMXDLReader_FileLoad_ReadError);
    QMXIDLReader::SetStreamDecodeLimit(0);
    EXPECT_EQ(QMXIDLReader::GetStreamDecodeLimit(), 1ull << 30);
    textures = 0;
    EXPECT_EQ(open(textures), QMXDLReader_FileLoad_OK);
    EXPECT_EQ(textures, 1u);
}

TEST(HostSurface, StorageThrowsTheFrameworksExceptionsToTheHost) {
    QMDLSTGOpenManger* manager = QMDLSTGOpenManger::Get();
    ASSERT_NE(manager, nullptr);
    const CString path(kSample);
    suFileStorage* storage = manager->open(path);
    ASSERT_NE(storage, nullptr);
    EXPECT_EQ(storage->isStructuredStorage(), 1);
    EXPECT_EQ(storage->attachToNode(0, CString(u"Contents"), 0, suCompressionNone), 1);
    // No stream is attached: the archive exception crosses into the host.
    EXPECT_THROW(storage->getArchive(), CArchiveException);
    try {
        storage->getArchive();
    } catch (const CException& e) {
        EXPECT_NE(dynamic_cast<const CArchiveException*>(&e), nullptr);
    }
    storage->releaseChildStorage();
    manager->close(path);
    EXPECT_EQ(manager->GetFile(path), nullptr);
    DecompressThreadPoolMgr::shutDownDecompressThreadPool();
}

TEST(HostSurface, DynamicArraysGeometryAndLocks) {
    void* array = suDynArrayAlloc(2, 4, 1, sizeof(int));
    ASSERT_NE(array, nullptr);
    for (int v : {7, 8, 9}) array = amDynamicArrayAdd(array, &v);
    ASSERT_EQ(amDynamicArrayCount(array), 3);
    EXPECT_EQ(static_cast<const int*>(array)[2], 9);
    amDynamicArrayFree(array);

    mgPoint_c p(1, 2, 3);
    p *= mg_TranslateXform(mgVector_c(10, 20, 30));
    EXPECT_EQ(p.x(), 11);
    EXPECT_EQ(p.y(), 22);
    EXPECT_EQ(p.z(), 33);

    suMutex_c mutex;
    suSingleLock_c lock(&mutex, TRUE);
    EXPECT_TRUE(lock.IsLocked());
}

TEST(HostSurface, AppearanceClassesAreCreatedByNameAndCopied) {
    // The archive creates restored objects by class name; a host sees them
    // through their own classes.
    CRuntimeClass* cls = CRuntimeClass::FromName("moVisualProperties_c");
    ASSERT_NE(cls, nullptr);
    CObject* object = cls->CreateObject();
    auto* props = dynamic_cast<moVisualProperties_c*>(object);
    ASSERT_NE(props, nullptr);
    props->setColor(0x00112233);
    moVisualProperties_c* copy = props->copy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getColor(), 0x00112233u);
    ASSERT_NE(copy->getMatProps(), nullptr);
    EXPECT_NE(dynamic_cast<moUserProperty_c*>(copy->getMatProps()), nullptr);
    delete copy;
    delete object;
}

// The OLE items: the restore, the item classes, and a host's own OLE object
// asked for the item's picture across the library's boundary.
class HostPicture final : public IOleObject, public IDataObject {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (iid == IID_IDataObject) {
            *object = static_cast<IDataObject*>(this);
        } else if (iid == IID_IUnknown || iid == IID_IOleObject) {
            *object = static_cast<IOleObject*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        return S_OK;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT Close(DWORD) override {
        ++closes;
        return S_OK;
    }
    HRESULT QueryGetData(FORMATETC*) override { return S_OK; }
    HRESULT GetData(FORMATETC*, STGMEDIUM* medium) override {
        const BYTE bytes[] = {1, 2, 3};
        *medium = STGMEDIUM{TYMED_ENHMF, SetEnhMetaFileBits(3, bytes), nullptr};
        return S_OK;
    }
    int closes = 0;
};

TEST(HostSurface, OleItemsOfDrawings) {
    CRectItemList items;
    // The sample is a part: no OLE items.
    EXPECT_EQ(restoreOleItems(CString(kSample), items), nullptr);
    EXPECT_TRUE(items.IsEmpty());

    COleDocument* document = CRectItem::CreateCOleDocument();
    auto* item = dynamic_cast<CRectItem*>(CRuntimeClass::FromName("CVisioItem")->CreateObject());
    ASSERT_NE(item, nullptr);
    document->AddItem(item);
    HostPicture picture;
    item->SetOleObject(&picture);
    CRect rect(10, 20, 110, 70);
    CDC dc;
    EXPECT_EQ(item->PlayMetaFile(&dc, FALSE, &rect), FALSE);  // fetched, not played
    EXPECT_EQ(picture.closes, 1);
    EXPECT_EQ(item->getBBox(nullptr), 0);
    items.AddTail(item);
    CRectItem::ClearCRectItemList(items);
    delete document;
}

}  // namespace
}  // namespace qmdl
