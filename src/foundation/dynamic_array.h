// The C dynamic array: one heap block holding a hidden header followed by the
// elements. The handle callers pass around is the address of element 0; every
// operation that may move the block answers the new handle, after which the
// old one and every pointer into the old block are invalid. Elements are raw
// bytes, copied with memory copies, never constructed or destroyed.
//
// Failures answer null (or do nothing) and leave the array they were given
// unchanged and valid; the heap running out is such a failure. Capacities are
// kept at most 0x7FFFFFFF elements, so every count fits an int.
//
// Also here: the typed owner suDynamicArray and the raw block chain
// suMemoryBlock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/export.h"
#include "platform/types.h"

namespace qmdl {

class CArchive;

// The header in front of element 0. The self field is last, directly before
// the elements, and pointer-wide so that element 0 stays 8-byte aligned.
struct suDynArrayHeader {
    std::uint32_t count;
    std::uint32_t capacity;
    std::int16_t elementSize;  // at least 1
    std::int16_t step;         // growth increment in elements, at least 0
    std::int16_t mode;         // 1: add the step; 2: multiply
    std::uintptr_t self;       // the handle while the block is alive; 0 once freed, or
                               // for an array inside a block of its owner's
};
static_assert(sizeof(suDynArrayHeader) == 24 && sizeof(suDynArrayHeader) % 8 == 0);
static_assert(offsetof(suDynArrayHeader, self) + sizeof(std::uintptr_t) == sizeof(suDynArrayHeader));

inline constexpr std::uint32_t kMaxDynArrayCapacity = 0x7FFFFFFF;

// A new empty array; null when elementSize is not 1..32767, step not
// 0..32767, mode neither 1 nor 2, or the block cannot be had.
QMDL_EXPORT void* suDynArrayAlloc(UINT capacity, int step, int mode, int elementSize);
// As suDynArrayAlloc with capacity = count, then count elements in use, unset.
QMDL_EXPORT void* suDynArrayAllocSpecial(UINT count, int step, int mode, int elementSize);
// A new empty array of that capacity with the element size, step and mode of
// the given one; null when capacity < 0 or array is null.
QMDL_EXPORT void* suDynArrayAlloc1(int capacity, const void* array);
// Grows to at least wanted: by step x ceil((wanted - capacity) / step)
// elements, or to exactly wanted when the step is 0. Null when it cannot.
QMDL_EXPORT void* amDynArrayRealloc(void* array, UINT wanted);
QMDL_EXPORT int amDynamicArrayCount(const void* array);
QMDL_EXPORT void suDynamicGetStats(const void* array, int* step, int* mode, int* elementSize);
// Moves the elements to a block of capacity = count when
// (1 - fraction) x capacity > count; answers the array, moved or not.
QMDL_EXPORT void* amDynamicArrayFreeExtra(void* array, double fraction);
// element may point into the array itself.
QMDL_EXPORT void* amDynamicArrayAdd(void* array, const void* element);
QMDL_EXPORT void* amDynamicArrayInsertAt(void* array, int index, const void* element);
QMDL_EXPORT void* amDynamicArraySetAt(void* array, const void* elements, int index, int n);
QMDL_EXPORT void amDynamicArrayRemoveAt(void* array, int index, int n);
QMDL_EXPORT void* amDynamicArrayResize(void* array, int n);
// other may be the array itself.
QMDL_EXPORT void* amDynamicArrayAppend(void* array, const void* other);
QMDL_EXPORT void* amDynamicArrayCopy(const void* array, int exact);
// Frees only a live block: one whose self field holds the handle.
QMDL_EXPORT void amDynamicArrayFree(void* array);
// Asks the processor for the header of an array that is about to be freed.
// An owner of many arrays that frees them one after the other otherwise
// waits for each cold header in turn; null is ignored.
inline void suDynArrayPrefetch(const void* array) {
    if (array) __builtin_prefetch(static_cast<const unsigned char*>(array) - sizeof(suDynArrayHeader), 1);
}
QMDL_EXPORT void amDynamicArrayRangeError();

// The scalars of scalarSize bytes that count elements of elementSize bytes
// hold: count x elementSize / scalarSize, in 64 bits. A writer chooses the
// element size (an array of floats may be stored as single floats, as
// three-float points or as u, v pairs), so every reader of an array's
// scalars counts them here. -1 when elementSize is no whole multiple of
// scalarSize (or either is below 1), or when the number exceeds an int.
int suScalarCount(std::uint64_t count, std::uint64_t elementSize, int scalarSize);
// The same for an array: its scalars of scalarSize bytes; 0 for no array.
int suDynArrayScalarCount(const void* array, int scalarSize);

// Reads the archive form (element size, step, mode, count as DWORDs, then the
// element images). scalarSize is the size of what the caller indexes by: a
// stored element size that is no whole multiple of it, or elements holding
// more scalars than an int counts, are refused with an archive exception
// (generic); the caller counts the scalars with suDynArrayScalarCount. A
// stored element size of 0 is no array (null). Values the allocator refuses
// are the generic archive exception, data that ends early cause 3, the heap
// running out the memory exception.
void* su_loadArray(CArchive& ar, int scalarSize);
// The same for a caller that converts arrays of any stored element size
// (suDynamicGetStats tells which).
void* su_loadArrayAnySize(CArchive& ar);

// The same read in two steps, for an owner that keeps several arrays in one
// block of its own: the stored header first, then the elements, into a
// block of the array's own or into the owner's.
struct suStoredArray {
    DWORD elementSize = 0;
    DWORD step = 0;
    DWORD mode = 0;
    DWORD count = 0;
    // What the array takes in memory, header included; a multiple of 8.
    std::size_t heldBytes() const;
};
// Reads and checks the header as su_loadArray(ar, scalarSize) does
// (scalarSize 0 takes any element size); false for no array.
bool su_loadArrayHeader(CArchive& ar, int scalarSize, suStoredArray& stored);
// The elements after that header, in a block of the array's own.
void* su_loadArrayElements(CArchive& ar, const suStoredArray& stored);
// The elements after that header, into `room` (8-byte aligned, heldBytes()
// long), which stays the caller's: the array lies inside the caller's
// block and goes with it. amDynamicArrayFree leaves such an array alone, and
// growing it moves it to a block of its own. Data that ends early is cause 3.
void* su_loadArrayElementsInto(CArchive& ar, const suStoredArray& stored, void* room);

// Owns one C dynamic array of T (null when none). One pointer, so owners that
// are themselves stored raw in C dynamic arrays can hold one.
template <class T>
class suDynamicArray {
public:
    suDynamicArray() = default;
    ~suDynamicArray() { Free(); }
    suDynamicArray(const suDynamicArray&) = delete;
    suDynamicArray& operator=(const suDynamicArray&) = delete;
    suDynamicArray(suDynamicArray&& other) noexcept : m_array(std::exchange(other.m_array, nullptr)) {}
    suDynamicArray& operator=(suDynamicArray&& other) noexcept {
        if (this != &other) {
            Free();
            m_array = std::exchange(other.m_array, nullptr);
        }
        return *this;
    }

