/*
 * Inflates blocks on helper threads while the calling thread reads input and hands results on.
 * decode() fills free slots, queues their indexes in a ring and releases one semaphore unit for
 * each; a helper takes an index, inflates into that slot and sets its event. decode() then waits
 * on the oldest slot, passes its bytes to HandOn() and can reuse the slot. The lock guards the
 * ring's positions and the stop flag, while a slot's buffers pass between threads through the ring
 * and the event.
 */
#include "storage/compression/parallel_block_decoder.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "storage/compression/block_codec.h"
#include "storage/compression/buffered_source.h"

namespace qmdl {

namespace {

// Blocks in flight beyond one per helper: the one being handed on and one
// queued, so that a helper finds its next block waiting.
constexpr int kExtraSlots = 2;

// Builds the value byte by byte, so neither alignment nor the host's byte order matters: 10 27 00
// 00 gives 0x2710, which is 10000.
DWORD LoadLE32(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
           static_cast<DWORD>(p[3]) << 24;
}

void HandOn(CPDecodeWriteFn write, void* context, CPBlockSink* inPlace, const BYTE* data, DWORD count) {
    // A sink that lends no room yields null, and the block then goes out through write in pieces
    // instead.
    if (BYTE* room = inPlace ? inPlace->lend(count) : nullptr) {
        std::memcpy(room, data, count);
        inPlace->publish(count);
        return;
    }
    for (DWORD done = 0; done < count; done += kCodecPieceSize)
        write(context, data + done, std::min(kCodecPieceSize, count - done));
}

}  // namespace

CPParallelBlockDecoder::CPParallelBlockDecoder(int threads) : m_work(0, 0x7FFFFFFF) {
    const int n = std::clamp(threads, 1, kMaxThreads);
    for (int i = 0; i < n + kExtraSlots; ++i) m_slots.push_back(std::make_unique<Slot>());
    // Slots and ring are complete before the first thread starts, because a helper indexes both
    // without expecting them to grow.
    m_queue.assign(m_slots.size(), 0);
    for (int i = 0; i < n; ++i) {
        HANDLE thread = CreateThread(nullptr, 0, HelperMain, this, 0, nullptr);
        if (!thread) break;
        m_threads.push_back(thread);
    }
}

CPParallelBlockDecoder::~CPParallelBlockDecoder() {
    {
        suSingleLock_c lock(&m_lock, TRUE);
        m_stopping = true;
    }
    // One unit per helper is enough: each leaves at the first unit it gets after the flag is set,
    // so blocks still queued are not inflated.
    if (!m_threads.empty()) m_work.Unlock(static_cast<LONG>(m_threads.size()));
    for (HANDLE thread : m_threads) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
}

DWORD CPParallelBlockDecoder::HelperMain(void* parameter) {
    static_cast<CPParallelBlockDecoder*>(parameter)->helperLoop();
    return 0;
}

void CPParallelBlockDecoder::helperLoop() {
    // One codec per helper, since its decompressor is kept between blocks and cannot serve two
    // threads at once.
    CPRawCodecLibDeflate codec;
    for (;;) {
        m_work.Lock(INFINITE);
        Slot* slot = nullptr;
        {
            suSingleLock_c lock(&m_lock, TRUE);
            if (m_stopping) return;
            // One unit of work per queued slot: the ring is not empty here.
            if (m_queueTake == m_queuePut) continue;
            slot = m_slots[static_cast<std::size_t>(m_queue[m_queueTake++ % m_queue.size()])].get();
        }
        try {
            slot->decoded.resize(slot->length, false);
            DWORD length = slot->length;
            slot->inflated = codec.uncompress(slot->decoded.data(), &length, slot->coded.data(), slot->coded.size());
        } catch (...) {
            // An exception must not leave the thread; it is kept for decode(), and the event below
            // is still set so that decode() does not wait forever.
            slot->failure = std::current_exception();
        }
        slot->done.SetEvent();
    }
}

void CPParallelBlockDecoder::queue(int slot) {
    {
        suSingleLock_c lock(&m_lock, TRUE);
        m_queue[m_queuePut++ % m_queue.size()] = slot;
    }
    m_work.Unlock(1);
}

// Needs at least one running helper, because nothing else sets the events waited for here.
int CPParallelBlockDecoder::decode(CPBufferedSource& source, CPDecodeWriteFn write, void* writeContext,
                                   CPBlockSink* inPlace) {
    const ULONGLONG window = m_slots.size();
    ULONGLONG queued = 0;
    ULONGLONG handedOn = 0;
    // Once the input ends: how the stream ends, after the blocks queued.
    bool ended = false;
    int endResult = kStreamBlocksDamaged;
    std::exception_ptr inputFailure;
    for (;;) {
        try {
            while (!ended && queued - handedOn < window) {
                BYTE header[8];
                // Assumed to be the end until a block is fully stored, so every break below stops
                // the reading for good.
                ended = true;
                if (source.read(header, sizeof header) != sizeof header) break;
                const DWORD u = LoadLE32(header);
                const DWORD c = LoadLE32(header + 4);
                if (u == 0 && c == 0) {
                    endResult = kStreamDecoded;
                    break;
                }
                // Checked before anything is allocated or read, as the
                // one-thread decoder does.
                if (u == 0 || c == 0 || u > kBlockSize || c > kMaxCodedBlockSize) break;
                const BYTE* data = nullptr;
                if (source.peek(&data, c) != c) break;
                const auto index = static_cast<int>(queued % window);
                Slot& slot = *m_slots[static_cast<std::size_t>(index)];
                slot.coded.resize(c, false);
                // The helper gets its own copy, as this thread goes on reading the source
                // meanwhile.
                std::memcpy(slot.coded.data(), data, c);
                source.take(c);
                slot.length = u;
                slot.inflated = false;
                slot.failure = nullptr;
                ended = false;
                // The slot must be filled before this call; from here until its event is set it
                // belongs to a helper.
                queue(index);
                ++queued;
            }
        } catch (...) {
            // Raised once the blocks read before it are handed on.
            inputFailure = std::current_exception();
            ended = true;
        }
        // Nothing is in flight only once reading has ended, since otherwise the loop above would
        // have queued a block.
        if (handedOn == queued) {
            if (inputFailure) std::rethrow_exception(inputFailure);
            return endResult;
        }
        Slot& slot = *m_slots[static_cast<std::size_t>(handedOn % window)];
        // Helpers may finish in any order; waiting on the oldest slot keeps the stream's order.
        // With 6 slots, block 6 reuses slot 0 only after block 0 is handed on.
        slot.done.Lock(INFINITE);
        if (slot.failure) std::rethrow_exception(slot.failure);
        // A damaged block ends the stream; those behind it are dropped.
        if (!slot.inflated) return kStreamBlocksDamaged;
        HandOn(write, writeContext, inPlace, slot.decoded.data(), slot.length);
        ++handedOn;
    }
}

}  // namespace qmdl
