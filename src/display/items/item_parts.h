// The parts of display-item records: the heap blocks that loose records own
// (texts, point arrays, value arrays) and their placement behind the fixed
// fields of a flat record.
//
// Loose records and their parts are allocated with new and new[] and freed
// by kind (see item_kind_ops.h); a flat record's placed parts vanish with
// the list's memory block.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qmdl {

inline constexpr std::size_t uoAlignUp(std::size_t n, std::size_t alignment) {
    return (n + alignment - 1) & ~(alignment - 1);
}

// Flat items are placed one behind the other, so every record size is kept
// a multiple of the strictest alignment among the records' fields: that of
// any type (a transform's point form is 16-byte aligned).
inline constexpr std::size_t kFlatAlignment = alignof(std::max_align_t);

// A count held in a record, as a number of elements: 0 for a negative one.
inline std::size_t uoPartCount(int n) { return n > 0 ? static_cast<std::size_t>(n) : 0; }

// n value-initialised elements; null for n = 0.
template <class T>
T* uoAllocParts(std::size_t n) {
    return n ? new T[n]() : nullptr;
}

// A heap copy of n elements (zeros where source is null); null for n = 0.
template <class T>
T* uoCopyParts(const T* source, std::size_t n) {
    T* copy = uoAllocParts<T>(n);
    if (copy && source) std::memcpy(static_cast<void*>(copy), source, n * sizeof(T));
    return copy;
}

template <class T>
void uoFreeParts(T*& parts) {
    delete[] parts;
    parts = nullptr;
}

// The bytes that the variable parts of a flat record take, in the order in
// which uoFlatTail places them.
class uoFlatSize {
public:
    template <class T>
    uoFlatSize& add(std::size_t n) {
        m_bytes = uoAlignUp(m_bytes, alignof(T)) + n * sizeof(T);
        return *this;
    }
    std::size_t bytes() const { return uoAlignUp(m_bytes, kFlatAlignment); }

private:
    std::size_t m_bytes = 0;
};

// The variable part of a record whose only part is a text of charCount
// characters.
inline std::size_t uoTextPartsSize(int charCount) {
    return uoFlatSize().add<char16_t>(uoPartCount(charCount)).bytes();
}

// Places variable parts behind a flat record's fixed fields, into space
// that the list zero-filled and sized with uoFlatSize.
class uoFlatTail {
public:
    uoFlatTail(std::byte* begin, std::byte* end) : m_next(begin), m_end(end) {}

    // Copies n elements (leaves zeros where source is null); answers where
    // they went, or null for n = 0.
    template <class T>
    T* place(const T* source, std::size_t n) {
        if (n == 0) return nullptr;
        std::byte* at = m_next + (uoAlignUp(reinterpret_cast<std::uintptr_t>(m_next), alignof(T)) -
                                  reinterpret_cast<std::uintptr_t>(m_next));
        assert(static_cast<std::size_t>(m_end - at) >= n * sizeof(T) && "flat size and placement disagree");
        if (source) std::memcpy(at, source, n * sizeof(T));
        m_next = at + n * sizeof(T);
        return reinterpret_cast<T*>(at);
    }

private:
    std::byte* m_next;
    [[maybe_unused]] std::byte* m_end;
};

}  // namespace qmdl
