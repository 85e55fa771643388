/*
 * Serves positioned reads, writes, region locks and size queries on one file handle that the
 * object opens, swaps and closes itself. ReadAt and WriteAt check their pointers and meet in
 * ReadOrWriteAt; LockRegion and UnlockRegion meet in ChangeRegionLock. Init, SwitchFileHandle,
 * Lock, UnLock and Create settle which handle these calls use. m_file has three states:
 * INVALID_HANDLE_VALUE until a first open succeeds, null after UnLock closed it, and otherwise a
 * live handle.
 */
#include "storage/file_lock_bytes.h"

#include "platform/win32_file.h"
#include "storage/native_path.h"

namespace qmdl {

namespace {

constexpr DWORD kFileFlags = FILE_FLAG_RANDOM_ACCESS | FILE_ATTRIBUTE_NORMAL;

// Holds the section until scope end, so the early returns in the methods below release it too.
class SectionGuard {
public:
    explicit SectionGuard(CRITICAL_SECTION& section) : m_section(section) { EnterCriticalSection(&m_section); }
    ~SectionGuard() { LeaveCriticalSection(&m_section); }
    SectionGuard(const SectionGuard&) = delete;
    SectionGuard& operator=(const SectionGuard&) = delete;

private:
    CRITICAL_SECTION& m_section;
};

// The last Win32 error as an HRESULT; never a success code.
HRESULT LastErrorResult() {
    const DWORD error = GetLastError();
    // HRESULT_FROM_WIN32(0) would be S_OK, hence E_FAIL for a failure that left no code. Error 2
    // becomes 0x80070002.
    return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

bool IsOpen(HANDLE file) { return file && file != INVALID_HANDLE_VALUE; }

}  // namespace

suFileLockBytes::suFileLockBytes() { InitializeCriticalSection(&m_lock); }

suFileLockBytes::~suFileLockBytes() {
    // Runs before the section is deleted, and copes with an object that never opened a file.
    CloseFile();
    DeleteCriticalSection(&m_lock);
}

// Leaves m_file holding the closed value, so a caller that lives on must overwrite it at once, as
// Lock, UnLock and Create do.
void suFileLockBytes::CloseFile() {
    if (IsOpen(m_file)) CloseHandle(m_file);
}

HRESULT suFileLockBytes::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ILockBytes) {
        *object = static_cast<ILockBytes*>(this);
        // The pointer handed out carries its own reference, which the receiver gives back through
        // Release.
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG suFileLockBytes::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&m_references)); }

ULONG suFileLockBytes::Release() {
    const LONG left = InterlockedDecrement(&m_references);
    if (left == 0) delete this;
    // Reads the local count, because the members are gone once delete has run.
    return left > 0 ? static_cast<ULONG>(left) : 0;
}

// A non-null buffer selects reading and a null one writing, so callers must pass exactly one real
// pointer.
HRESULT suFileLockBytes::ReadOrWriteAt(ULARGE_INTEGER offset, void* buffer, const void* data, ULONG count,
                                       ULONG* done) {
    SectionGuard guard(m_lock);
    DWORD moved = 0;
    // Cleared first, so that a failed seek still reports zero bytes moved.
    if (done) *done = 0;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(offset.QuadPart);
    // The seek takes a signed offset: 0x8000000000000000 would turn negative, so it is refused
    // before the file is touched.
    if (offset.QuadPart > 0x7FFFFFFFFFFFFFFFull) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return LastErrorResult();
    }
    if (!SetFilePointerEx(m_file, at, nullptr, FILE_BEGIN)) return LastErrorResult();
    const BOOL ok = buffer ? ReadFile(m_file, buffer, count, &moved, nullptr)
                           : WriteFile(m_file, data, count, &moved, nullptr);
    if (done) *done = moved;
    // A read that meets the end of the file is still S_OK; the count in done is what shows it came
    // up short.
    return ok ? S_OK : LastErrorResult();
}

