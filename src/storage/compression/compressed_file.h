// The file objects between the framework's archive and a compressed node's
// own stream. Reading, a decoding job on the decompression pool reads the
// node's raw bytes and decodes them ahead of the caller; writing, an encoder
// thread compresses what the caller writes into the block format. The two
// sides meet in a StreamHandOver. Worker failures are kept and surface in
// the caller's thread: the codec's own as suCompressedStreamException from
// Close, others as themselves from Read, Write or Close.
#pragma once

#include <memory>

#include "framework/file.h"
#include "platform/export.h"
#include "platform/kernel.h"
#include "storage/compression/byte_buffer.h"
#include "storage/storage_compression.h"

namespace qmdl {

class StreamHandOver;

class QMDL_EXPORT suCompressedStream_c : public CFile {
public:
    // The hand-over buffer of the DCL kind and of writing.
    static constexpr DWORD kTransferSize = 4096;
    // The block-format decoder's input pieces, and its decoded buffer: two
    // blocks, so that one decodes in place while the caller reads the other.
    static constexpr DWORD kDecodedSize = 1048576;
    static constexpr DWORD kDecodedRingSize = 2 * kDecodedSize;

    ~suCompressedStream_c() override;

    // The decoded length is not known: the file has no position to speak
    // of, and seeking or asking for the length fails as it does over an
    // empty handle.
    ULONGLONG GetPosition() const override { return 0; }
    ULONGLONG GetLength() const override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    void SetLength(ULONGLONG newLength) override;

    // Decoded bytes; fewer than count only at the end of the data. Raises a
    // worker's exception once the data before it has been taken.
    UINT Read(void* buffer, UINT count) override;
    // Plain bytes for the encoder; raises an exception of the encoder.
    void Write(const void* buffer, UINT count) override;

    void Abort() noexcept override = 0;
    void Flush() override = 0;
    void Close() override = 0;

    virtual UINT readDecodedData(void* buffer, UINT count);
    virtual void writeToFile(const void* data, UINT count) = 0;
    virtual UINT readFromFile(void* buffer, UINT count) = 0;

    suStorageCompression_e compression() const { return m_compression; }

protected:
    suCompressedStream_c(int isStoring, suStorageCompression_e compression);

    // Raises the worker's exception once, when there is one.
    void throwPending();

    int m_storing;
    suStorageCompression_e m_compression;
    bool m_closed = false;
    std::shared_ptr<StreamHandOver> m_handOver;
    HANDLE m_encoderThread = nullptr;
};

class QMDL_EXPORT suCompressedFile_c : public suCompressedStream_c {
public:
    // Starts the work at once: the decoding job (reading) or the encoder
    // thread (storing). file is not owned.
    suCompressedFile_c(CFile* file, int isStoring, suStorageCompression_e compression);
    // Ends the work and closes the underlying file; raises nothing.
    ~suCompressedFile_c() override;

    void Abort() noexcept override;
    void Flush() override;
    // Ends the work (stopping a job that has not finished), closes the
    // underlying file, then raises the codec's failure or a kept exception.
    void Close() override;

    void writeToFile(const void* data, UINT count) override;
    UINT readFromFile(void* buffer, UINT count) override;

    virtual bool compressesAtClose() const { return false; }
    virtual void finishCompression() {}

protected:
    enum class Start { now, byDerived };
    suCompressedFile_c(CFile* file, int isStoring, suStorageCompression_e compression, Start start);
    // Starts the decoding job or the encoder; called once the object is
    // whole, since the worker calls its virtual operations.
    void startWork();
    // Waits for the worker to end; raises nothing.
    void endWork() noexcept;
    // Ends the work and forgets the underlying file without raising.
    void closeQuietly() noexcept;
    bool workerActive() const;

    CFile* m_pFile;
    bool m_workStarted = false;

private:
    static DWORD EncoderThread(void* parameter);
    void runEncoder();
};

// Compresses on the caller's thread, in finishCompression, rather than on an
// encoder thread. It keeps what the caller writes until then.
class QMDL_EXPORT suCompressedFile2_c : public suCompressedFile_c {
public:
    suCompressedFile2_c(CFile* file, int isStoring, suStorageCompression_e compression);
    ~suCompressedFile2_c() override;

    void Write(const void* buffer, UINT count) override;
    void Close() override;
    bool compressesAtClose() const override { return true; }
    // Compresses everything written so far to the underlying file. Raises
    // what the encoding raises; later writes fail.
    void finishCompression() override;

private:
    int m_finishing = 0;
    CPByteBuffer m_plain;
    DWORD m_plainTaken = 0;
};

}  // namespace qmdl
