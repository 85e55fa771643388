// The framework's OLE client item: an embedded object inside a container
// document, and the bytes it writes of itself into an archive.
//
// Its own form (docs/design.md, "OLE items of drawings"): DWORD draw aspect,
// DWORD presentation size n, then n bytes of presentation, the enhanced
// metafile that shows the item. A loaded item with a presentation gets an
// in-process OLE object that offers it (format CF_ENHMETAFILE, aspect
// content, medium TYMED_ENHMF) and nothing else; one without has no object.
// No server is ever looked up or started for an item.
#pragma once

#include <memory>
#include <vector>

#include "framework/object.h"
#include "platform/export.h"
#include "platform/ole_embedding.h"
#include "platform/types.h"

namespace qmdl {

class COleDocument;

class QMDL_EXPORT COleClientItem : public CObject {
    DECLARE_DYNAMIC(COleClientItem)

public:
    // Joins container when it is given.
    explicit COleClientItem(COleDocument* container = nullptr);
    COleClientItem(const COleClientItem&) = delete;
    COleClientItem& operator=(const COleClientItem&) = delete;
    // Leaves its document and releases its OLE object.
    ~COleClientItem() override;

    // Loading joins the archive's document, which must be a COleDocument:
    // with none (an item met outside a container, as in display lists) it
    // raises an archive exception (generic cause) and reads nothing.
    void Serialize(CArchive& ar) override;

    COleDocument* GetDocument() const { return m_pDocument; }
    DWORD GetDrawAspect() const { return m_nDrawAspect; }
    void SetDrawAspect(DWORD aspect) { m_nDrawAspect = aspect; }

    // The item's OLE object (null for none). The item holds one reference;
    // setting takes a new one and releases the old.
    IOleObject* GetOleObject() const { return m_lpObject; }
    void SetOleObject(IOleObject* object);

    // The presentation the item stores (empty for none).
    const std::vector<BYTE>& GetPresentation() const;
    // Stores bytes as the presentation; the OLE object stays as it is.
    void SetPresentation(std::vector<BYTE> bytes);

protected:
    IOleObject* m_lpObject = nullptr;
    DWORD m_nDrawAspect = DVASPECT_CONTENT;

private:
    friend class COleDocument;
    COleDocument* m_pDocument = nullptr;
    // Shared with the OLE object made over it; null for none.
    std::shared_ptr<const std::vector<BYTE>> m_presentation;
};

}  // namespace qmdl