HRESULT suFileLockBytes::ReadAt(ULARGE_INTEGER offset, void* buffer, ULONG count, ULONG* read) {
    if (!buffer && count) return STG_E_INVALIDPOINTER;
    BYTE none = 0;
    // The dummy byte keeps the buffer non-null for a zero-length read; a null one would send the
    // call down the write branch.
    return ReadOrWriteAt(offset, buffer ? buffer : &none, nullptr, count, read);
}

HRESULT suFileLockBytes::WriteAt(ULARGE_INTEGER offset, const void* data, ULONG count, ULONG* written) {
    if (!data && count) return STG_E_INVALIDPOINTER;
    static const BYTE none = 0;
    return ReadOrWriteAt(offset, nullptr, data ? data : &none, count, written);
}

HRESULT suFileLockBytes::Flush() {
    SectionGuard guard(m_lock);
    return FlushFileBuffers(m_file) ? S_OK : LastErrorResult();
}

HRESULT suFileLockBytes::SetSize(ULARGE_INTEGER size) {
    SectionGuard guard(m_lock);
    if (size.QuadPart > 0x7FFFFFFFFFFFFFFFull) return STG_E_INVALIDFUNCTION;
    LARGE_INTEGER at;
    at.QuadPart = static_cast<LONGLONG>(size.QuadPart);
    // Moving the file pointer here disturbs no later transfer, since ReadOrWriteAt seeks before
    // each one.
    if (!SetFilePointerEx(m_file, at, nullptr, FILE_BEGIN)) return LastErrorResult();
    return SetEndOfFile(m_file) ? S_OK : LastErrorResult();
}

HRESULT suFileLockBytes::ChangeRegionLock(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType, bool lock) {
    SectionGuard guard(m_lock);
    // LOCK_WRITE is refused. The two accepted types are treated alike, as LockFile takes an
    // exclusive lock for either.
    if (lockType != LOCK_EXCLUSIVE && lockType != LOCK_ONLYONCE) return STG_E_INVALIDFUNCTION;
    const DWORD low = offset.u.LowPart;
    // The range is half open: 0x7FFFFF92 is granted, 0x7FFFFFE3 goes to the file. Unlocking takes
    // the same shortcut, so it never tries to free a lock that was not taken.
    if (m_readOnly && low >= kAccessLockRangeBegin && low < kAccessLockRangeEnd) return S_OK;
    const BOOL ok = lock ? LockFile(m_file, offset.u.LowPart, offset.u.HighPart, count.u.LowPart, count.u.HighPart)
                         : UnlockFile(m_file, offset.u.LowPart, offset.u.HighPart, count.u.LowPart, count.u.HighPart);
    return ok ? S_OK : LastErrorResult();
}

HRESULT suFileLockBytes::LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) {
    return ChangeRegionLock(offset, count, lockType, true);
}

HRESULT suFileLockBytes::UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) {
    return ChangeRegionLock(offset, count, lockType, false);
}

HRESULT suFileLockBytes::Stat(STATSTG* statstg, DWORD statFlag) {
    if (!statstg) return STG_E_INVALIDPOINTER;
    SectionGuard guard(m_lock);
    *statstg = STATSTG{};
    // INVALID_HANDLE_VALUE is an error here, while null, left by UnLock, leads to a temporary open
    // below.
    if (m_file == INVALID_HANDLE_VALUE) return STG_E_INVALIDHANDLE;
    HANDLE file = m_file;
    const bool openedHere = !file;
    if (openedHere) {
        // Shares reading, writing and deletion, so this brief open gets along with other users of
        // the file.
        file = CreateFileW(m_native.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, kFileFlags, nullptr);
        if (file == INVALID_HANDLE_VALUE) return LastErrorResult();
    }
    HRESULT hr = S_OK;
    DWORD high = 0;
    // 0xFFFFFFFF is both the failure mark and a possible low half of a real size. A cleared last
    // error tells the two apart.
    SetLastError(ERROR_SUCCESS);
    const DWORD low = GetFileSize(file, &high);
    if (low == INVALID_FILE_SIZE && GetLastError() != ERROR_SUCCESS) hr = LastErrorResult();
    if (SUCCEEDED(hr) && !GetFileTime(file, &statstg->ctime, &statstg->atime, &statstg->mtime)) hr = LastErrorResult();
    // Closes just the temporary handle, and before the failure return, so neither path leaks it.
    if (openedHere) CloseHandle(file);
    if (FAILED(hr)) return hr;
    statstg->type = STGTY_LOCKBYTES;
    // The shift binds tighter than the bitwise or: high 1 and low 5 give 4294967301.
    statstg->cbSize.QuadPart = static_cast<ULONGLONG>(high) << 32 | low;
    statstg->grfLocksSupported = LOCK_EXCLUSIVE | LOCK_ONLYONCE;
    statstg->grfMode = 0;
    return CopyStatName(statstg, m_path.view(), statFlag);
}

