// The container's file access over the Win32 file calls.
#include <atomic>
#include <random>
#include <string>

#include "framework/cstring.h"
#include "platform/library_global.h"
#include "platform/utf_conversion.h"
#include "platform/win32_file.h"
#include "storage/zip/zip_file_io.h"

namespace qmdl {

namespace {

// With this sharing an open still succeeds while another handle holds the file for writing;
// leaving out the write share would make it fail with a sharing violation.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// CreateFileW reports failure as INVALID_HANDLE_VALUE and not as null, so both values count as no
// handle.
bool IsOpen(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }

// Owns one handle.
class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : m_h(h) {}
    ~Handle() { reset(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return m_h; }
    bool valid() const { return IsOpen(m_h); }
    // Closes the held handle before taking the new one. An empty holder reports success, and m_h
    // is overwritten even when CloseHandle fails, so the same handle is never closed twice.
    bool reset(HANDLE h = INVALID_HANDLE_VALUE) {
        const bool ok = !valid() || CloseHandle(m_h);
        m_h = h;
        return ok;
    }

private:
    HANDLE m_h;
};

// Loops because ReadFile may deliver fewer bytes than asked. The end of the file is no failure:
// for a file of 300 bytes and size 1024, the first pass gets 300, the second gets 0, and the
// result is true with *got at 300. Callers must go by *got and not by a full buffer.
bool ReadFully(HANDLE h, BYTE* buffer, DWORD size, DWORD* got) {
    *got = 0;
    while (*got < size) {
        DWORD n = 0;
        if (!ReadFile(h, buffer + *got, size - *got, &n, nullptr)) return false;
        if (n == 0) break;
        *got += n;
    }
    return true;
}

class Win32File final : public kvtFile {
public:
    Win32File(HANDLE h, bool writable) : m_handle(h), m_writable(writable) {}
    ~Win32File() override { m_handle.reset(); }

    // One ReadFile call, so the count may come back short. *done is zeroed first, which makes a
    // closed file report 0 bytes along with false.
    bool read(void* buffer, DWORD count, DWORD* done) override {
        *done = 0;
        return m_handle.valid() && ReadFile(m_handle.get(), buffer, count, done, nullptr);
    }
    bool write(const void* data, DWORD count, DWORD* done) override {
        *done = 0;
        return m_handle.valid() && WriteFile(m_handle.get(), data, count, done, nullptr);
    }
    // The origin goes to SetFilePointerEx unchanged, so callers must pass the Win32 values
    // FILE_BEGIN, FILE_CURRENT or FILE_END. On failure *position is left untouched.
    bool seek(LONGLONG offset, DWORD origin, ULONGLONG* position) override {
        if (!m_handle.valid()) return false;
        LARGE_INTEGER distance;
        distance.QuadPart = offset;
        LARGE_INTEGER now;
        if (!SetFilePointerEx(m_handle.get(), distance, &now, origin)) return false;
        if (position) *position = static_cast<ULONGLONG>(now.QuadPart);
        return true;
    }
    // Cuts or extends the file at the current position, so a seek to the wanted length has to come
    // first.
    bool setEnd() override { return m_handle.valid() && SetEndOfFile(m_handle.get()); }
    bool flush() override {
        if (!m_handle.valid()) return false;
        // FlushFileBuffers needs write access and would fail on a handle opened for reading, so
        // such a file answers true without the call.
        return !m_writable || FlushFileBuffers(m_handle.get());
    }
    bool close() override {
        if (!m_handle.valid()) return true;
        const bool flushed = flush();
        // The reset stands first in the condition so that the handle is closed even when the flush
        // failed. Closing a second time finds no handle and answers true.
        return m_handle.reset() && flushed;
    }

private:
    Handle m_handle;
    bool m_writable;
};

// A name that nobody else is likely to pick; exclusivity comes from CREATE_NEW.
std::u16string UniqueSuffix() {
    // Seeded once per process; the step is odd, so the counter runs through all 2^32 values before
    // one repeats.
    static std::atomic<unsigned> counter{std::random_device{}()};
    const unsigned value = counter.fetch_add(0x9E3779B9u) ^ GetCurrentThreadId();
    char text[16];
    static const char digits[] = "0123456789ABCDEF";
    // Takes the hex digits from the top down: k = 0 shifts by 28, k = 7 by 0, so 0x0000ABCD
    // becomes 0000ABCD, leading zeros included. No terminator is written, hence the explicit
    // length 8 below.
    for (int k = 0; k < 8; ++k) text[k] = digits[(value >> (28 - 4 * k)) & 15];
    return Utf8ToUtf16(std::string_view(text, 8)) + u".tmp";
}

// Creates folder + prefix + a unique suffix, never opening an existing file.
HANDLE CreateExclusive(const std::u16string& folder, std::u16string_view prefix, std::u16string* path) {
    for (int attempt = 0; attempt < 64; ++attempt) {
        std::u16string name = folder + std::u16string(prefix) + UniqueSuffix();
        HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                               FILE_FLAG_RANDOM_ACCESS | FILE_ATTRIBUTE_NORMAL, nullptr);
        if (IsOpen(h)) {
            *path = std::move(name);
            return h;
        }
        // Only a name already taken is worth another suffix. Other errors, such as a missing
        // folder or denied access, would most likely meet the next name too, so the loop ends at
        // once.
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    return INVALID_HANDLE_VALUE;
}

HANDLE OpenForQuery(std::u16string_view path) {
    const std::u16string name(path);
    return CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_RANDOM_ACCESS, nullptr);
}

class Win32FileSystem final : public kvtFileSystem {
public:
    std::unique_ptr<kvtFile> open(std::u16string_view path, kvtOpenMode mode) override {
        const std::u16string name(path);
        DWORD access = GENERIC_READ, share = kShareAll, disposition = OPEN_EXISTING;
        if (mode == kvtOpenMode::readWrite) access |= GENERIC_WRITE;
        if (mode == kvtOpenMode::create) {
            // OPEN_ALWAYS keeps the content of a file that already exists; a caller that writes
            // less than was there must shorten it with setEnd.
            access |= GENERIC_WRITE;
            share = FILE_SHARE_READ;
            disposition = OPEN_ALWAYS;
        }
        HANDLE h = CreateFileW(name.c_str(), access, share, nullptr, disposition, FILE_FLAG_RANDOM_ACCESS, nullptr);
        if (!IsOpen(h)) return nullptr;
        return std::make_unique<Win32File>(h, mode != kvtOpenMode::read);
    }

