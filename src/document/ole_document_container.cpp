#include "document/ole_document_container.h"

#include <memory>
#include <new>
#include <utility>

#include "foundation/version_registry.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "platform/cfb/storage_interfaces.h"
#include "storage/file_storage.h"
#include "storage/open_storage_manager.h"

namespace qmdl {

IMPLEMENT_DYNAMIC(QMDLOleDocumentContainer, COleDocument)

namespace {

// Attaches the child storage for reading; true when it is there. The zip
// kind answers 1 for a child it does not have (and attaches none), so the
// attached node is what tells.
bool AttachChildStorage(suFileStorage& storage, const CString& name) {
    if (!storage.attachToNode(0, name, 0, suCompressionNone)) return false;
    return storage.isZipStorage() ? storage.getChildZipStorage() != nullptr : storage.getChildStorage() != nullptr;
}

// The container of the items in "Contents"/"OleItems", read under version;
// null when there is no such stream or a framework exception stopped the
// read. Any other exception keeps the items read so far.
std::unique_ptr<QMDLOleDocumentContainer> ReadOleItems(suFileStorage& storage, DWORD version) {
    // Declared before the release scope, so that the archive (and every
    // object nobody took, items that failed half-way among them) goes first.
    std::unique_ptr<QMDLOleDocumentContainer> container;
    bool failed = false;
    {
        const suFileStorage::EnsureCleanupStreamAndChildStorage release(&storage);
        try {
            if (!AttachChildStorage(storage, u"Contents")) return nullptr;
            if (!storage.attachToNode(0, u"OleItems", 1, suCompressionNone)) return nullptr;
            CArchive* ar = storage.getArchive();
            if (!ar) return nullptr;
            moArchiveHelperObject_c helper(ar);
            helper.setVersion(static_cast<int>(version));
            container = std::make_unique<QMDLOleDocumentContainer>(storage);
            ar->m_pDocument = container.get();
            iReadOleItems(*ar, *container);
        } catch (const CException&) {
            failed = true;
        } catch (const std::bad_alloc&) {
            failed = true;
        } catch (...) {
            // Not the framework's: what was read stays.
        }
    }
    if (failed) container.reset();
    return container;
}

}  // namespace

void iReadOleItems(CArchive& ar, QMDLOleDocumentContainer& container) {
    LONG count = 0;
    ar >> count;
    for (LONG i = 0; i < count; ++i) {
        // Items join the container while they are read; the container takes
        // them from the archive. Other objects are left to the archive.
        const std::size_t mark = ar.GetLoadCount();
        ar.ReadObject(nullptr, CArchive::Take::none);
        container.AdoptItemsReadSince(ar, mark);
    }
}

QMDLOleDocumentContainer::QMDLOleDocumentContainer(suFileStorage& storage) {
    EnableCompoundFile(storage.isZipStorage() ? FALSE : TRUE);
    if (storage.isStructuredStorage()) {
        m_lpRootStg = storage.getRootStorage();
        if (m_lpRootStg) m_lpRootStg->AddRef();
    }
}

QMDLOleDocumentContainer::~QMDLOleDocumentContainer() {
    DeleteItems();
    if (m_lpRootStg) std::exchange(m_lpRootStg, nullptr)->Release();
}

QMDLOleDocumentContainer* restoreOleItems(const CString& path, CRectItemList& items) {
    QMDLSTGOpenManger* manager = QMDLSTGOpenManger::Get();
    if (!manager) return nullptr;
    std::unique_ptr<QMDLOleDocumentContainer> container;
    {
        // Closed on every way out: a storage left registered would be handed,
        // with whatever it has attached, to the next open of the path.
        const CloseInManager closeAtEnd(*manager, path);
        if (!manager->open(path)) return nullptr;
        suFileStorage* storage = manager->GetFile(path);
        if (!storage || !storage->isValid()) return nullptr;
        DWORD version = storage->loadVersion();
        if (version == 0) version = storage->loadDLVersion();
        container = ReadOleItems(*storage, version);
    }
    if (!container) return nullptr;
    const int before = items.GetCount();
    try {
        for (COleClientItem* item : *container)
            if (item && item->IsKindOf(RUNTIME_CLASS(CRectItem))) items.AddTail(static_cast<CRectItem*>(item));
    } catch (const std::bad_alloc&) {
        // The items go with the container: the list must not name them.
        while (items.GetCount() > before) items.RemoveTail();
        return nullptr;
    }
    return container.release();
}

}  // namespace qmdl
