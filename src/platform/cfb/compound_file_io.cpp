/*
 * Implements a byte array over a POSIX file descriptor and turns errno values into storage error
 * codes. Open and CreateTemporary wrap a new descriptor in an object, which closes it when the
 * last reference goes. Reads and writes pass their own offset, so calls do not depend on a current
 * file position. A temporary that kept its name can be filled and then moved over another file
 * with ReplaceFile, after which the object carries the target's path.
 */
#include "platform/cfb/compound_file_io.h"

#include <cerrno>
#include <cstdlib>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/regular_file.h"
#include "platform/utf_conversion.h"

namespace qmdl::cfb {

HRESULT StgErrorFromErrno(int error) {
    switch (error) {
        case ENOENT: return STG_E_FILENOTFOUND;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return STG_E_PATHNOTFOUND;
        case EACCES:
        case EPERM:
        case EISDIR: return STG_E_ACCESSDENIED;
        case EROFS: return STG_E_DISKISWRITEPROTECTED;
        case EEXIST: return STG_E_FILEALREADYEXISTS;
        case EMFILE:
        case ENFILE: return STG_E_TOOMANYOPENFILES;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return STG_E_MEDIUMFULL;
        case ENOMEM: return STG_E_INSUFFICIENTMEMORY;
        case EINVAL: return STG_E_INVALIDPARAMETER;
        case EAGAIN: return STG_E_LOCKVIOLATION;
        // WriteAt tests for this value to substitute its own STG_E_WRITEFAULT.
        default: return STG_E_UNKNOWN;
    }
}

std::string FolderOf(const std::string& path) {
    const auto cut = path.rfind('/');
    if (cut == std::string::npos) return ".";
    // "/a/x" gives "/a"; for "/x" the cut is 0 and substr would give an empty string, hence the
    // separate case.
    return cut == 0 ? "/" : path.substr(0, cut);
}

HRESULT FileLockBytes::Open(const std::string& path, bool writable, int create, FileLockBytes** out) {
    *out = nullptr;
    int flags = writable ? O_RDWR : O_RDONLY;
    // 1 empties a file that exists, 2 fails with EEXIST if the name is taken, and other values
    // open only what is there.
    if (create == 1) flags |= O_CREAT | O_TRUNC;
    if (create == 2) flags |= O_CREAT | O_EXCL;
    // Only regular files: a FIFO would block the open; it, a folder or a
    // device is access denied.
    const int fd = OpenRegularFile(path, flags, 0666);
    if (fd < 0) {
        // Saved first, because the access call below may overwrite errno.
        const int error = errno;
        // A missing folder is a bad path, not a missing file.
        if (error == ENOENT && ::access(FolderOf(path).c_str(), F_OK) != 0) return STG_E_PATHNOTFOUND;
        return StgErrorFromErrno(error);
    }
    *out = new (std::nothrow) FileLockBytes(fd, path);
    if (!*out) {
        ::close(fd);
        return STG_E_INSUFFICIENTMEMORY;
    }
    return S_OK;
}

HRESULT FileLockBytes::CreateTemporary(const std::string& folder, const std::string& prefix, bool unlinked,
                                       FileLockBytes** out) {
    *out = nullptr;
    std::string dir = folder;
    if (dir.empty()) {
        const char* env = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset, so dir is never empty when back() is called on it.
        dir = env && *env ? env : "/tmp";
    }
    std::string name = dir + (dir.back() == '/' ? "" : "/") + prefix + "XXXXXX";
    // mkostemp creates the name with O_EXCL and mode 0600.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) return StgErrorFromErrno(errno);
    // The open descriptor keeps the bytes alive without a name, so nothing is left on disk once it
    // closes, even after a crash. The object then has an empty path.
    if (unlinked) ::unlink(name.c_str());
    *out = new (std::nothrow) FileLockBytes(fd, unlinked ? std::string() : name);
    if (!*out) {
        ::close(fd);
        if (!unlinked) ::unlink(name.c_str());
        return STG_E_INSUFFICIENTMEMORY;
    }
    return S_OK;
}

FileLockBytes::~FileLockBytes() {
    if (m_fd >= 0) ::close(m_fd);
}

HRESULT FileLockBytes::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ILockBytes) {
        *object = static_cast<ILockBytes*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG FileLockBytes::AddRef() { return ++m_refs; }

ULONG FileLockBytes::Release() {
    // The count is kept in a local because the member is gone after the delete.
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
}

HRESULT FileLockBytes::ReadAt(ULARGE_INTEGER offset, void* buffer, ULONG count, ULONG* read) {
    if (read) *read = 0;
    // Subtracting count from the limit cannot wrap, whereas offset + count could for an offset
    // near the top of the 64-bit range.
    if (offset.QuadPart > static_cast<ULONGLONG>(INT64_MAX) - count) return STG_E_INVALIDPARAMETER;
    ULONG done = 0;
    while (done < count) {
        const ssize_t n = ::pread(m_fd, static_cast<BYTE*>(buffer) + done, count - done,
                                  static_cast<off_t>(offset.QuadPart + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno == EISDIR ? STG_E_ACCESSDENIED : STG_E_READFAULT;
        }
        // End of file is not an error: reading 100 bytes at offset 480 of a 512-byte file answers
        // S_OK with 32 in read, so callers must compare the counts.
        if (n == 0) break;
        done += static_cast<ULONG>(n);
    }
    if (read) *read = done;
    return S_OK;
}

HRESULT FileLockBytes::WriteAt(ULARGE_INTEGER offset, const void* data, ULONG count, ULONG* written) {
    if (written) *written = 0;
    if (offset.QuadPart > static_cast<ULONGLONG>(INT64_MAX) - count) return STG_E_INVALIDPARAMETER;
    ULONG done = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(m_fd, static_cast<const BYTE*>(data) + done, count - done,
                                   static_cast<off_t>(offset.QuadPart + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            const HRESULT hr = StgErrorFromErrno(errno);
            return hr == STG_E_UNKNOWN ? STG_E_WRITEFAULT : hr;
        }
        done += static_cast<ULONG>(n);
    }
    // Set only on full success; after an error it stays 0 although earlier rounds may already have
    // changed the file.
    if (written) *written = done;
    return S_OK;
}

HRESULT FileLockBytes::Flush() { return ::fsync(m_fd) == 0 ? S_OK : STG_E_WRITEFAULT; }

HRESULT FileLockBytes::SetSize(ULARGE_INTEGER size) {
    if (size.QuadPart > static_cast<ULONGLONG>(INT64_MAX)) return STG_E_INVALIDPARAMETER;
    // Growing the file this way fills the new part with zeros.
    return ::ftruncate(m_fd, static_cast<off_t>(size.QuadPart)) == 0 ? S_OK : StgErrorFromErrno(errno);
}

HRESULT FileLockBytes::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return STG_E_INVALIDFUNCTION; }
HRESULT FileLockBytes::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) { return STG_E_INVALIDFUNCTION; }

