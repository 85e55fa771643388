// The framework's OLE container document: the embedded items it owns, and
// the compound storage they come from when there is one.
#pragma once

#include <cstddef>
#include <vector>

#include "framework/document.h"
#include "platform/export.h"
#include "platform/types.h"

namespace qmdl {

class CArchive;
class COleClientItem;
class IStorage;

class QMDL_EXPORT COleDocument : public CDocument {
    DECLARE_DYNAMIC(COleDocument)

public:
    COleDocument() = default;
    COleDocument(const COleDocument&) = delete;
    COleDocument& operator=(const COleDocument&) = delete;
    // Deletes its items, then releases the root storage.
    ~COleDocument() override;

    // Whether the document keeps its items in a compound file.
    void EnableCompoundFile(BOOL enable = TRUE) { m_bCompoundFile = enable; }
    BOOL HasCompoundFile() const { return m_bCompoundFile; }

    // The document owns the item from then on. An item joins one document
    // once; adding it again changes nothing.
    void AddItem(COleClientItem* item);
    // The document forgets the item (which it no longer owns); nothing
    // happens for an item of another document.
    void RemoveItem(COleClientItem* item);

    // The items in the order they joined.
    int GetItemCount() const { return static_cast<int>(m_items.size()); }
    COleClientItem* GetItemAt(int i) const { return m_items.at(static_cast<std::size_t>(i)); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    // Deletes every item.
    void DeleteItems();

    // Items join the archive's document while they are read, and the archive
    // frees at its end what nobody took: so the items that joined this
    // document since the archive's load count was `mark`, and that nobody
    // has taken, are taken here (the document owns them). The answer lists
    // them in reading order.
    std::vector<COleClientItem*> AdoptItemsReadSince(CArchive& ar, std::size_t mark);

    // The root storage, one reference held (null when there is none).
    IStorage* m_lpRootStg = nullptr;
    BOOL m_bCompoundFile = FALSE;

private:
    std::vector<COleClientItem*> m_items;
};

}  // namespace qmdl
