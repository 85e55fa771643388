// A growable byte buffer for the codecs: bytes on the heap, a size and a
// capacity, both 32-bit.
#pragma once

#include <memory>

#include "platform/types.h"

namespace qmdl {

class CPByteBuffer {
public:
    static constexpr DWORD kInitialCapacity = 32768;

    CPByteBuffer();
    CPByteBuffer(const CPByteBuffer&) = delete;
    CPByteBuffer& operator=(const CPByteBuffer&) = delete;

    void clear() { m_size = 0; }
    // Sets the size; growing keeps the contents only when asked.
    void resize(DWORD newSize, bool keepContents = true);
    // Capacity at least n; the contents stay.
    void reserve(DWORD n);
    void append(const BYTE* bytes, DWORD count);
    // Appends count bytes left for the caller to fill; answers their address.
    BYTE* grow(DWORD count);

    BYTE* at(DWORD offset) { return m_data.get() + offset; }
    const BYTE* at(DWORD offset) const { return m_data.get() + offset; }
    BYTE* data() { return m_data.get(); }
    const BYTE* data() const { return m_data.get(); }
    DWORD size() const { return m_size; }
    DWORD capacity() const { return m_capacity; }

private:
    // Capacity grows geometrically, so that appending piece by piece costs
    // linear time. Sizes past 32 bits raise the memory exception.
    void growTo(ULONGLONG needed, bool keepContents);

    std::unique_ptr<BYTE[]> m_data;
    DWORD m_size = 0;
    DWORD m_capacity = 0;
};

}  // namespace qmdl