HRESULT FileLockBytes::Stat(STATSTG* statstg, DWORD statFlag) {
    if (!statstg) return STG_E_INVALIDPOINTER;
    *statstg = STATSTG{};
    struct stat st {};
    if (::fstat(m_fd, &st) != 0) return STG_E_INVALIDHANDLE;
    statstg->type = STGTY_LOCKBYTES;
    statstg->cbSize.QuadPart = static_cast<ULONGLONG>(st.st_size);
    return CopyStatName(statstg, Utf8ToUtf16(m_path), statFlag);
}

// Needs an object that still has its name, on the same file system as target, since rename cannot
// cross file systems. If the rename fails, target is untouched and the temporary remains for the
// caller to remove.
HRESULT FileLockBytes::ReplaceFile(const std::string& target, unsigned mode) {
    // The mask drops the file type bits of a stat mode, so 0100644 becomes 0644. Syncing before
    // the rename keeps a crash from leaving the target's name on incomplete data.
    if (::fchmod(m_fd, mode & 07777) != 0 || ::fsync(m_fd) != 0) return STG_E_WRITEFAULT;
    if (::rename(m_path.c_str(), target.c_str()) != 0) return StgErrorFromErrno(errno);
    m_path = target;
    // Syncing the folder makes the new directory entry itself durable. Its result is not reported,
    // as the replacement has already taken effect.
    const int dir = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return S_OK;
}

}  // namespace qmdl::cfb
