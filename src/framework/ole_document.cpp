#include "framework/ole_document.h"

#include <algorithm>
#include <utility>

#include "framework/archive.h"
#include "framework/ole_client_item.h"
#include "platform/cfb/storage_interfaces.h"

namespace qmdl {

IMPLEMENT_DYNAMIC(COleDocument, CDocument)

COleDocument::~COleDocument() {
    DeleteItems();
    if (m_lpRootStg) std::exchange(m_lpRootStg, nullptr)->Release();
}

void COleDocument::AddItem(COleClientItem* item) {
    if (!item || item->m_pDocument == this) return;
    if (item->m_pDocument) item->m_pDocument->RemoveItem(item);
    m_items.push_back(item);
    item->m_pDocument = this;
}

void COleDocument::RemoveItem(COleClientItem* item) {
    if (!item || item->m_pDocument != this) return;
    // Items mostly leave in the reverse order they joined (an archive frees
    // what nobody took from its last object back): look from the end.
    const auto found = std::find(m_items.rbegin(), m_items.rend(), item);
    if (found != m_items.rend()) m_items.erase(std::next(found).base());
    item->m_pDocument = nullptr;
}

void COleDocument::DeleteItems() {
    // Each item is forgotten before it is deleted, so its destructor finds
    // nothing to leave.
    std::vector<COleClientItem*> items = std::exchange(m_items, {});
    for (COleClientItem* item : items) {
        item->m_pDocument = nullptr;
        delete item;
    }
}

std::vector<COleClientItem*> COleDocument::AdoptItemsReadSince(CArchive& ar, std::size_t mark) {
    std::vector<CObject*> taken;
    ar.TakeUntakenSince(
        mark,
        [this](const CObject* object) {
            return object->IsKindOf(RUNTIME_CLASS(COleClientItem)) &&
                   static_cast<const COleClientItem*>(object)->GetDocument() == this;
        },
        taken);
    std::vector<COleClientItem*> items;
    items.reserve(taken.size());
    for (CObject* object : taken) items.push_back(static_cast<COleClientItem*>(object));
    return items;
}

}  // namespace qmdl
