// Decodes the blocks of one "__ZLB" stream on several threads at once. The
// blocks are independent: the calling thread reads each block's coded bytes
// from the input, helper threads inflate them, and the calling thread hands
// the decoded blocks on strictly in stream order. What the reader sees is
// what the one-thread decoder gives: the same bytes in the same order, a
// damaged block or header ends the stream after the blocks before it, and
// an input failure surfaces after the blocks read before it. At most two
// blocks more than the helpers are held (their coded and decoded bytes).
//
// The helpers live as long as the decoder: they are started by it and
// joined by its destructor, which waits at most for the block each is
// inflating.
#pragma once

#include <exception>
#include <memory>
#include <vector>

#include "foundation/sync_wrappers.h"
#include "platform/kernel.h"
#include "platform/types.h"
#include "storage/compression/byte_buffer.h"
#include "storage/compression/codec_callbacks.h"

namespace qmdl {

class CPBlockSink;
class CPBufferedSource;

class CPParallelBlockDecoder {
public:
    // The most decoding threads one stream gets.
    static constexpr int kMaxThreads = 16;

    // Starts up to `threads` helpers (fewer when the system gives fewer).
    explicit CPParallelBlockDecoder(int threads);
    CPParallelBlockDecoder(const CPParallelBlockDecoder&) = delete;
    CPParallelBlockDecoder& operator=(const CPParallelBlockDecoder&) = delete;
    // Stops the helpers and joins them.
    ~CPParallelBlockDecoder();

    // The helpers running; 0 when none could be started.
    int threads() const { return static_cast<int>(m_threads.size()); }

    // Decodes the blocks that follow in source up to the terminator, as the
    // block decoder does: answers kStreamDecoded or kStreamBlocksDamaged,
    // and raises what reading the input or a helper raised, each once the
    // blocks before it are handed on.
    int decode(CPBufferedSource& source, CPDecodeWriteFn write, void* writeContext, CPBlockSink* inPlace);

private:
    struct Slot {
        CPByteBuffer coded;
        CPByteBuffer decoded;
        DWORD length = 0;  // the block's decoded length
        bool inflated = false;
        std::exception_ptr failure;
        suEvent_c done;  // auto-reset: the helper is through with the slot
    };

    static DWORD HelperMain(void* parameter);
    void helperLoop();
    void queue(int slot);

    std::vector<std::unique_ptr<Slot>> m_slots;
    std::vector<HANDLE> m_threads;
    // Slots waiting for a helper, in stream order, in a ring of one entry
    // per slot (no more are ever in flight); under m_lock.
    std::vector<int> m_queue;
    ULONGLONG m_queuePut = 0;
    ULONGLONG m_queueTake = 0;
    bool m_stopping = false;
    suCriticalSection_c m_lock;
    CSemaphore m_work;
};

}  // namespace qmdl
