#include "display/dyn_list.h"

#include <cstdint>

#include "display/item_kind_ops.h"
#include "framework/archive.h"
#include "foundation/dynamic_array.h"

namespace qmdl {

IMPLEMENT_DYNAMIC(suDynList, CObject)

suDynList::suDynList(std::size_t size) : blockSize(size) {}

suDynList::~suDynList() { RemoveAll(); }

namespace {

// Bytes to skip at `at` so that a record behind a node's links and header
// starts on its alignment. Nodes step by eight bytes; a record that asks for
// more (a transform held by value) may need a few bytes of padding in front.
std::size_t PaddingFor(const std::byte* at, std::size_t alignment) {
    const auto record = reinterpret_cast<std::uintptr_t>(at) + sizeof(suDynListNode) + sizeof(uoDisplayItem_c);
    return static_cast<std::size_t>(-record & (alignment - 1));  // alignments are powers of two
}

}  // namespace

void suDynList::AddTail(const uoDisplayItem_c& item) {
    const std::size_t itemSize = item.getSize();
    const std::size_t nodeSize = sizeof(suDynListNode) + itemSize;
    const uoItemKindOps* ops = item.data ? uoItemKindOpsFor(item.type) : nullptr;
    const std::size_t alignment = ops ? ops->alignment : alignof(uoDisplayItem_c);
    const std::size_t used = freePointer ? static_cast<std::size_t>(freePointer - static_cast<std::byte*>(blocks->data())) : 0;
    std::size_t padding = freePointer ? PaddingFor(freePointer, alignment) : 0;
    if (!blocks || currentBlockSize - used < padding + nodeSize) {
        // What is left of the current block is abandoned. A block must hold
        // the node with the most padding it may need.
        const std::size_t worstPadding = alignment > alignof(suDynListNode) ? alignment - alignof(suDynListNode) : 0;
        const std::size_t size = blockSize < nodeSize + worstPadding ? 2 * nodeSize : blockSize;
        blocks = suMemoryBlock::Create(blocks, size);
        currentBlockSize = size;
        freePointer = static_cast<std::byte*>(blocks->data());
        padding = PaddingFor(freePointer, alignment);
    }
    auto* node = reinterpret_cast<suDynListNode*>(freePointer + padding);
    // The copy comes first: a copy that fails leaves the list as it was.
    uoConstructElement(node + 1, itemSize, item);
    freePointer += padding + nodeSize;
    node->next = nullptr;
    node->prev = tail;
    if (tail)
        tail->next = node;
    else
        head = node;
    tail = node;
    ++count;
    if (ops && ops->flatHeapParts) ++heapPartItems;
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
