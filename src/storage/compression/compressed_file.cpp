#include "storage/compression/compressed_file.h"

#include <cstring>
#include <new>
#include <utility>

#include "framework/exceptions.h"
#include "storage/compression/block_codec.h"
#include "storage/compression/compressed_stream_exception.h"
#include "storage/compression/decompression_pool.h"
#include "storage/compression/implode_decoder.h"
#include "storage/compression/stream_hand_over.h"
#include "storage/stream_decode_limit.h"

namespace qmdl {

namespace {

// The codec code after a file exception while the job reads the node.
constexpr int kCodeReadFailed = 4;
constexpr DWORD kDclPieceSize = 2048;

// Raised by a job's output once the stream passes the decode limit; it
// ends the decoding.
struct DecodeLimitReached {};

std::shared_ptr<StreamHandOver> MakeHandOver(DWORD capacity) {
    try {
        return std::make_shared<StreamHandOver>(capacity);
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
}

// One reading compressed file's decoding: reads the node's raw bytes in
// pieces through the file's readFromFile and puts the decoded bytes into
// the hand-over. It touches the file only until it finishes.
class DecodingJob final : public DecompressJob, private CPBlockSink {
public:
    DecodingJob(suCompressedStream_c* stream, std::shared_ptr<StreamHandOver> handOver)
        : m_stream(stream),
          m_handOver(std::move(handOver)),
          m_dcl(stream->compression() == suCompressionZip),
          m_pieceSize(m_dcl ? kDclPieceSize : suCompressedStream_c::kDecodedSize),
          m_piece(new BYTE[m_pieceSize]),
          m_limit(suGetStreamDecodeLimit()) {}

    void run() noexcept override {
        StreamHandOver& h = *m_handOver;
        try {
            if (m_dcl) {
                h.codecCode = blast(In, this, OutDcl, this);
            } else {
                SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_HIGHEST);
                CPStreamCodec codec;
                codec.setDecodingThreads(DecompressThreadPoolMgr::getDecodingThreads());
                codec.setCheckLimit(m_limit);
                const int rc = codec.decode(In, this, OutBlocks, this, static_cast<LONG>(m_pieceSize), this);
                if (std::exception_ptr caught = codec.caughtException()) std::rethrow_exception(caught);
                h.codecCode = rc;
                if (rc == kStreamTooLarge) m_tooLarge = true;
            }
        } catch (const DecodeLimitReached&) {
            m_tooLarge = true;
        } catch (const CFileException&) {
            h.codecCode = kCodeReadFailed;
        } catch (const std::bad_alloc&) {
            h.pending = std::make_exception_ptr(CMemoryException());
        } catch (...) {
            h.pending = std::current_exception();
        }
        // Beyond the limit the stream fails as a damaged one does, but the
        // reader learns it once it has taken the bytes before: it must not
        // take the stream's end for the end of its data. A reader that has
        // stopped wants no more and hears nothing of it.
        if (m_tooLarge && !h.consumerStopped()) {
            h.codecCode = kStreamTooLarge;
            h.pending = std::make_exception_ptr(
                suCompressedStreamException(kStreamTooLarge, CFileException::genericException));
        }
        // Cut short by the pool's shutdown while the caller still reads:
        // what it would see as the end of the data, or as damage, is not.
        if (h.abandoned() && !h.consumerStopped() && (h.codecCode != kStreamDecoded || h.dropped())) {
            h.codecCode = 0;
            h.pending = std::make_exception_ptr(
                suCompressedStreamException(kStreamInterrupted, CFileException::genericException));
        }
        m_stream = nullptr;
        // Finished before the end of the input shows: a caller that has read
        // to the end then closes a finished job and learns its result.
        h.finish();
        h.endInput();
    }

    void abandon() noexcept override { m_handOver->abandon(); }

private:
    // Blocks decode straight into the hand-over ring; one that would pass
    // the limit is not decoded.
    BYTE* lend(DWORD n) override {
        if (m_decoded + n > m_limit) throw DecodeLimitReached();
        return m_handOver->lend(n);
    }
    void publish(DWORD n) override {
        m_decoded += n;
        m_handOver->publish(n);
    }

    static unsigned In(void* context, const unsigned char** data) {
        auto* job = static_cast<DecodingJob*>(context);
        *data = job->m_piece.get();
        if (job->m_inputEnded || job->m_handOver->producerStopped()) return 0;
        UINT got = job->m_stream->readFromFile(job->m_piece.get(), job->m_pieceSize);
        if (got > job->m_pieceSize) got = job->m_pieceSize;
        if (got != job->m_pieceSize) job->m_inputEnded = true;
        return got;
    }
    // A stopped reader (or an abandoned job) stops the DCL decoder; the
    // block decoder's writes are merely dropped, and its next read answers
    // nothing.
    static int OutDcl(void* context, const unsigned char* data, unsigned length) {
        auto* job = static_cast<DecodingJob*>(context);
        if (!job->count(length)) {
            job->m_tooLarge = true;
            return 1;
        }
        return job->m_handOver->put(data, length) ? 0 : 1;
    }
    static int OutBlocks(void* context, const unsigned char* data, unsigned length) {
        auto* job = static_cast<DecodingJob*>(context);
        if (!job->count(length)) throw DecodeLimitReached();
        job->m_handOver->put(data, length);
        return 0;
    }
    // Counts bytes about to be passed on; false when they would pass the
    // limit.
    bool count(DWORD n) {
        if (m_decoded + n > m_limit) return false;
        m_decoded += n;
        return true;
    }

    suCompressedStream_c* m_stream;
    std::shared_ptr<StreamHandOver> m_handOver;
    const bool m_dcl;
    const DWORD m_pieceSize;
    std::unique_ptr<BYTE[]> m_piece;
    bool m_inputEnded = false;
    // What one stream may decode to, and what it has so far.
    const ULONGLONG m_limit;
    ULONGLONG m_decoded = 0;
    bool m_tooLarge = false;
};

[[noreturn]] void ThrowNoHandle(const CString& fileName) {
    AfxThrowFileException(CFileException::OsErrorToException(ERROR_INVALID_HANDLE), ERROR_INVALID_HANDLE,
                          fileName);
}

}  // namespace

// ---------------------------------------------------------------------------

suCompressedStream_c::suCompressedStream_c(int isStoring, suStorageCompression_e compression)
    : m_storing(isStoring ? 1 : 0),
      m_compression(compression),
      m_handOver(MakeHandOver(isStoring || compression == suCompressionZip ? kTransferSize : kDecodedRingSize)) {}

suCompressedStream_c::~suCompressedStream_c() {
    if (m_encoderThread) CloseHandle(m_encoderThread);
}

ULONGLONG suCompressedStream_c::GetLength() const { ThrowNoHandle(m_strFileName); }
ULONGLONG suCompressedStream_c::Seek(LONGLONG, UINT) { ThrowNoHandle(m_strFileName); }
void suCompressedStream_c::SetLength(ULONGLONG) { ThrowNoHandle(m_strFileName); }

void suCompressedStream_c::throwPending() {
    if (std::exception_ptr e = std::exchange(m_handOver->pending, nullptr)) std::rethrow_exception(e);
}

UINT suCompressedStream_c::Read(void* buffer, UINT count) {
    if (m_storing) AfxThrowNotSupportedException();
    return readDecodedData(buffer, count);
}

UINT suCompressedStream_c::readDecodedData(void* buffer, UINT count) {
    if (count == 0 || m_closed) return 0;
    const DWORD got = m_handOver->take(static_cast<BYTE*>(buffer), count);
    if (got < count) throwPending();
    return got;
}

void suCompressedStream_c::Write(const void* buffer, UINT count) {
    if (!m_storing) AfxThrowNotSupportedException();
    if (m_closed) AfxThrowFileException(CFileException::genericException, -1, m_strFileName);
    if (m_handOver->put(static_cast<const BYTE*>(buffer), count)) return;
    // The encoder has stopped: with its exception, or (that thrown once
    // already) with nowhere for the bytes to go.
    throwPending();
    AfxThrowFileException(CFileException::genericException, -1, m_strFileName);
}

// ---------------------------------------------------------------------------

suCompressedFile_c::suCompressedFile_c(CFile* file, int isStoring, suStorageCompression_e compression)
    : suCompressedFile_c(file, isStoring, compression, Start::now) {}

suCompressedFile_c::suCompressedFile_c(CFile* file, int isStoring, suStorageCompression_e compression,
                                       Start start)
    : suCompressedStream_c(isStoring, compression), m_pFile(file) {
    if (start == Start::now) startWork();
}

suCompressedFile_c::~suCompressedFile_c() { closeQuietly(); }

void suCompressedFile_c::startWork() {
    if (m_storing) {
        m_encoderThread = CreateThread(nullptr, 0, EncoderThread, this, 0, nullptr);
        if (!m_encoderThread) AfxThrowMemoryException();
        m_workStarted = true;
        return;
    }
    std::unique_ptr<DecodingJob> job;
    try {
        job = std::make_unique<DecodingJob>(this, m_handOver);
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
    if (!DecompressThreadPoolMgr::submitJob(std::move(job))) AfxThrowMemoryException();
    m_workStarted = true;
}

DWORD suCompressedFile_c::EncoderThread(void* parameter) {
    static_cast<suCompressedFile_c*>(parameter)->runEncoder();
    return 0;
}

void suCompressedFile_c::runEncoder() {
    StreamHandOver& h = *m_handOver;
    try {
        CPStreamCodec codec;
        codec.encode(
            [](unsigned char* dest, unsigned* count, void* context) -> unsigned {
                auto* self = static_cast<suCompressedFile_c*>(context);
                return self->m_handOver->take(dest, *count, false);
            },
            [](const unsigned char* data, unsigned* length, void* context) -> int {
                static_cast<suCompressedFile_c*>(context)->writeToFile(data, *length);
                return 0;
            },
            this);
    } catch (const std::bad_alloc&) {
        h.pending = std::make_exception_ptr(CMemoryException());
    } catch (...) {
        h.pending = std::current_exception();
    }
    h.stopTaking();
    h.finish();
}

bool suCompressedFile_c::workerActive() const { return m_workStarted && !m_handOver->finished(); }

void suCompressedFile_c::endWork() noexcept {
    if (!m_workStarted) return;
    StreamHandOver& h = *m_handOver;
    if (m_storing) {
        // The encoder takes what is left, then its next read answers 0.
        h.endInput();
        h.waitFinished();
        WaitForSingleObject(m_encoderThread, INFINITE);
    } else if (!h.finished()) {
        // Stopped early: the job's reads answer 0 and its writes are
        // dropped; what it failed at after that is no failure of the data
        // that was read.
        h.stopTaking();
        h.waitFinished();
        h.codecCode = 0;
    }
    m_workStarted = false;
}

void suCompressedFile_c::closeQuietly() noexcept {
    endWork();
    m_closed = true;
    if (CFile* file = std::exchange(m_pFile, nullptr)) {
        try {
            file->Close();
        } catch (...) {
        }
    }
}

void suCompressedFile_c::Close() {
    if (m_closed) return;
    endWork();
    m_closed = true;
    // The underlying file is closed only after the worker has ended.
    if (CFile* file = std::exchange(m_pFile, nullptr)) file->Close();
    if (const int code = std::exchange(m_handOver->codecCode, 0))
        throw suCompressedStreamException(code, CFileException::genericException);
    throwPending();
}

void suCompressedFile_c::Abort() noexcept {
    endWork();
    m_closed = true;
    m_handOver->pending = nullptr;
    m_handOver->codecCode = 0;
    if (CFile* file = std::exchange(m_pFile, nullptr)) file->Abort();
}

void suCompressedFile_c::Flush() {
    // While a worker uses the underlying file, flushing it from this thread
    // would race with it; the encoder's bytes reach the file by Close.
    if (m_pFile && !workerActive()) m_pFile->Flush();
}

void suCompressedFile_c::writeToFile(const void* data, UINT count) {
    if (!m_pFile) AfxThrowFileException(CFileException::genericException, -1, m_strFileName);
    m_pFile->Write(data, count);
}

UINT suCompressedFile_c::readFromFile(void* buffer, UINT count) { return m_pFile ? m_pFile->Read(buffer, count) : 0; }

// ---------------------------------------------------------------------------

suCompressedFile2_c::suCompressedFile2_c(CFile* file, int isStoring, suStorageCompression_e compression)
    : suCompressedFile_c(file, isStoring, compression, Start::byDerived) {
    if (!m_storing) startWork();
}

suCompressedFile2_c::~suCompressedFile2_c() {
    // Ends the job before this object's part goes, since the job calls its
    // virtual operations; a storing file writes what it was given.
    try {
        Close();
    } catch (...) {
    }
    closeQuietly();
}

void suCompressedFile2_c::Write(const void* buffer, UINT count) {
    if (!m_storing) AfxThrowNotSupportedException();
    if (m_finishing || m_closed) AfxThrowFileException(CFileException::genericException, -1, m_strFileName);
    m_plain.append(static_cast<const BYTE*>(buffer), count);
}

void suCompressedFile2_c::finishCompression() {
    if (m_finishing) return;
    m_finishing = 1;
    if (!m_storing) return;
    try {
        CPStreamCodec codec;
        codec.encode(
            [](unsigned char* dest, unsigned* count, void* context) -> unsigned {
                auto* self = static_cast<suCompressedFile2_c*>(context);
                const DWORD n = std::min<DWORD>(*count, self->m_plain.size() - self->m_plainTaken);
                std::memcpy(dest, self->m_plain.at(self->m_plainTaken), n);
                self->m_plainTaken += n;
                return n;
            },
            [](const unsigned char* data, unsigned* length, void* context) -> int {
                static_cast<suCompressedFile2_c*>(context)->writeToFile(data, *length);
                return 0;
            },
            this);
    } catch (...) {
        m_handOver->finish();
        throw;
    }
    m_handOver->finish();
}

void suCompressedFile2_c::Close() {
    if (m_storing && !m_finishing && !m_closed) {
        try {
            finishCompression();
        } catch (...) {
            closeQuietly();
            throw;
        }
    }
    suCompressedFile_c::Close();
}

}  // namespace qmdl
