#include "storage/buffered_source.h"

#include <algorithm>
#include <cstring>

namespace qmdl {

CPBufferedSource::CPBufferedSource(CPDecodeReadFn read, void* context, LONG fullAnswer)
    : m_read(read), m_context(context), m_fullAnswer(fullAnswer) {}

bool CPBufferedSource::pull() {
    if (m_endOfInput) return false;
    const unsigned char* data = nullptr;
    const unsigned count = m_read(m_context, &data);
    // An empty answer always ends the input, whatever fullAnswer is.
    if (count == 0 || (m_fullAnswer > 0 && count != static_cast<unsigned>(m_fullAnswer))) m_endOfInput = true;
    if (count == 0) return false;
    if (m_head == m_buffer.size()) {
        m_buffer.clear();
        m_head = 0;
    }
    m_buffer.append(data, count);
    return true;
}

void CPBufferedSource::fill(DWORD n) {
    if (heldCount() >= n || m_endOfInput) return;
    // Move the taken bytes out before growing, and keep room beyond the
    // request so that the next requests seldom reallocate.
    const DWORD have = heldCount();
    if (m_head) {
        std::memmove(m_buffer.data(), m_buffer.at(m_head), have);
        m_buffer.resize(have);
        m_head = 0;
    }
    m_buffer.reserve(static_cast<DWORD>(
        std::min<ULONGLONG>(0xFFFFFFFFull, static_cast<ULONGLONG>(have) + n + 65536)));
    while (heldCount() < n && pull()) {
    }
}

DWORD CPBufferedSource::peek(const BYTE** bytes, DWORD n) {
    fill(n);
    *bytes = held();
    return std::min(n, heldCount());
}

DWORD CPBufferedSource::read(BYTE* dest, DWORD n) {
    const BYTE* bytes = nullptr;
    const DWORD got = peek(&bytes, n);
    if (got) std::memcpy(dest, bytes, got);
    take(got);
    return got;
}

}  // namespace qmdl
