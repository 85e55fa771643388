/*
 * Keeps one descriptor that Open acquires and Close gives up, and moves bytes at explicit offsets
 * with pread and pwrite, so no file position carries over between calls. Failed system calls go
 * through FailErrno, which turns errno into the thread's last error. ReadAt and WriteAt need a
 * successful Open first and otherwise answer ERROR_INVALID_HANDLE.
 */
#include "platform/no_follow_file.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/kernel.h"
#include "platform/regular_file.h"
#include "platform/utf_conversion.h"
#include "platform/win32_file.h"

namespace qmdl {

namespace {

BOOL FailErrno(int error) {
    // A link at the last component answers ELOOP under O_NOFOLLOW.
    SetLastError(error == ELOOP ? ERROR_ACCESS_DENIED : Win32ErrorFromErrno(error));
    return FALSE;
}

// Only a regular file is opened: a FIFO under the name would block.
int OpenOnce(const std::string& path, int flags) { return OpenRegularFile(path, flags | O_NOFOLLOW, 0666); }

}  // namespace

BOOL NoFollowFile::Open(std::u16string_view path, bool writable, Disposition disposition) {
    // A reused object gives up its earlier file first, so a failed Open leaves it closed.
    Close();
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    const std::string native = Utf16ToUtf8(path);
    const int access = writable ? O_RDWR : O_RDONLY;
    int fd = OpenOnce(native, access);
    if (fd < 0 && errno == ENOENT && disposition == Disposition::openAlways) {
        // Exclusive creation: a name that appeared meanwhile (a link
        // included) is opened as it is, never replaced.
        fd = OpenOnce(native, access | O_CREAT | O_EXCL);
        if (fd < 0 && errno == EEXIST) fd = OpenOnce(native, access);
    }
    if (fd < 0) return FailErrno(errno);
    m_fd = fd;
    return TRUE;
}

BOOL NoFollowFile::ReadAt(ULONGLONG offset, void* buffer, DWORD count, DWORD* read) {
    if (read) *read = 0;
    if (m_fd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD done = 0;
    while (done < count) {
        // pread may return less than asked, so each turn resumes after the bytes already read:
        // with 100 wanted and 60 read, the next call asks for 40 at offset + 60.
        const ssize_t n = ::pread(m_fd, static_cast<BYTE*>(buffer) + done, count - done,
                                  static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            if (read) *read = done;
            return FailErrno(errno);
        }
        // The end of the file is a success with a short count, which the caller learns only
        // through read.
        if (n == 0) break;
        done += static_cast<DWORD>(n);
    }
    if (read) *read = done;
    return TRUE;
}

BOOL NoFollowFile::WriteAt(ULONGLONG offset, const void* data, DWORD count) {
    if (m_fd < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    DWORD done = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(m_fd, static_cast<const BYTE*>(data) + done, count - done,
                                   static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return FailErrno(errno);
        }
        done += static_cast<DWORD>(n);
    }
    return TRUE;
}

BOOL NoFollowFile::Close() {
    if (m_fd < 0) return TRUE;
    const int fd = m_fd;
    // The descriptor is forgotten before close runs, so the object counts as closed even when
    // close fails, and a later Close does not touch that number again.
    m_fd = -1;
    return ::close(fd) == 0 ? TRUE : FailErrno(errno);
}

}  // namespace qmdl
