// The OLE items of a drawing, read apart from its display lists: the
// container document they join, and restoreOleItems, which opens the
// drawing through the open-storage manager and reads "Contents"/"OleItems".
#pragma once

#include "document/rect_item.h"
#include "framework/cstring.h"
#include "framework/ole_document.h"
#include "platform/export.h"

namespace qmdl {

class CArchive;
class suFileStorage;

class QMDL_EXPORT QMDLOleDocumentContainer : public COleDocument {
    DECLARE_DYNAMIC(QMDLOleDocumentContainer)

public:
    QMDLOleDocumentContainer() = default;
    // A container over the drawing's storage: a compound file unless the
    // storage is a zip container; a compound file's root storage is kept
    // (one reference) until the container goes.
    explicit QMDLOleDocumentContainer(suFileStorage& storage);
    // Deletes the items, then releases the root storage.
    ~QMDLOleDocumentContainer() override;
};

// The items of an "OleItems" archive (a LONG count, then that many object
// references of any class) into container, which the archive's document
// must be. Raises what the archive raises; the items read so far stay the
// container's.
void iReadOleItems(CArchive& ar, QMDLOleDocumentContainer& container);

// Reads the OLE items of the drawing at path and appends every one that is
// a CRectItem to items, in reading order. The caller owns the answer, the
// container owns the items. Null, and nothing appended, when the file cannot
// be opened, holds no "Contents"/"OleItems", or a framework exception
// stopped the read. The storage is closed in the open-storage manager on
// every way out.
QMDL_EXPORT QMDLOleDocumentContainer* restoreOleItems(const CString& path, CRectItemList& items);

}  // namespace qmdl