    // Frees any array, then makes an empty one; 1 when it was made, else 0.
    int Init(UINT capacity, int step, int mode) {
        Free();
        m_array = static_cast<T*>(suDynArrayAlloc(capacity, step, mode, static_cast<int>(sizeof(T))));
        return m_array ? 1 : 0;
    }
    // The index of the new element; -1 when the array cannot grow, which
    // keeps the array as it was.
    int Add(const T& value) {
        if (!m_array && !Init(8, 16, 1)) return -1;
        void* grown = amDynamicArrayAdd(m_array, &value);
        if (!grown) return -1;
        m_array = static_cast<T*>(grown);
        return Count() - 1;
    }
    // i must be below Count().
    T* ElementAt(int i) { return m_array + i; }
    const T* ElementAt(int i) const { return m_array + i; }
    int Count() const { return m_array ? amDynamicArrayCount(m_array) : 0; }
    void Free() {
        amDynamicArrayFree(m_array);
        m_array = nullptr;
    }
    // The handle, for the C functions; the array stays owned.
    T* GetArray() const { return m_array; }

private:
    static_assert(sizeof(T) <= 0x7FFF, "the header stores the element size in 16 bits");
    T* m_array = nullptr;
};

// A raw block: the link to the next block, then the block's bytes. Blocks
// form a singly linked chain whose head is the newest.
class suMemoryBlock {
public:
    // Allocates room for size bytes after the link, linked in front of next.
    // Raises the memory exception when the heap cannot supply it.
    static suMemoryBlock* Create(suMemoryBlock* next, std::size_t size);
    // Frees this block and every block behind it.
    void FreeMemoryBlockChain();

    suMemoryBlock* Next() const { return m_next; }
    // The block's bytes, aligned for any type.
    void* data() { return this + 1; }

private:
    suMemoryBlock() = default;
    alignas(std::max_align_t) suMemoryBlock* m_next = nullptr;
};
static_assert(sizeof(suMemoryBlock) == alignof(std::max_align_t));

}  // namespace qmdl