HRESULT suFileLockBytes::Init(const CString& path, int isStoring, int deferred) {
    return Init(path, NativePath(path), isStoring, deferred);
}

HRESULT suFileLockBytes::Init(const CString& path, const NativePath& native, int isStoring, int deferred) {
    m_path = path;
    m_native = native;
    m_readOnly = isStoring ? 0 : 1;
    m_deferred = deferred;
    return Lock();
}

HRESULT suFileLockBytes::Lock() {
    // Succeeds without a handle. A storing object opens its file at once even when deferred is
    // set.
    if (m_readOnly && m_deferred) return S_OK;
    const DWORD access = m_readOnly ? GENERIC_READ : GENERIC_READ | GENERIC_WRITE;
    // A reader tolerates a writer beside it; a writer admits readers but no second writer.
    const DWORD share = m_readOnly ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ;
    const char16_t* native = m_native.c_str();
    HANDLE file = CreateFileW(native, access, share, nullptr, OPEN_EXISTING, kFileFlags, nullptr);
    // Just a missing file leads to creation, for read-only objects as well; a missing folder
    // reports a different error and fails.
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND) {
        // A missing file is created empty, exclusively: a file (or a link)
        // that appeared meanwhile is opened as it is, never truncated.
        file = CreateFileW(native, access, share, nullptr, CREATE_NEW, kFileFlags, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS)
            file = CreateFileW(native, access, share, nullptr, OPEN_EXISTING, kFileFlags, nullptr);
    }
    if (file == INVALID_HANDLE_VALUE) return LastErrorResult();
    // The old handle is dropped once the new one is open, so a failed Lock leaves the object as it
    // was.
    CloseFile();
    m_file = file;
    return S_OK;
}

HRESULT suFileLockBytes::UnLock() {
    if (m_readOnly && m_deferred) return S_OK;
    if (m_file == INVALID_HANDLE_VALUE) return STG_E_LOCKVIOLATION;
    CloseFile();
    // Null rather than INVALID_HANDLE_VALUE, so that Stat still works and a second UnLock
    // succeeds.
    m_file = nullptr;
    return S_OK;
}

HRESULT suFileLockBytes::SwitchFileHandle(const CString& path) {
    // The old file is let go first, because its write handle would block reopening the same file.
    // The result is ignored: having had no open file is no obstacle to switching.
    UnLock();
    m_path = path;
    m_native = NativePath(path);
    return Lock();
}

HRESULT suFileLockBytes::Create(const CString& path) {
    // Built in a local, so a failed creation leaves the object's path, flags and handle unchanged.
    NativePath native(path);
    HANDLE file = CreateFileW(native.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                              CREATE_ALWAYS, kFileFlags, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LastErrorResult();
    CloseFile();
    m_file = file;
    m_path = path;
    m_native = std::move(native);
    // Clearing both flags makes a later UnLock really close the file and a later Lock reopen it
    // for writing.
    m_readOnly = 0;
    m_deferred = 0;
    return S_OK;
}

}  // namespace qmdl
