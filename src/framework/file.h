// The framework's file abstraction and a memory file. Disk files come with
// the storage layer's needs.
#pragma once

#include <vector>

#include "framework/cstring.h"
#include "platform/export.h"
#include "platform/types.h"

namespace qmdl {

class QMDL_EXPORT CFile {
public:
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
    };

    // The buffer commands of files that hold their bytes in memory, so that
    // an archive reads them in place instead of copying them into a buffer.
    enum BufferCommand : UINT { bufferRead = 0, bufferWrite = 1, bufferCommit = 2, bufferCheck = 3 };
    enum BufferFlags : UINT { bufferDirect = 1, bufferBlocking = 2 };

    CFile() = default;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    virtual ~CFile() = default;

    // Copies up to count bytes; fewer only at the end of the data.
    virtual UINT Read(void* buffer, UINT count) = 0;
    // Writes all count bytes or throws a file exception.
    virtual void Write(const void* buffer, UINT count) = 0;
    virtual ULONGLONG Seek(LONGLONG offset, UINT from) = 0;
    virtual ULONGLONG GetPosition() const = 0;
    virtual ULONGLONG GetLength() const = 0;
    virtual void SetLength(ULONGLONG newLength);
    virtual void Flush() {}
    virtual void Close() {}
    // bufferCheck answers bufferDirect when the file supports bufferRead:
    // up to count bytes from the position on, in place in [*start, *max),
    // the position moved past them; the answer is their number (0 at the
    // end). A file without direct access answers 0 to every command.
    virtual UINT GetBufferPtr(UINT command, UINT count = 0, void** start = nullptr, void** max = nullptr);
    // Closes without raising anything.
    virtual void Abort() noexcept;

    virtual CString GetFilePath() const { return m_strFileName; }
    virtual CString GetFileName() const;
    virtual void SetFilePath(const CString& path) { m_strFileName = path; }

    ULONGLONG SeekToEnd() { return Seek(0, end); }
    void SeekToBegin() { Seek(0, begin); }

protected:
    CString m_strFileName;
};

// A growable file in memory, or a read-only view of bytes owned elsewhere.
class QMDL_EXPORT CMemFile : public CFile {
public:
    explicit CMemFile(UINT growBytes = 1024);
    CMemFile(std::vector<BYTE> data);
    // A read-only view; the bytes must outlive the file.
    CMemFile(const BYTE* data, std::size_t size);

    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override { return m_position; }
    ULONGLONG GetLength() const override;
    void SetLength(ULONGLONG newLength) override;
    void Close() override {}
    // Direct reading (bufferCheck, bufferRead); the bytes stay valid until
    // the file is written, resized or destroyed.
    UINT GetBufferPtr(UINT command, UINT count = 0, void** start = nullptr, void** max = nullptr) override;

    const BYTE* Data() const { return m_view ? m_view : m_data.data(); }
    std::size_t Size() const { return static_cast<std::size_t>(GetLength()); }
    // The bytes written, taken out of the file (which is then empty).
    std::vector<BYTE> Detach();

private:
    std::vector<BYTE> m_data;
    const BYTE* m_view = nullptr;
    std::size_t m_viewSize = 0;
    ULONGLONG m_position = 0;
    UINT m_growBytes;
};

}  // namespace qmdl
