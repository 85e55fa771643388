#include "display/items/dyn_list.h"

#include "display/items/item_kind_ops.h"
#include "framework/archive.h"
#include "foundation/dynamic_array.h"

namespace qmdl {

IMPLEMENT_DYNAMIC(suDynList, CObject)

suDynList::suDynList(std::size_t size) : blockSize(size) {}

suDynList::~suDynList() { RemoveAll(); }

void suDynList::AddTail(const uoDisplayItem_c& item) {
    const std::size_t itemSize = item.getSize();
    // Every record size is a multiple of the flat alignment; rounding keeps
    // the next node aligned even so.
    const std::size_t nodeSize = uoAlignUp(sizeof(suDynListNode) + itemSize, kFlatAlignment);
    const std::size_t used = freePointer ? static_cast<std::size_t>(freePointer - static_cast<std::byte*>(blocks->data())) : 0;
    if (!blocks || currentBlockSize - used < nodeSize) {
        // What is left of the current block is abandoned.
        const std::size_t size = blockSize < nodeSize ? 2 * nodeSize : blockSize;
        blocks = suMemoryBlock::Create(blocks, size);
        currentBlockSize = size;
        freePointer = static_cast<std::byte*>(blocks->data());
    }
    auto* node = reinterpret_cast<suDynListNode*>(freePointer);
    // The copy comes first: a copy that fails leaves the list as it was.
    uoConstructElement(node + 1, itemSize, item);
    freePointer += nodeSize;
    node->next = nullptr;
    node->prev = tail;
    if (tail)
        tail->next = node;
    else
        head = node;
    tail = node;
    ++count;
    if (const uoItemKindOps* ops = node->item().data ? uoItemKindOpsFor(node->item().type) : nullptr;
        ops && ops->flatHeapParts)
        ++heapPartItems;
}

void suDynList::RemoveAll() {
    if (heapPartItems)
        for (suDynListNode* node = head; node; node = node->next) node->item().destroyData();
    heapPartItems = 0;
    head = tail = nullptr;
    count = 0;
    freePointer = nullptr;
    if (blocks) blocks->FreeMemoryBlockChain();
    blocks = nullptr;
    currentBlockSize = 0;
}

void suDynList::Serialize(CArchive& ar) {
    // Writing the count alone would read back as a different list.
    if (ar.IsStoring()) AfxThrowNotSupportedException();
    for (DWORD n = ar.ReadCount(); n > 0; --n) {
        uoDisplayItem_c loose;
        SerializeElement(ar, &loose);
        AddTail(loose);
    }
}

}  // namespace qmdl
