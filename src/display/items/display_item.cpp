#include "display/items/display_item.h"

#include <cstring>
#include <new>

#include "display/items/item_kind_ops.h"
#include "framework/archive.h"
#include "foundation/version_registry.h"

namespace qmdl {

namespace {

// The operations of the record that item holds, or null when it holds none
// that a kind describes.
const uoItemKindOps* recordOps(const uoDisplayItem_c& item) {
    return item.data ? uoItemKindOpsFor(item.type) : nullptr;
}

}  // namespace

uoDisplayItem_c::~uoDisplayItem_c() { freeData(); }

void uoDisplayItem_c::freeData() {
    if (const uoItemKindOps* ops = recordOps(*this)) ops->freeLoose(data);
    data = nullptr;
}

void uoDisplayItem_c::destroyData() {
    if (const uoItemKindOps* ops = recordOps(*this)) ops->destroyData(data);
}

std::size_t uoDisplayItem_c::getSize() const {
    const uoItemKindOps* ops = recordOps(*this);
    return sizeof(uoDisplayItem_c) + (ops ? ops->flatSize(data) : 0);
}

void uoDisplayItem_c::copyData(const uoDisplayItem_c& source) {
    if (const uoItemKindOps* ops = recordOps(source); ops && data)
        ops->copyFlat(data, source.getSize() - sizeof(uoDisplayItem_c), source.data);
    id1 = source.id1;
    id2 = source.id2;
}

void uoDisplayItem_c::restore(CArchive& ar) {
    DWORD lead;  // its meaning is not known; nothing keeps it
    int kind;
    ar >> lead >> kind;
    // Free by the kind the record was made for, before the type changes.
    freeData();
    type = kind;
    const uoItemKindOps* ops = uoItemKindOpsFor(kind);
    if (ops && ops->restore) ops->restore(data, ar, getArchiveVersion(ar));
}

std::size_t GetSizeOfElement(const uoDisplayItem_c* item) { return item->getSize(); }

void uoConstructElement(void* place, std::size_t size, const uoDisplayItem_c& source) {
    std::memset(place, 0, size);
    auto* item = ::new (place) uoDisplayItem_c;
    item->type = source.type;
    // An item without a record keeps data null: pointing it behind the
    // header would hand out whatever follows the node.
    if (const uoItemKindOps* ops = recordOps(source)) {
        item->data = item + 1;
        ops->copyFlat(item->data, size - sizeof(uoDisplayItem_c), source.data);
    }
    item->id1 = source.id1;
    item->id2 = source.id2;
}

void ConstructElement(uoDisplayItem_c* destination, uoDisplayItem_c& source) {
    uoConstructElement(destination, source.getSize(), source);
}

void SerializeElement(CArchive& ar, uoDisplayItem_c* item) {
    if (ar.IsLoading()) item->restore(ar);
}

}  // namespace qmdl
