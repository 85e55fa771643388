// The flat list of display items. Each item is copied, with its record and
// the record's variable parts, into one node taken from large memory blocks
// by a bump pointer; walking the list touches consecutive memory, and
// emptying it frees the block chain (after releasing the few parts that flat
// copies keep on the heap). Items are never removed one by one.
#pragma once

#include <cstddef>
#include <iterator>

#include "display/items/display_item.h"
#include "framework/object.h"
#include "platform/export.h"

namespace qmdl {

class CArchive;
class suMemoryBlock;

// A node: the two links, then the flat item.
struct suDynListNode {
    suDynListNode* next;
    suDynListNode* prev;

    uoDisplayItem_c& item() { return *reinterpret_cast<uoDisplayItem_c*>(this + 1); }
    const uoDisplayItem_c& item() const { return *reinterpret_cast<const uoDisplayItem_c*>(this + 1); }
};
// The item behind the links stays aligned as the item is.
static_assert(sizeof(suDynListNode) % alignof(uoDisplayItem_c) == 0);

class QMDL_EXPORT suDynList : public CObject {
    DECLARE_DYNAMIC(suDynList)

public:
    // The block sizes the documents use: a bucket's first list and the part
    // and assembly lists, and a bucket's second list.
    static constexpr std::size_t kLargeBlockSize = 50000;
    static constexpr std::size_t kSmallBlockSize = 500;

    explicit suDynList(std::size_t blockSize = kLargeBlockSize);
    ~suDynList() override;
    suDynList(const suDynList&) = delete;
    suDynList& operator=(const suDynList&) = delete;

    // Appends a flat copy of item. A node larger than the block size gets a
    // block of twice its size for itself. Raises the memory exception when
    // no block can be had.
    void AddTail(const uoDisplayItem_c& item);
    // Releases every item's heap parts and frees the block chain.
    void RemoveAll();
    // Loading: a count in the framework's count form, then that many items,
    // appended. A failure keeps the items appended so far. Storing is not
    // supported: the items have no written form.
    void Serialize(CArchive& ar) override;

    int GetCount() const { return static_cast<int>(count); }
    bool IsEmpty() const { return count == 0; }
    const suDynListNode* GetHead() const { return head; }
    const suDynListNode* GetTail() const { return tail; }
    // The nominal block size, and the size of the newest block (0 when the
    // list holds no block).
    std::size_t GetBlockSize() const { return blockSize; }
    std::size_t GetCurrentBlockSize() const { return currentBlockSize; }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = uoDisplayItem_c;
        using difference_type = std::ptrdiff_t;
        using pointer = const uoDisplayItem_c*;
        using reference = const uoDisplayItem_c&;

        const_iterator() = default;
        explicit const_iterator(const suDynListNode* node) : m_node(node) {}
        reference operator*() const { return m_node->item(); }
        pointer operator->() const { return &m_node->item(); }
        const_iterator& operator++() {
            advance();
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            advance();
            return before;
        }
        bool operator==(const const_iterator& other) const = default;

    private:
        // The next node is found through the link, one load after another;
        // the nodes that follow lie further on in the same block, so they
        // are fetched ahead while the links are followed.
        void advance() {
            __builtin_prefetch(reinterpret_cast<const char*>(m_node) + kPrefetchAhead);
            m_node = m_node->next;
        }
        static constexpr std::size_t kPrefetchAhead = 512;

        const suDynListNode* m_node = nullptr;
    };
    const_iterator begin() const { return const_iterator(head); }
    const_iterator end() const { return const_iterator(); }

private:
    suDynListNode* head = nullptr;
    suDynListNode* tail = nullptr;
    std::size_t count = 0;
    std::byte* freePointer = nullptr;
    suMemoryBlock* blocks = nullptr;
    std::size_t blockSize;
    std::size_t currentBlockSize = 0;
    // Items whose flat copies may keep parts on the heap; when there are
    // none, emptying the list need not walk it.
    std::size_t heapPartItems = 0;
};

}  // namespace qmdl
