// libFuzzer entry point: a drawing's "OleItems" stream from arbitrary bytes,
// read into a container as restoreOleItems reads it. The first two bytes
// pick the version the archive is read under, the rest is the archive.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "document/ole_document_container.h"
#include "foundation/version_registry.h"
#include "framework/archive.h"
#include "framework/file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qmdl;
    if (size < 2) return 0;
    // Versions 0 to 8191: every gate of the items lies below.
    const int version = (data[0] | data[1] << 8) & 0x1FFF;
    // The container outlives the archive, which frees what nobody took.
    auto container = std::make_unique<QMDLOleDocumentContainer>();
    {
        CMemFile file(data + 2, size - 2);
        CArchive ar(&file, CArchive::load, 4096);
        moArchiveHelperObject_c helper(&ar);
        helper.setVersion(version);
        ar.m_pDocument = container.get();
        try {
            iReadOleItems(ar, *container);
        } catch (const CException&) {
        } catch (const std::bad_alloc&) {
        }
    }
    CRect rect(0, 0, 10, 10);
    for (COleClientItem* item : *container)
        if (auto* rectItem = dynamic_cast<CRectItem*>(item)) rectItem->PlayMetaFile(nullptr, FALSE, &rect);
    return 0;
}
