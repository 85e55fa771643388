/*
 * Serves the decoder's requests from the read callback's own memory where it can, and joins bytes
 * in a private buffer only when a request spans answers. Bytes in the private buffer always come
 * before the borrowed ones, and a borrowed answer must stay readable until the callback is called
 * again.
 */
#include "storage/compression/buffered_source.h"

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
    // Replaces the borrowed range, so callers use up the old one first. A short last answer still
    // counts: its bytes are delivered although the input has ended.
    m_borrowed = data;
    m_borrowedLeft = count;
    return count != 0;
}

void CPBufferedSource::fill(DWORD n) {
    while (ownHeld() < n) {
        if (ownHeld() == 0) {
            if (m_borrowedLeft >= n) return;  // used in place
            m_own.clear();
            m_head = 0;
        }
        if (m_borrowedLeft) {
            if (m_own.size() == 0)
                m_own.reserve(static_cast<DWORD>(std::min<ULONGLONG>(0xFFFFFFFFull, ULONGLONG{n} + 65536)));
            // Copies only what the request lacks. With 3 bytes borrowed and 8 wanted, 3 are
            // copied, the next answer gives 5, and its remainder stays borrowed.
            const DWORD k = std::min(m_borrowedLeft, n - ownHeld());
            m_own.append(m_borrowed, k);
            m_borrowed += k;
            m_borrowedLeft -= k;
            continue;
        }
        if (!pull()) return;
    }
}

DWORD CPBufferedSource::peek(const BYTE** bytes, DWORD n) {
    fill(n);
    if (ownHeld()) {
        *bytes = m_own.at(m_head);
        return std::min(n, ownHeld());
    }
    *bytes = m_borrowed;
    return std::min(n, m_borrowedLeft);
}

// n must not exceed what the preceding peek answered.
void CPBufferedSource::take(DWORD n) {
    if (ownHeld()) {
        m_head += n;
    } else {
        m_borrowed += n;
        m_borrowedLeft -= n;
    }
}

DWORD CPBufferedSource::read(BYTE* dest, DWORD n) {
    const BYTE* bytes = nullptr;
    const DWORD got = peek(&bytes, n);
    if (got) std::memcpy(dest, bytes, got);
    take(got);
    return got;
}

void CPBufferedSource::collectRest(CPByteBuffer& out) {
    out.append(m_own.at(m_head), ownHeld());
    m_head = m_own.size();
    do {
        out.append(m_borrowed, m_borrowedLeft);
        m_borrowedLeft = 0;
    } while (pull());
}

}  // namespace qmdl
