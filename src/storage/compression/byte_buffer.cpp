/*
 * Growth goes through growTo, which swaps in a larger block and raises the memory exception before
 * any member changes, so a failed call leaves the buffer as it was.
 */
#include "storage/compression/byte_buffer.h"

#include <cstring>
#include <new>

#include "framework/exceptions.h"

namespace qmdl {

CPByteBuffer::CPByteBuffer() { growTo(kInitialCapacity, false); }

void CPByteBuffer::growTo(ULONGLONG needed, bool keepContents) {
    if (needed <= m_capacity) return;
    if (needed > 0xFFFFFFFFull) AfxThrowMemoryException();
    ULONGLONG capacity = m_capacity ? static_cast<ULONGLONG>(m_capacity) * 2 : needed;
    if (capacity < needed) capacity = needed;
    // Doubling 0x80000000 gives 2^32, which the cast to DWORD below would turn into 0.
    if (capacity > 0xFFFFFFFFull) capacity = 0xFFFFFFFFull;
    std::unique_ptr<BYTE[]> fresh;
    try {
        fresh.reset(new BYTE[static_cast<std::size_t>(capacity)]);
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
    if (keepContents && m_size) std::memcpy(fresh.get(), m_data.get(), m_size);
    m_data = std::move(fresh);
    m_capacity = static_cast<DWORD>(capacity);
}

void CPByteBuffer::resize(DWORD newSize, bool keepContents) {
    growTo(newSize, keepContents);
    m_size = newSize;
}

void CPByteBuffer::reserve(DWORD n) { growTo(n, true); }

BYTE* CPByteBuffer::grow(DWORD count) {
    const DWORD old = m_size;
    // Widened before adding, so a sum past 32 bits reaches growTo's check instead of wrapping to a
    // small size.
    growTo(static_cast<ULONGLONG>(old) + count, true);
    m_size = old + count;
    return m_data.get() + old;
}

void CPByteBuffer::append(const BYTE* bytes, DWORD count) {
    if (count == 0) return;
    // bytes must not point into this buffer: grow may free the old block before the copy reads it.
    std::memcpy(grow(count), bytes, count);
}

}  // namespace qmdl
