/*
 * Implements Win32-style file calls over Linux descriptors. CreateFileW wraps an opened descriptor
 * in a FileObject and returns it as the HANDLE; the calls that take a handle turn it back through
 * FileOf. Reads, writes and seeks share the descriptor's one file position, so SetEndOfFile cuts
 * the file wherever the last of them left it. The path calls convert their UTF-16 names with
 * Native and keep no state between calls. The errno of a failed system call is translated by
 * Win32ErrorFromErrno or, where a path is missing, by MissingError, and left as the thread's last
 * error.
 */
#include "platform/win32_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/kernel_object.h"
#include "platform/regular_file.h"
#include "platform/utf_conversion.h"

namespace qmdl {

namespace {

// An open file: the descriptor, closed when the last handle goes, and the
// ranges this handle has locked.
struct FileObject : KernelObject {
    explicit FileObject(int descriptor, bool canWrite) : fd(descriptor), writable(canWrite) {}
    // Closing the descriptor also drops its open-file-description locks, so ranges need no
    // unlocking here.
    ~FileObject() override {
        if (fd >= 0) ::close(fd);
    }
    int fd;
    bool writable;
    // Guards ranges. ChangeLock holds it over the overlap check, the fcntl call and the list
    // update, so two threads cannot both pass the check for one range.
    std::mutex lock;
    std::vector<std::pair<ULONGLONG, ULONGLONG>> ranges;  // offset, count
};

// Gives null for a null or invalid handle and, through the dynamic_cast, for a kernel object of
// another kind. Callers turn that null into ERROR_INVALID_HANDLE.
FileObject* FileOf(HANDLE handle) {
    if (!handle || handle == INVALID_HANDLE_VALUE) return nullptr;
    return dynamic_cast<FileObject*>(handle);
}

BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}
// Must run before any other call that could change errno.
BOOL FailErrno() { return Fail(Win32ErrorFromErrno(errno)); }

// A null path becomes an empty string, which the system calls then refuse with ENOENT.
std::string Native(const WCHAR* path) { return Utf16ToUtf8(path ? std::u16string_view(path) : std::u16string_view()); }

// Works on the text alone: "a/b" gives "a", "/b" gives "/", and a bare "b" gives "." because it
// lies in the current folder.
std::string FolderOf(const std::string& path) {
    const auto cut = path.rfind('/');
    if (cut == std::string::npos) return ".";
    return cut == 0 ? "/" : path.substr(0, cut);
}

// ENOENT for a path whose folder is missing is ERROR_PATH_NOT_FOUND.
DWORD MissingError(const std::string& path) {
    return ::access(FolderOf(path).c_str(), F_OK) == 0 ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// FILETIME counts 100 ns ticks from 1601, so the seconds are shifted from the Unix epoch before
// scaling. Nanoseconds are cut to whole ticks: 0 s and 250 ns give 116444736000000000 + 2. The
// 64-bit result is then split into low and high halves.
FILETIME ToFileTime(const struct timespec& t) {
    const ULONGLONG v = static_cast<ULONGLONG>(t.tv_sec + 11644473600LL) * 10000000ULL +
                        static_cast<ULONGLONG>(t.tv_nsec) / 100;
    return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}

// Continues after a partial write and retries one interrupted by a signal. On false, errno still
// holds the reason, and part of the data may already be in the file.
bool WriteAll(int fd, const BYTE* data, std::size_t count) {
    while (count > 0) {
        const ssize_t n = ::write(fd, data, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// ENOENT maps to a missing file here; callers that know the path use MissingError to tell a
// missing folder apart. Values without a case become ERROR_GEN_FAILURE.
DWORD Win32ErrorFromErrno(int error) {
    switch (error) {
        case 0: return ERROR_SUCCESS;
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EISDIR: return ERROR_ACCESS_DENIED;
        case EEXIST: return ERROR_FILE_EXISTS;
        case EMFILE:
        case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return ERROR_DISK_FULL;
        case EBADF: return ERROR_INVALID_HANDLE;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case EINVAL: return ERROR_INVALID_PARAMETER;
        case EAGAIN: return ERROR_LOCK_VIOLATION;
        case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
        case EROFS: return ERROR_WRITE_PROTECT;
        case EXDEV: return ERROR_NOT_SAME_DEVICE;
        case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
        default: return ERROR_GEN_FAILURE;
    }
}

// Returns INVALID_HANDLE_VALUE, not null, on failure. The share mode, security attributes and
// template arguments are ignored.
HANDLE CreateFileW(const WCHAR* path, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition,
                   DWORD flagsAndAttributes, HANDLE) {
    if (!path || !*path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const bool canRead = (access & GENERIC_READ) != 0, canWrite = (access & GENERIC_WRITE) != 0;
    // Without GENERIC_WRITE the descriptor is read-only, even if GENERIC_READ is absent too.
    // O_CLOEXEC keeps it from passing to a program started by exec.
    int flags = O_CLOEXEC | (canWrite ? (canRead ? O_RDWR : O_WRONLY) : O_RDONLY);
    switch (disposition) {
        case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
        case CREATE_ALWAYS: flags |= O_CREAT; break;
        case OPEN_EXISTING: break;
        case OPEN_ALWAYS: flags |= O_CREAT; break;
        case TRUNCATE_EXISTING:
            if (!canWrite) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return INVALID_HANDLE_VALUE;
            }
            flags |= O_TRUNC;
            break;
        default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
    const std::string native = Native(path);
    // Has to be asked before the open, since O_CREAT would make the file exist. The answer decides
    // both the truncation and the ERROR_ALREADY_EXISTS report below.
    const bool existed = ::access(native.c_str(), F_OK) == 0;
    const mode_t mode = (flagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    // Only regular files: a FIFO would block the open, a folder or a device
    // is refused as access denied.
    const int fd = OpenRegularFile(native, flags, mode);
    if (fd < 0) {
        SetLastError(errno == ENOENT ? MissingError(native) : Win32ErrorFromErrno(errno));
        return INVALID_HANDLE_VALUE;
    }
    // CREATE_ALWAYS truncates only once the file is open: a file that
    // cannot be opened keeps its bytes.
    if (disposition == CREATE_ALWAYS && existed && ::ftruncate(fd, 0) != 0) {
        // Saved because close may overwrite errno.
        const int error = errno;
        ::close(fd);
        SetLastError(Win32ErrorFromErrno(error));
        return INVALID_HANDLE_VALUE;
    }
    if (flagsAndAttributes & FILE_FLAG_RANDOM_ACCESS) ::posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    if (flagsAndAttributes & FILE_FLAG_SEQUENTIAL_SCAN) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    // Until this object exists nothing owns the descriptor, so the failure path closes it by hand.
    // From here on the FileObject destructor does so.
    FileObject* object = new (std::nothrow) FileObject(fd, canWrite);
    if (!object) {
        ::close(fd);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return INVALID_HANDLE_VALUE;
    }
    // Opening an existing file with these dispositions succeeds and says so.
    SetLastError((existed && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS)) ? ERROR_ALREADY_EXISTS
                                                                                         : ERROR_SUCCESS);
    return object;
}

// Repeats read until count bytes have arrived or the file ends, since one read may return fewer.
// End of file is success with a short count: asking for 100 bytes with 30 left sets *read to 30,
// and the next call sets 0 and still returns TRUE. The overlapped argument is ignored, so reading
// starts at the current position.
BOOL ReadFile(HANDLE handle, void* buffer, DWORD count, DWORD* read, void*) {
    if (read) *read = 0;
    FileObject* file = FileOf(handle);
    if (!file) return Fail(ERROR_INVALID_HANDLE);
    if (!buffer && count) return Fail(ERROR_INVALID_PARAMETER);
    DWORD done = 0;
    while (done < count) {
        const ssize_t n = ::read(file->fd, static_cast<BYTE*>(buffer) + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            // The bytes read before the error are still reported, and the file position has moved
            // past them.
            if (read) *read = done;
            return FailErrno();
        }
        if (n == 0) break;
        done += static_cast<DWORD>(n);
    }
    if (read) *read = done;
    return TRUE;
}

// Mirrors ReadFile: partial writes are continued, and on failure *written tells how many bytes
// went out before the error. Writing starts at the current position, as the overlapped argument is
// ignored.
BOOL WriteFile(HANDLE handle, const void* data, DWORD count, DWORD* written, void*) {
    if (written) *written = 0;
    FileObject* file = FileOf(handle);
    if (!file) return Fail(ERROR_INVALID_HANDLE);
    if (!data && count) return Fail(ERROR_INVALID_PARAMETER);
    DWORD done = 0;
    while (done < count) {
        const ssize_t n = ::write(file->fd, static_cast<const BYTE*>(data) + done, count - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (written) *written = done;
            return FailErrno();
        }
        done += static_cast<DWORD>(n);
    }
    if (written) *written = done;
    return TRUE;
}

// Moves the position shared by reads and writes. A target past the end is allowed and does not
// itself lengthen the file. On failure the position and *newPosition stay as they were.
BOOL SetFilePointerEx(HANDLE handle, LARGE_INTEGER distance, LARGE_INTEGER* newPosition, DWORD method) {
    FileObject* file = FileOf(handle);
    if (!file) return Fail(ERROR_INVALID_HANDLE);
    int whence;
    switch (method) {
        case FILE_BEGIN: whence = SEEK_SET; break;
        case FILE_CURRENT: whence = SEEK_CUR; break;
        case FILE_END: whence = SEEK_END; break;
        default: return Fail(ERROR_INVALID_PARAMETER);
    }
    if (method == FILE_BEGIN && distance.QuadPart < 0) return Fail(ERROR_NEGATIVE_SEEK);
    const off_t at = ::lseek(file->fd, static_cast<off_t>(distance.QuadPart), whence);
    // The method was checked above, so EINVAL from lseek means a target before the start, such as
    // FILE_CURRENT with -10 at position 4.
    if (at < 0) return errno == EINVAL ? Fail(ERROR_NEGATIVE_SEEK) : FailErrno();
    if (newPosition) newPosition->QuadPart = at;
    return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distance, LONG* distanceHigh, DWORD method) {
    LARGE_INTEGER move;
    // With a high half, the two parts form one signed 64-bit distance: high -1 and low -16 give
    // 0xFFFFFFFFFFFFFFF0, which is -16. The low part goes through DWORD first, as its sign
    // extension would otherwise overwrite the high half. Without a high half, distance is a signed
    // 32-bit value and is widened with its sign.
    move.QuadPart = distanceHigh ? static_cast<LONGLONG>((static_cast<ULONGLONG>(static_cast<DWORD>(*distanceHigh)) << 32) |
                                                         static_cast<DWORD>(distance))
                                 : distance;
    LARGE_INTEGER at{};
    if (!SetFilePointerEx(handle, move, &at, method)) return INVALID_SET_FILE_POINTER;
    if (distanceHigh) *distanceHigh = at.u.HighPart;
    SetLastError(ERROR_SUCCESS);  // a low half of 0xFFFFFFFF is then no failure
    return at.u.LowPart;
}

BOOL SetEndOfFile(HANDLE handle) {
    FileObject* file = FileOf(handle);
    if (!file) return Fail(ERROR_INVALID_HANDLE);
    // A seek by 0 only asks for the position. ftruncate then cuts the file there, or extends it
    // with zero bytes if the position lies past the end.
    const off_t at = ::lseek(file->fd, 0, SEEK_CUR);
    if (at < 0 || ::ftruncate(file->fd, at) != 0) return FailErrno();
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE handle) {
    FileObject* file = FileOf(handle);
    if (!file) return Fail(ERROR_INVALID_HANDLE);
    return ::fsync(file->fd) == 0 ? TRUE : FailErrno();
}

BOOL GetFileSizeEx(HANDLE handle, LARGE_INTEGER* size) {
    FileObject* file = FileOf(handle);
    if (!file) return Fail(ERROR_INVALID_HANDLE);
    if (!size) return Fail(ERROR_INVALID_PARAMETER);
    struct stat st {};
    if (::fstat(file->fd, &st) != 0) return FailErrno();
    size->QuadPart = st.st_size;
    return TRUE;
}

// Splits the size into halves: 5 GiB gives 0x40000000 with *sizeHigh = 1. A low half can equal
// INVALID_FILE_SIZE by chance, so the last error is cleared on success to let callers tell the two
// apart.
DWORD GetFileSize(HANDLE handle, DWORD* sizeHigh) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size)) return INVALID_FILE_SIZE;
    if (sizeHigh) *sizeHigh = static_cast<DWORD>(size.u.HighPart);
    SetLastError(ERROR_SUCCESS);
    return size.u.LowPart;
}

BOOL GetFileTime(HANDLE handle, FILETIME* creation, FILETIME* lastAccess, FILETIME* lastWrite) {
    FileObject* file = FileOf(handle);
    if (!file) return Fail(ERROR_INVALID_HANDLE);
    struct statx sx {};
    // AT_EMPTY_PATH with an empty name makes statx describe the descriptor itself.
    if (::statx(file->fd, "", AT_EMPTY_PATH, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return FailErrno();
    auto ts = [](const struct statx_timestamp& t) { return timespec{t.tv_sec, static_cast<long>(t.tv_nsec)}; };
    // The mask says whether the file system supplied a birth time; without that bit stx_btime must
    // not be used.
    if (creation) *creation = ToFileTime(ts((sx.stx_mask & STATX_BTIME) ? sx.stx_btime : sx.stx_ctime));
    if (lastAccess) *lastAccess = ToFileTime(ts(sx.stx_atime));
    if (lastWrite) *lastWrite = ToFileTime(ts(sx.stx_mtime));
    return TRUE;
}

namespace {

// Does the work of LockFile and UnlockFile. The handle's own list is checked first, then the
// kernel is asked, and the list changes only after both agree, so a failure leaves it untouched.
BOOL ChangeLock(HANDLE handle, DWORD offsetLow, DWORD offsetHigh, DWORD countLow, DWORD countHigh, bool lock) {
    FileObject* file = FileOf(handle);
    if (!file) return Fail(ERROR_INVALID_HANDLE);
    const ULONGLONG offset = static_cast<ULONGLONG>(offsetHigh) << 32 | offsetLow;
    const ULONGLONG count = static_cast<ULONGLONG>(countHigh) << 32 | countLow;
    // Keeps offset + count within off_t. The first test makes the subtraction valid, and the limit
    // also keeps the sums in the overlap check from overflowing.
    if (offset > static_cast<ULONGLONG>(INT64_MAX) || count > static_cast<ULONGLONG>(INT64_MAX) - offset)
        return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard<std::mutex> guard(file->lock);
    auto& ranges = file->ranges;
    const auto same = std::find(ranges.begin(), ranges.end(), std::make_pair(offset, count));
    if (lock) {
        // The kernel does not refuse a lock that overlaps one held through the same open file, so
        // this handle's ranges are compared here. With offset 10, count 5 held, a request at 15
        // passes (15 < 15 is false), while one byte at 14 is refused.
        for (const auto& [o, c] : ranges)
            if (offset < o + c && o < offset + count) return Fail(ERROR_LOCK_VIOLATION);
    } else if (same == ranges.end()) {
        return Fail(ERROR_NOT_LOCKED);
    }
    // To fcntl a length of 0 means up to the end of the file and beyond, so an empty range is kept
    // in the list alone.
    if (count > 0) {
        struct flock fl {};
        // A read-only descriptor can hold only a read lock.
        fl.l_type = static_cast<short>(!lock ? F_UNLCK : (file->writable ? F_WRLCK : F_RDLCK));
        fl.l_whence = SEEK_SET;
        fl.l_start = static_cast<off_t>(offset);
        fl.l_len = static_cast<off_t>(count);
        // F_OFD_SETLK does not wait: a conflict with another open file fails at once and becomes
        // ERROR_LOCK_VIOLATION.
        if (::fcntl(file->fd, F_OFD_SETLK, &fl) != 0)
            return (errno == EAGAIN || errno == EACCES) ? Fail(ERROR_LOCK_VIOLATION) : FailErrno();
    }
    if (lock) ranges.emplace_back(offset, count);
    else ranges.erase(same);
    return TRUE;
}

}  // namespace

BOOL LockFile(HANDLE file, DWORD offsetLow, DWORD offsetHigh, DWORD countLow, DWORD countHigh) {
    return ChangeLock(file, offsetLow, offsetHigh, countLow, countHigh, true);
}

BOOL UnlockFile(HANDLE file, DWORD offsetLow, DWORD offsetHigh, DWORD countLow, DWORD countHigh) {
    return ChangeLock(file, offsetLow, offsetHigh, countLow, countHigh, false);
}

DWORD GetFileAttributesW(const WCHAR* path) {
    const std::string native = Native(path);
    struct stat st {};
    if (native.empty() || ::stat(native.c_str(), &st) != 0) {
        // The empty test comes first because stat was then not called and errno says nothing about
        // this path.
        SetLastError(native.empty() || errno == ENOENT ? MissingError(native) : Win32ErrorFromErrno(errno));
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    // Looks at the owner's write bit alone, not at whether this process could write.
    if (!(st.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
    const auto cut = native.find_last_of('/');
    const std::string base = cut == std::string::npos ? native : native.substr(cut + 1);
    if (!base.empty() && base[0] == '.' && base != "." && base != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
    // NORMAL stands for no other attribute, so it is not combined with the rest.
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

BOOL SetFileAttributesW(const WCHAR* path, DWORD attributes) {
    const std::string native = Native(path);
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0) return errno == ENOENT ? Fail(MissingError(native)) : FailErrno();
    mode_t mode = st.st_mode & 07777;
    // READONLY clears write permission for owner, group and others, but its absence gives it back
    // to the owner alone: 0664 becomes 0444 and then 0644.
    if (attributes & FILE_ATTRIBUTE_READONLY) mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else mode |= S_IWUSR;
    return ::chmod(native.c_str(), mode) == 0 ? TRUE : FailErrno();
}

BOOL DeleteFileW(const WCHAR* path) {
    const std::string native = Native(path);
    if (::unlink(native.c_str()) == 0) return TRUE;
    if (errno == ENOENT) return Fail(MissingError(native));
    return FailErrno();
}

BOOL CopyFileW(const WCHAR* from, const WCHAR* to, BOOL failIfExists) {
    const std::string source = Native(from), target = Native(to);
    const int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno == ENOENT ? Fail(MissingError(source)) : FailErrno();
    struct stat st {};
    // Opening a folder read-only succeeds on POSIX, so folders have to be refused here, before the
    // target is created or emptied.
    if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(in);
        return Fail(ERROR_ACCESS_DENIED);
    }
    // O_EXCL makes the existence test and the creation one step. The source's permission bits
    // apply only when the target is new, and the umask still reduces them.
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC),
                           st.st_mode & 0777);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        errno = error;
        return errno == ENOENT ? Fail(MissingError(target)) : FailErrno();
    }
    std::vector<BYTE> piece(std::size_t{1} << 20);
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(in, piece.data(), piece.size());
        if (n < 0 && errno == EINTR) continue;
        // Zero is the end of the source and the one successful way out of the loop.
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (!WriteAll(out, piece.data(), static_cast<std::size_t>(n))) {
            ok = false;
            break;
        }
    }
    // Keeps the errno of a failed read or write, as the calls below may change it.
    const int error = errno;
    // The copy keeps the source's last write time, as on the platform.
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    // Has to follow the last write, which would set a new modification time. Its result is
    // ignored, so a copy without the times still counts as done.
    if (ok) ::futimens(out, times);
    ::close(in);
    if (::close(out) != 0) ok = false;
    if (!ok) {
        ::unlink(target.c_str());
        errno = error;
        return FailErrno();
    }
    return TRUE;
}

// Tries a rename first and copies only when source and target lie on different file systems and
// MOVEFILE_COPY_ALLOWED is set.
BOOL MoveFileExW(const WCHAR* from, const WCHAR* to, DWORD flags) {
    const std::string source = Native(from), target = Native(to);
    // RENAME_NOREPLACE lets the kernel refuse an existing target within the rename itself, leaving
    // no gap between a check and the move.
    const unsigned how = (flags & MOVEFILE_REPLACE_EXISTING) ? 0 : RENAME_NOREPLACE;
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), how) == 0) {
        if (flags & MOVEFILE_WRITE_THROUGH) {
            // Syncing the folder that holds the new name asks for the rename itself to reach the
            // disk. A failure here does not undo the move, so TRUE is still returned.
            const int dir = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (dir >= 0) {
                ::fsync(dir);
                ::close(dir);
            }
        }
        return TRUE;
    }
    if (errno == EEXIST) return Fail(ERROR_ALREADY_EXISTS);
    // ENOENT does not say which path is at fault: if the source exists, the target's folder is the
    // one to look into.
    if (errno == ENOENT) return Fail(MissingError(::access(source.c_str(), F_OK) == 0 ? target : source));
    if (errno == EXDEV && (flags & MOVEFILE_COPY_ALLOWED)) {
        if (!CopyFileW(from, to, (flags & MOVEFILE_REPLACE_EXISTING) ? FALSE : TRUE)) return FALSE;
        // The source goes only after a complete copy. If deleting fails, the call returns FALSE
        // with both files present.
        return DeleteFileW(from);
    }
    return FailErrno();
}

DWORD GetTempPathW(DWORD size, WCHAR* buffer) {
    const char* env = std::getenv("TMPDIR");
    std::string dir = env && *env ? env : "/tmp";
    if (dir.back() != '/') dir.push_back('/');
    const std::u16string text = Utf8ToUtf16(dir);
    // The two results differ by the terminator: for "/tmp/" a size of 5 returns 6 and writes
    // nothing, while a size of 6 fills the buffer and returns 5.
    if (!buffer || size < text.size() + 1) return static_cast<DWORD>(text.size() + 1);
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    return static_cast<DWORD>(text.size());
}

}  // namespace qmdl
