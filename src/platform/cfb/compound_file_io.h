// The byte array under a compound file opened by path: an ILockBytes over a
// POSIX descriptor, and the safe temporary files that commits write into.
#pragma once

#include <atomic>
#include <string>

#include "platform/cfb/storage_interfaces.h"

namespace qmdl::cfb {

// The folder part of a path ("." when there is none).
std::string FolderOf(const std::string& path);

// The STG_E_ code that an errno value stands for.
HRESULT StgErrorFromErrno(int error);

class FileLockBytes final : public ILockBytes {
public:
    // Opens path (UTF-8) for reading, or for reading and writing. create:
    // 0 the file must exist, 1 create or truncate, 2 create, failing if it
    // exists.
    static HRESULT Open(const std::string& path, bool writable, int create, FileLockBytes** out);
    // A new file created exclusively in folder (null: TMPDIR or /tmp), named
    // from prefix and random characters. unlinked: removed from the folder
    // at once, so that only the descriptor reaches it.
    static HRESULT CreateTemporary(const std::string& folder, const std::string& prefix, bool unlinked,
                                   FileLockBytes** out);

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

    const std::string& path() const { return m_path; }
    int descriptor() const { return m_fd; }
    // Moves this (temporary) file over target, durably: the bytes are
    // flushed, the mode bits of mode copied, then the name replaced.
    HRESULT ReplaceFile(const std::string& target, unsigned mode);

private:
    FileLockBytes(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
    virtual ~FileLockBytes();

    int m_fd;
    std::string m_path;
    std::atomic<ULONG> m_refs{1};
};

}  // namespace qmdl::cfb
