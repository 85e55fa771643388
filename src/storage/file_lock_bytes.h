// ILockBytes over one file, through the platform's Win32 file calls: the
// byte array under a zip container (or a compound file). Every interface
// call except AddRef and Release runs under the object's own critical
// section, so that a seek and its transfer never interleave with another
// thread's. Failures are answered as HRESULTs; nothing is thrown.
#pragma once

#include "framework/cstring.h"
#include "platform/cfb/storage_interfaces.h"
#include "platform/export.h"
#include "platform/kernel.h"
#include "storage/native_path.h"

namespace qmdl {

// The range in which compound-file implementations place their access
// locks; a read-only object grants locks there without taking them.
inline constexpr DWORD kAccessLockRangeBegin = 0x7FFFFF92u;
inline constexpr DWORD kAccessLockRangeEnd = 0x7FFFFFE3u;

class QMDL_EXPORT suFileLockBytes : public ILockBytes {
public:
    // One reference, no file, read only.
    suFileLockBytes();
    suFileLockBytes(const suFileLockBytes&) = delete;
    suFileLockBytes& operator=(const suFileLockBytes&) = delete;

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT ReadAt(ULARGE_INTEGER offset, void* buffer, ULONG count, ULONG* read) override;
    HRESULT WriteAt(ULARGE_INTEGER offset, const void* data, ULONG count, ULONG* written) override;
    HRESULT Flush() override;
    HRESULT SetSize(ULARGE_INTEGER size) override;
    HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) override;
    HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) override;
    HRESULT Stat(STATSTG* statstg, DWORD statFlag) override;

    // Read only unless storing; a deferred read opens nothing until asked.
    // These take no lock: the single owner calls them before sharing.
    HRESULT Init(const CString& path, int isStoring, int deferred);
    // The same with the path's native form made by the caller.
    HRESULT Init(const CString& path, const NativePath& native, int isStoring, int deferred);
    // Opens the file (a missing one is created empty); 0 or the Win32 error.
    HRESULT Lock();
    // Closes the file; the object stays usable (Stat opens the file for
    // itself, Lock reopens it).
    HRESULT UnLock();
    HRESULT SwitchFileHandle(const CString& path);
    // Creates or truncates the file for reading and writing.
    HRESULT Create(const CString& path);

    const CString& getPath() const { return m_path; }
    bool isReadOnly() const { return m_readOnly != 0; }

protected:
    // Deleted by the last Release.
    virtual ~suFileLockBytes();

private:
    HRESULT ReadOrWriteAt(ULARGE_INTEGER offset, void* buffer, const void* data, ULONG count, ULONG* done);
    HRESULT ChangeRegionLock(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType, bool lock);
    void CloseFile();

    volatile LONG m_references = 1;
    CRITICAL_SECTION m_lock;
    HANDLE m_file = INVALID_HANDLE_VALUE;
    CString m_path;         // as given: what Stat answers
    NativePath m_native;    // what the file system gets
    BYTE m_readOnly = 1;
    int m_deferred = 0;
};

}  // namespace qmdl
