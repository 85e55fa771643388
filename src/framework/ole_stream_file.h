// The framework's CFile over an IStream: a stream of a storage or a memory
// stream, read and written through the CFile calls.
#pragma once

#include "framework/exceptions.h"
#include "framework/file.h"
#include "platform/cfb/storage_interfaces.h"
#include "platform/export.h"

namespace qmdl {

class QMDL_EXPORT COleStreamFile : public CFile {
public:
    // Takes over stream (no reference is added); null for a closed file.
    explicit COleStreamFile(IStream* stream = nullptr);
    ~COleStreamFile() override;

    // The open flags are the STGM values (CFile's modes and share flags have
    // the same bits). On failure these answer FALSE and, when error is not
    // null, describe the failure there.
    BOOL OpenStream(IStorage* storage, const OLECHAR* name,
                    DWORD openFlags = modeReadWrite | shareExclusive, CFileException* error = nullptr);
    BOOL CreateStream(IStorage* storage, const OLECHAR* name,
                      DWORD openFlags = modeReadWrite | shareExclusive | modeCreate, CFileException* error = nullptr);
    // A new empty growable stream in memory.
    BOOL CreateMemoryStream(CFileException* error = nullptr);

    // Takes over stream without adding a reference; the file must be closed.
    void Attach(IStream* stream);
    // Gives the stream (and its reference) back; the file is closed after.
    IStream* Detach();
    IStream* GetStream() const { return m_lpStream; }

    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override;
    ULONGLONG GetLength() const override;
    void SetLength(ULONGLONG newLength) override;
    void Flush() override;
    void Close() override;
    void Abort() noexcept override;

    // The file exception that a storage result stands for.
    static void FillFileException(CFileException& error, SCODE sc, const CString& fileName = {});

protected:
    IStream* m_lpStream = nullptr;

private:
    BOOL Opened(SCODE sc, const OLECHAR* name, CFileException* error);
    [[noreturn]] void ThrowFor(SCODE sc) const;
    void RequireOpen() const;
};

}  // namespace qmdl
