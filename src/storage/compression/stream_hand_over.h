// The state that a compressed stream shares with its worker (the decoding
// job or the encoder): a ring of bytes between one producer and one consumer
// and the three auto-reset events through which they wake each other.
//
// Either side copies while the other works: the counters say which bytes
// are whose, so the producer fills free room while the consumer empties
// what was handed over. A side sleeps only on an empty or a full ring, and
// says so first; the other side then sets data-ready or buffer-free.
//
// The worker keeps the state alive with its own reference, so that it may
// signal its end after the caller has seen it and gone.
#pragma once

#include <atomic>
#include <exception>
#include <memory>

#include "foundation/sync_wrappers.h"
#include "platform/types.h"

namespace qmdl {

class StreamHandOver {
public:
    explicit StreamHandOver(DWORD capacity);
    StreamHandOver(const StreamHandOver&) = delete;
    StreamHandOver& operator=(const StreamHandOver&) = delete;

    // Producer. Copies the bytes in, waiting for room; answers false once
    // the consumer has stopped (the rest is dropped).
    bool put(const BYTE* data, DWORD count);
    // Producer: room for n bytes in one piece at the write position, waited
    // for; null when the ring cannot hold them in one piece there, or the
    // consumer has stopped. publish() hands them over once they are filled.
    BYTE* lend(DWORD n);
    void publish(DWORD n);
    // Producer: no more bytes will come.
    void endInput();

    // Consumer. Copies up to count bytes, waiting for them; fewer only when
    // the input has ended. With `whole` false it answers as soon as it has
    // copied any.
    DWORD take(BYTE* out, DWORD count, bool whole = true);
    // Consumer: no more bytes are wanted.
    void stopTaking();
    bool consumerStopped() const { return m_consumerStopped.load(); }

    // The worker's end, after its result and exception are set.
    void finish();
    bool finished() const { return m_finished.load(std::memory_order_acquire); }
    void waitFinished();

    // Set by the worker before finish(); the caller's once finished() holds
    // (or once take() has seen the end of the input).
    std::exception_ptr pending;
    int codecCode = 0;

private:
    // Waits until n bytes are free; false once the consumer has stopped.
    bool waitForRoom(DWORD n);
    void published(ULONGLONG written);

    const DWORD m_capacity;
    std::unique_ptr<BYTE[]> m_ring;
    std::atomic<ULONGLONG> m_written{0};  // only the producer writes it
    std::atomic<ULONGLONG> m_read{0};     // only the consumer writes it
    std::atomic<DWORD> m_consumerWants{0};  // bytes the sleeping consumer waits for
    std::atomic<bool> m_producerWaiting{false};
    std::atomic<bool> m_inputEnded{false};
    std::atomic<bool> m_consumerStopped{false};
    std::atomic<bool> m_finished{false};
    suEvent_c m_dataReady;
    suEvent_c m_bufferFree;
    suEvent_c m_finishedEvent;
};

}  // namespace qmdl
