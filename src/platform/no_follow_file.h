// A small file whose name anyone can predict (a lock file beside a shared
// document): opened only as a regular file and never through a symbolic
// link at its last component, so that a link planted under the name cannot
// make the owner write into another file. Reads and writes are positioned.
#pragma once

#include <string_view>

#include "platform/types.h"

namespace qmdl {

class NoFollowFile {
public:
    enum class Disposition { openExisting, openAlways };

    NoFollowFile() = default;
    NoFollowFile(const NoFollowFile&) = delete;
    NoFollowFile& operator=(const NoFollowFile&) = delete;
    ~NoFollowFile() { Close(); }

    // Opens path (UTF-16, handed to the file system as UTF-8) for reading,
    // or for reading and writing; openAlways creates a missing file,
    // exclusively, without truncating an existing one. FALSE with the last
    // error set (ERROR_ACCESS_DENIED for a link or a folder).
    BOOL Open(std::u16string_view path, bool writable, Disposition disposition);
    // Up to count bytes from offset; fewer at the end of the file.
    BOOL ReadAt(ULONGLONG offset, void* buffer, DWORD count, DWORD* read);
    // All count bytes at offset, or FALSE.
    BOOL WriteAt(ULONGLONG offset, const void* data, DWORD count);
    BOOL Close();
    bool IsOpen() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

}  // namespace qmdl