    // Answers 0 both for an empty file and for one that can't be opened or read, even if a failing
    // read had already put some bytes into the buffer.
    DWORD readStart(std::u16string_view path, BYTE* buffer, DWORD size) override {
        Handle file(OpenForQuery(path));
        DWORD got = 0;
        return file.valid() && ReadFully(file.get(), buffer, size, &got) ? got : 0;
    }

    bool stamp(std::u16string_view path, kvtFileStamp* stamp) override {
        Handle file(OpenForQuery(path));
        LARGE_INTEGER size;
        if (!file.valid() || !GetFileTime(file.get(), nullptr, nullptr, &stamp->lastWrite) ||
            !GetFileSizeEx(file.get(), &size))
            return false;
        // Splits the 64-bit size into two halves: 5 GiB is 0x140000000, which gives sizeLow
        // 0x40000000 and sizeHigh 1.
        stamp->sizeLow = static_cast<DWORD>(size.QuadPart);
        stamp->sizeHigh = static_cast<DWORD>(static_cast<ULONGLONG>(size.QuadPart) >> 32);
        return true;
    }

    // The new file is empty, as nothing of the target is copied into it. *path is set only on
    // success.
    std::unique_ptr<kvtFile> createWorkingCopy(std::u16string_view target, std::u16string* path) override {
        std::u16string name;
        HANDLE h = CreateExclusive(kvtFolderOf(target), kvtWorkingCopyPrefix, &name);
        if (!IsOpen(h)) return nullptr;
        if (path) *path = name;
        return std::make_unique<Win32File>(h, true);
    }

    // The working copy reaches the disk before it takes the target's name in
    // one rename: a failure at any point leaves the target as it was.
    bool replaceWith(std::u16string_view target, std::u16string_view workingPath, kvtFile& working) override {
        const std::u16string to(target), from(workingPath);
        if (!working.flush()) return false;
        // Read before the rename, because afterwards the name belongs to the former working copy
        // and its attributes. A target that did not exist gives INVALID_FILE_ATTRIBUTES, and then
        // none are set.
        const DWORD attributes = GetFileAttributesW(to.c_str());
        if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return false;
        if (attributes != INVALID_FILE_ATTRIBUTES) SetFileAttributesW(to.c_str(), attributes);
        return true;
    }

    bool remove(std::u16string_view path) override {
        const std::u16string name(path);
        return DeleteFileW(name.c_str());
    }
};

}  // namespace

// Never destroyed (they hold nothing): storages that the start-up unit
// closes at unload still read and write through them.
kvtFileSystem& kvtWin32FileSystem() {
    static suNeverDestroyed<Win32FileSystem> files;
    return files.get();
}

zipIoDescriptor& zipDefaultIo() {
    static suNeverDestroyed<kvtArchiveIo> io(kvtWin32FileSystem(), 0, 0, 0);
    return io.get();
}

}  // namespace qmdl
