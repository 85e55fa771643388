#include "foundation/dynamic_array.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "framework/archive.h"
#include "framework/exceptions.h"

namespace qmdl {

namespace {

using Header = suDynArrayHeader;
using u64 = std::uint64_t;

constexpr int kMaxHeaderField = 0x7FFF;
// Archive arrays are read in pieces of about this many bytes, the block
// growing with them: a stored count is a claim, not a fact.
constexpr u64 kReadPiece = u64{1} << 20;

Header* HeaderOf(const void* array) {
    return reinterpret_cast<Header*>(static_cast<unsigned char*>(const_cast<void*>(array)) - sizeof(Header));
}

unsigned char* DataOf(Header* h) { return reinterpret_cast<unsigned char*>(h) + sizeof(Header); }
const unsigned char* DataOf(const Header* h) { return reinterpret_cast<const unsigned char*>(h) + sizeof(Header); }

void* HandleOf(Header* h) { return DataOf(h); }

std::size_t ElementSize(const Header* h) { return static_cast<std::size_t>(h->elementSize); }

bool ValidParameters(int step, int mode, int elementSize) {
    return elementSize >= 1 && elementSize <= kMaxHeaderField && step >= 0 && step <= kMaxHeaderField &&
           (mode == 1 || mode == 2);
}

// Bytes of a block of that capacity, or 0 when the capacity cannot be had.
std::size_t BlockBytes(u64 capacity, std::size_t elementSize) {
    if (capacity > kMaxDynArrayCapacity) return 0;
    const u64 bytes = capacity * elementSize + sizeof(Header);  // below 2^47: no overflow
    if (bytes > std::numeric_limits<std::size_t>::max()) return 0;
    return static_cast<std::size_t>(bytes);
}

// A new block with the header of `like`, that capacity and count elements
// copied from `like`'s data. The old block stays alive, so a caller may still
// read from it (an element that lies inside it) before releasing it.
Header* NewBlock(const Header& like, u64 capacity, const unsigned char* data, u64 count) {
    const std::size_t bytes = BlockBytes(capacity, ElementSize(&like));
    if (bytes == 0) return nullptr;
    auto* h = static_cast<Header*>(std::malloc(bytes));
    if (!h) return nullptr;
    std::memcpy(h, &like, sizeof(Header));
    h->capacity = static_cast<std::uint32_t>(capacity);
    h->count = static_cast<std::uint32_t>(count);
    h->self = reinterpret_cast<std::uintptr_t>(HandleOf(h));
    if (count > 0) std::memcpy(DataOf(h), data, static_cast<std::size_t>(count) * ElementSize(&like));
    return h;
}

// An array that lies in its owner's block (self 0) is the owner's to free.
bool OwnBlock(const Header* h) { return h->self == reinterpret_cast<std::uintptr_t>(DataOf(h)); }

void Release(Header* h) {
    if (!OwnBlock(h)) return;
    h->self = 0;
    std::free(h);
}

// Capacity after growing a full array by the growth rule; 0 when it cannot
// grow. `atLeast` is the capacity the caller needs.
u64 GrownCapacity(const Header* h, u64 extra, u64 atLeast) {
    if (extra < 1) return 0;
    const u64 grown = std::min<u64>(u64{h->capacity} + extra, kMaxDynArrayCapacity);
    return grown >= atLeast ? grown : 0;
}

// Makes room for one more element by the growth rule. Answers the block to
// write into; when that is a new one, *old is the block to release once the
// caller has finished reading from it. Null when it cannot grow.
Header* RoomForOne(Header* h, Header** old) {
    *old = nullptr;
    if (h->count < h->capacity) return h;
    u64 extra = static_cast<u64>(h->step);
    if (h->mode > 1 && h->count >= static_cast<u64>(h->step)) extra = static_cast<u64>(h->mode - 1) * h->count;
    const u64 capacity = GrownCapacity(h, extra, u64{h->count} + 1);
    if (capacity == 0) return nullptr;
    Header* grown = NewBlock(*h, capacity, DataOf(h), h->count);
    if (grown) *old = h;
    return grown;
}

// Resizes the block in place or by moving it; nothing reads from the old one.
Header* ReallocBlock(Header* h, u64 capacity) {
    // One inside its owner's block moves out to a block of its own.
    if (!OwnBlock(h)) return NewBlock(*h, capacity, DataOf(h), std::min<u64>(h->count, capacity));
    const std::size_t bytes = BlockBytes(capacity, ElementSize(h));
    if (bytes == 0) return nullptr;
    auto* moved = static_cast<Header*>(std::realloc(h, bytes));
    if (!moved) return nullptr;
    moved->capacity = static_cast<std::uint32_t>(capacity);
    moved->self = reinterpret_cast<std::uintptr_t>(HandleOf(moved));
    return moved;
}


struct ArrayFree {
    void operator()(void* array) const { amDynamicArrayFree(array); }
};
using ArrayPtr = std::unique_ptr<void, ArrayFree>;

[[noreturn]] void RefuseStoredArray(const CArchive& ar) {
    AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
}

// The values su_loadArray accepts after a non-zero element size.
bool AcceptedHeader(const suStoredArray& h) {
    return h.elementSize <= kMaxHeaderField && h.step <= kMaxHeaderField && (h.mode == 1 || h.mode == 2) &&
           h.count <= kMaxDynArrayCapacity;
}

// Reads the stored header; false for no array (element size 0).
bool ReadStoredHeader(CArchive& ar, int scalarSize, suStoredArray& h) {
    ar >> h.elementSize;
    if (h.elementSize == 0) return false;
    ar >> h.step >> h.mode >> h.count;
    if (!AcceptedHeader(h)) RefuseStoredArray(ar);
    if (scalarSize > 0 && suScalarCount(h.count, h.elementSize, scalarSize) < 0) RefuseStoredArray(ar);
    return true;
}

void* LoadElements(CArchive& ar, const suStoredArray& stored) {
    const DWORD elementSize = stored.elementSize;
    const DWORD step = stored.step;
    const DWORD mode = stored.mode;
    const DWORD count = stored.count;

    const u64 size = elementSize;
    // Where the archive knows the bytes that remain, the count is checked
    // against them and the block is had at its final size at once; where it
    // does not, the block grows piece by piece as the data arrives.
    ULONGLONG remaining = 0;
    const bool known = ar.GetKnownRemaining(remaining);
    if (known && count * size > remaining) AfxThrowArchiveException(CArchiveException::endOfFile);
    const u64 piece = known ? std::max<u64>(1, count) : std::max<u64>(1, kReadPiece / size);
    ArrayPtr array(suDynArrayAlloc(static_cast<UINT>(std::min<u64>(count, piece)), static_cast<int>(step),
                                   static_cast<int>(mode), static_cast<int>(elementSize)));
    if (!array) AfxThrowMemoryException();
    u64 done = 0;
    while (done < count) {
        Header* h = HeaderOf(array.get());
        const u64 want = std::min<u64>(count - done, piece);
        if (done + want > h->capacity) {
            // Doubling keeps the copies linear; never past what arrived plus a piece.
            const u64 capacity = std::min<u64>(count, std::max<u64>(done + want, u64{h->capacity} * 2));
            Header* moved = ReallocBlock(h, capacity);
            if (!moved) AfxThrowMemoryException();
            (void)array.release();
            array.reset(HandleOf(moved));
            h = moved;
        }
        ar.ReadExact(DataOf(h) + done * size, static_cast<std::size_t>(want * size));
        done += want;
        h->count = static_cast<std::uint32_t>(done);
    }
    return array.release();
}

void* LoadArray(CArchive& ar, int scalarSize) {
    suStoredArray stored;
    return ReadStoredHeader(ar, scalarSize, stored) ? LoadElements(ar, stored) : nullptr;
}

}  // namespace

void* suDynArrayAlloc(UINT capacity, int step, int mode, int elementSize) {
    if (!ValidParameters(step, mode, elementSize)) return nullptr;
    Header like{};
    like.elementSize = static_cast<std::int16_t>(elementSize);
    like.step = static_cast<std::int16_t>(step);
    like.mode = static_cast<std::int16_t>(mode);
    Header* h = NewBlock(like, capacity, nullptr, 0);
    return h ? HandleOf(h) : nullptr;
}

void* suDynArrayAllocSpecial(UINT count, int step, int mode, int elementSize) {
    void* array = suDynArrayAlloc(count, step, mode, elementSize);
    if (array) HeaderOf(array)->count = count;
    return array;
}

void* suDynArrayAlloc1(int capacity, const void* array) {
    if (capacity < 0 || !array) return nullptr;
    const Header* h = HeaderOf(array);
    return suDynArrayAlloc(static_cast<UINT>(capacity), h->step, h->mode, h->elementSize);
}

void* amDynArrayRealloc(void* array, UINT wanted) {
    if (!array) return nullptr;
    Header* h = HeaderOf(array);
    if (h->capacity >= wanted) return array;
    if (wanted > kMaxDynArrayCapacity) return nullptr;
    u64 capacity = wanted;
    if (h->step > 0) {
        const u64 step = static_cast<u64>(h->step);
        const u64 steps = (u64{wanted} - h->capacity + step - 1) / step;
        capacity = std::min<u64>(h->capacity + steps * step, kMaxDynArrayCapacity);
    }
    Header* moved = ReallocBlock(h, capacity);
    return moved ? HandleOf(moved) : nullptr;
}

int amDynamicArrayCount(const void* array) {
    return array ? static_cast<int>(HeaderOf(array)->count) : 0;
}

void suDynamicGetStats(const void* array, int* step, int* mode, int* elementSize) {
    if (!array) return;
    const Header* h = HeaderOf(array);
    if (step) *step = h->step;
    if (mode) *mode = h->mode;
    if (elementSize) *elementSize = h->elementSize;
}

void* amDynamicArrayFreeExtra(void* array, double fraction) {
    if (!array) return nullptr;
    Header* h = HeaderOf(array);
    if (!((1.0 - fraction) * h->capacity > h->count)) return array;
    Header* moved = ReallocBlock(h, h->count);
    return moved ? HandleOf(moved) : array;
}

void* amDynamicArrayAdd(void* array, const void* element) {
    if (!array || !element) return nullptr;
    Header* old = nullptr;
    Header* h = RoomForOne(HeaderOf(array), &old);
    if (!h) return nullptr;
    const std::size_t size = ElementSize(h);
    std::memcpy(DataOf(h) + u64{h->count} * size, element, size);
    ++h->count;
    if (old) Release(old);
    return HandleOf(h);
}

void* amDynamicArrayInsertAt(void* array, int index, const void* element) {
    if (!array || !element || index < 0) return nullptr;
    Header* given = HeaderOf(array);
    if (static_cast<u64>(index) > given->count) return nullptr;
    Header* old = nullptr;
    Header* h = RoomForOne(given, &old);
    if (!h) return nullptr;
    const std::size_t size = ElementSize(h);
    unsigned char* at = DataOf(h) + static_cast<u64>(index) * size;
    const auto tail = static_cast<std::size_t>((u64{h->count} - static_cast<u64>(index)) * size);
    // Staying in place, an element taken from the moved tail moves with it.
    const auto* source = static_cast<const unsigned char*>(element);
    if (!old && source >= at && source < at + tail) source += size;
    std::memmove(at + size, at, tail);
    std::memmove(at, source, size);
    ++h->count;
    if (old) Release(old);
    return HandleOf(h);
}

void* amDynamicArraySetAt(void* array, const void* elements, int index, int n) {
    if (!array || !elements || index < 0 || n < 1) return nullptr;
    Header* h = HeaderOf(array);
    if (static_cast<u64>(index) + static_cast<u64>(n) > h->count) return nullptr;
    const std::size_t size = ElementSize(h);
    std::memmove(DataOf(h) + static_cast<u64>(index) * size, elements, static_cast<u64>(n) * size);
    return array;
}

void amDynamicArrayRemoveAt(void* array, int index, int n) {
    if (!array || index < 0 || n < 1) return;
    Header* h = HeaderOf(array);
    const u64 end = static_cast<u64>(index) + static_cast<u64>(n);
    if (end > h->count) return;
    const std::size_t size = ElementSize(h);
    unsigned char* data = DataOf(h);
    std::memmove(data + static_cast<u64>(index) * size, data + end * size, (h->count - end) * size);
    h->count -= static_cast<std::uint32_t>(n);
}

void* amDynamicArrayResize(void* array, int n) {
    if (!array) return nullptr;
    Header* h = HeaderOf(array);
    if (n >= 0 && static_cast<u64>(n) < h->count) h->count = static_cast<std::uint32_t>(n);
    return array;
}

void* amDynamicArrayAppend(void* array, const void* other) {
    if (!other) return array;
    if (!array) return nullptr;
    Header* h = HeaderOf(array);
    const Header* o = HeaderOf(other);
    if (o->elementSize != h->elementSize) return nullptr;
    const u64 n = o->count;
    if (n == 0) return array;
    const u64 needed = u64{h->count} + n;
    if (needed > kMaxDynArrayCapacity) return nullptr;
    // Read the other's elements before anything is released: it may be this
    // very array.
    const unsigned char* source = DataOf(o);
    Header* old = nullptr;
    if (needed > h->capacity) {
        u64 extra = std::max<u64>(static_cast<u64>(h->step), n);
        if (h->mode > 1 && h->count >= extra) extra = static_cast<u64>(h->mode - 1) * h->count;
        const u64 capacity = GrownCapacity(h, extra, needed);
        if (capacity == 0) return nullptr;
        Header* grown = NewBlock(*h, capacity, DataOf(h), h->count);
        if (!grown) return nullptr;
        old = h;
        h = grown;
    }
    const std::size_t size = ElementSize(h);
    std::memcpy(DataOf(h) + u64{h->count} * size, source, static_cast<std::size_t>(n) * size);
    h->count = static_cast<std::uint32_t>(needed);
    if (old) Release(old);
    return HandleOf(h);
}

void* amDynamicArrayCopy(const void* array, int exact) {
    if (!array) return nullptr;
    Header* h = HeaderOf(array);
    const u64 capacity = exact ? h->count : h->capacity;
    Header* copy = NewBlock(*h, capacity, DataOf(h), h->count);
    return copy ? HandleOf(copy) : nullptr;
}

void amDynamicArrayFree(void* array) {
    if (!array) return;
    Header* h = HeaderOf(array);
    if (h->self != reinterpret_cast<std::uintptr_t>(array)) return;
    Release(h);
}

void amDynamicArrayRangeError() {}

int suScalarCount(u64 count, u64 elementSize, int scalarSize) {
    constexpr u64 kMaxScalars = static_cast<u64>(std::numeric_limits<int>::max());
    // One scalar to an element, as most writers store them: no division.
    if (scalarSize >= 1 && elementSize == static_cast<u64>(scalarSize))
        return count <= kMaxScalars ? static_cast<int>(count) : -1;
    if (scalarSize < 1 || elementSize < 1 || elementSize % static_cast<u64>(scalarSize) != 0) return -1;
    const u64 perElement = elementSize / static_cast<u64>(scalarSize);
    if (count > kMaxScalars / perElement) return -1;
    return static_cast<int>(count * perElement);
}

int suDynArrayScalarCount(const void* array, int scalarSize) {
    if (!array) return 0;
    const Header* h = HeaderOf(array);
    return suScalarCount(h->count, ElementSize(h), scalarSize);
}

void* su_loadArray(CArchive& ar, int scalarSize) {
    if (scalarSize < 1) AfxThrowInvalidArgException();
    return LoadArray(ar, scalarSize);
}

void* su_loadArrayAnySize(CArchive& ar) { return LoadArray(ar, 0); }

std::size_t suStoredArray::heldBytes() const {
    return static_cast<std::size_t>((sizeof(Header) + u64{count} * elementSize + 7) & ~u64{7});  // below 2^47
}

bool su_loadArrayHeader(CArchive& ar, int scalarSize, suStoredArray& stored) {
    if (scalarSize < 0) AfxThrowInvalidArgException();
    return ReadStoredHeader(ar, scalarSize, stored);
}

void* su_loadArrayElements(CArchive& ar, const suStoredArray& stored) {
    if (stored.elementSize == 0 || !AcceptedHeader(stored)) AfxThrowInvalidArgException();
    return LoadElements(ar, stored);
}

void* su_loadArrayElementsInto(CArchive& ar, const suStoredArray& stored, void* room) {
    if (stored.elementSize == 0 || !AcceptedHeader(stored) || !room ||
        reinterpret_cast<std::uintptr_t>(room) % alignof(Header) != 0)
        AfxThrowInvalidArgException();
    auto* h = static_cast<Header*>(room);
    h->count = 0;
    h->capacity = stored.count;
    h->elementSize = static_cast<std::int16_t>(stored.elementSize);
    h->step = static_cast<std::int16_t>(stored.step);
    h->mode = static_cast<std::int16_t>(stored.mode);
    h->self = 0;
    ar.ReadExact(DataOf(h), static_cast<std::size_t>(u64{stored.count} * stored.elementSize));
    h->count = stored.count;
    return HandleOf(h);
}

// ---------------------------------------------------------------------------
// suMemoryBlock

suMemoryBlock* suMemoryBlock::Create(suMemoryBlock* next, std::size_t size) {
    if (size > std::numeric_limits<std::size_t>::max() - sizeof(suMemoryBlock)) AfxThrowMemoryException();
    void* raw = std::malloc(sizeof(suMemoryBlock) + size);
    if (!raw) AfxThrowMemoryException();
    auto* block = new (raw) suMemoryBlock;
    block->m_next = next;
    return block;
}

void suMemoryBlock::FreeMemoryBlockChain() {
    // A loop, not recursion: a long chain must not exhaust the stack.
    suMemoryBlock* block = this;
    while (block) {
        suMemoryBlock* next = block->m_next;
        block->~suMemoryBlock();
        std::free(block);
        block = next;
    }
}

}  // namespace qmdl
