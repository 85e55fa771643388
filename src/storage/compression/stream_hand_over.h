// The state that a compressed stream shares with its worker (the decoding
// job or the encoder): a ring of bytes between one producer and one consumer
// and the three auto-reset events through which they wake each other.
//
// Either side copies while the other works: the counters say which bytes
// are whose, so the producer fills free room while the consumer empties
// what was handed over.
//
// Sleeping. The consumer sleeps only on an empty ring, waiting for a
// number of bytes (a quarter of the ring at least, so that a fast reader
// wakes a few times a ring, not once per small read); the producer sleeps
// only when the room it needs is not free (a whole block, for a block lent
// in place), that is on a ring that holds bytes. Each side announces its
// sleep (m_consumerWants, m_producerWaiting) before its last look at the
// other side's counter, and each side looks at the other's announcement
// after moving its own counter. The invariant that follows: whenever one
// side sleeps, the other is awake or has already been woken. The consumer
// wakes a sleeping producer whenever it takes bytes; the producer wakes a
// sleeping consumer once the bytes it waits for are there, when the ring is
// full, at the end of the input, and whenever the producer is about to
// sleep itself, so the consumer never waits for bytes that cannot come
// before it takes the ones held.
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

    // The producer must end soon although the consumer still reads (the
    // pool is shutting down): its waits end and it is given no more room.
    void abandon();
    bool abandoned() const { return m_abandoned.load(); }
    // The producer should take no more input.
    bool producerStopped() const { return m_consumerStopped.load() || m_abandoned.load(); }
    // Bytes were offered after the producer was stopped, and dropped.
    bool dropped() const { return m_dropped.load(); }

    // The worker's end, after its result and exception are set.
    void finish();
    bool finished() const { return m_finished.load(std::memory_order_acquire); }
    void waitFinished();

    // Set by the worker before finish(); the caller's once finished() holds
    // (or once take() has seen the end of the input).
    std::exception_ptr pending;
    int codecCode = 0;

private:
    // Waits until n bytes are free; false once the producer is stopped.
    bool waitForRoom(DWORD n);
    void published(ULONGLONG written);
    // Wakes the consumer when it sleeps.
    void wakeConsumer();

    const DWORD m_capacity;
    std::unique_ptr<BYTE[]> m_ring;
    std::atomic<ULONGLONG> m_written{0};  // only the producer writes it
    std::atomic<ULONGLONG> m_read{0};     // only the consumer writes it
    std::atomic<DWORD> m_consumerWants{0};  // bytes the sleeping consumer waits for
    std::atomic<bool> m_producerWaiting{false};
    std::atomic<bool> m_inputEnded{false};
    std::atomic<bool> m_consumerStopped{false};
    std::atomic<bool> m_abandoned{false};
    std::atomic<bool> m_dropped{false};
    std::atomic<bool> m_finished{false};
    suEvent_c m_dataReady;
    suEvent_c m_bufferFree;
    suEvent_c m_finishedEvent;
};

}  // namespace qmdl
