#include "storage/compression/stream_hand_over.h"

#include <algorithm>
#include <cstring>

namespace qmdl {

StreamHandOver::StreamHandOver(DWORD capacity)
    : m_capacity(capacity), m_ring(new BYTE[capacity]), m_bufferFree(TRUE) {}

bool StreamHandOver::waitForRoom(DWORD n) {
    const ULONGLONG w = m_written.load(std::memory_order_relaxed);
    for (;;) {
        if (producerStopped()) {
            m_dropped.store(true);
            return false;
        }
        const ULONGLONG r = m_read.load(std::memory_order_acquire);
        if (m_capacity - (w - r) >= n) return true;
        // Say that we sleep, then look once more: either the consumer sees
        // the flag or we see its progress. A consumer asleep waits for more
        // than the ring holds beside the room we need: it must first take
        // what is held.
        m_producerWaiting.store(true);
        wakeConsumer();
        if (m_read.load() == r && !producerStopped()) m_bufferFree.Lock();
        m_producerWaiting.store(false);
    }
}

void StreamHandOver::wakeConsumer() {
    if (m_consumerWants.load() && m_consumerWants.exchange(0)) m_dataReady.SetEvent();
}

void StreamHandOver::published(ULONGLONG w) {
    m_written.store(w);
    const DWORD wants = m_consumerWants.load();
    if (wants) {
        const ULONGLONG held = w - m_read.load();
        if (held >= wants || held == m_capacity) wakeConsumer();
    }
}

bool StreamHandOver::put(const BYTE* data, DWORD count) {
    while (count) {
        if (!waitForRoom(1)) return false;
        const ULONGLONG w = m_written.load(std::memory_order_relaxed);
        const auto room = static_cast<DWORD>(m_capacity - (w - m_read.load(std::memory_order_acquire)));
        const DWORD n = std::min(room, count);
        const auto at = static_cast<DWORD>(w % m_capacity);
        const DWORD first = std::min(n, m_capacity - at);
        std::memcpy(m_ring.get() + at, data, first);
        std::memcpy(m_ring.get(), data + first, n - first);
        published(w + n);
        data += n;
        count -= n;
    }
    return true;
}

BYTE* StreamHandOver::lend(DWORD n) {
    const auto at = static_cast<DWORD>(m_written.load(std::memory_order_relaxed) % m_capacity);
    if (n == 0 || n > m_capacity - at) return nullptr;
    return waitForRoom(n) ? m_ring.get() + at : nullptr;
}

void StreamHandOver::publish(DWORD n) { published(m_written.load(std::memory_order_relaxed) + n); }

void StreamHandOver::endInput() {
    m_inputEnded.store(true);
    m_dataReady.SetEvent();
}

DWORD StreamHandOver::take(BYTE* out, DWORD count, bool whole) {
    DWORD done = 0;
    ULONGLONG r = m_read.load(std::memory_order_relaxed);
    while (done < count) {
        const ULONGLONG w = m_written.load(std::memory_order_acquire);
        if (w != r) {
            const auto n = static_cast<DWORD>(std::min<ULONGLONG>(w - r, count - done));
            const auto at = static_cast<DWORD>(r % m_capacity);
            const DWORD first = std::min(n, m_capacity - at);
            std::memcpy(out + done, m_ring.get() + at, first);
            std::memcpy(out + done + first, m_ring.get(), n - first);
            r += n;
            m_read.store(r);
            done += n;
            if (m_producerWaiting.load() && m_producerWaiting.exchange(false)) m_bufferFree.SetEvent();
            if (!whole) break;
            continue;
        }
        if (m_inputEnded.load()) {
            // Bytes put before the end was announced are there by now.
            if (m_written.load() != r) continue;
            break;
        }
        // Sleep until a quarter of the ring is there, at least: a consumer
        // faster than its producer then wakes a few times a ring, not once
        // for every small read.
        m_consumerWants.store(std::min(std::max(count - done, m_capacity / 4), m_capacity));
        if (m_written.load() == r && !m_inputEnded.load()) m_dataReady.Lock();
        m_consumerWants.store(0);
    }
    return done;
}

void StreamHandOver::stopTaking() {
    m_consumerStopped.store(true);
    m_bufferFree.SetEvent();
}

void StreamHandOver::abandon() {
    m_abandoned.store(true);
    m_bufferFree.SetEvent();
}

void StreamHandOver::finish() {
    m_finished.store(true, std::memory_order_release);
    m_finishedEvent.SetEvent();
}

void StreamHandOver::waitFinished() {
    while (!finished()) m_finishedEvent.Lock();
}

}  // namespace qmdl
