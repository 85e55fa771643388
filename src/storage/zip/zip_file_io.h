// File access of the zip container: a small file-system interface (open,
// header and stamp queries, exclusive working copies that take a file's
// place in one step), its
// implementation over the Win32 file calls and one in memory, and the I/O
// descriptor through which the zip core reads and writes a container behind
// its 8-byte header.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"
#include "storage/zip/zip_core.h"

namespace qmdl {

// Origins of kvtFile::seek, as the Win32 calls number them.
inline constexpr DWORD kvtSeekBegin = 0;
inline constexpr DWORD kvtSeekCurrent = 1;
inline constexpr DWORD kvtSeekEnd = 2;

// The name of every working copy begins so.
inline constexpr std::u16string_view kvtWorkingCopyPrefix = u"~0x04034b60";

// The folder part of a path with its last separator ('/' or '\\'); empty
// for a bare name.
std::u16string kvtFolderOf(std::u16string_view path);

enum class kvtOpenMode {
    read,       // existing file, reading
    readWrite,  // existing file, reading and writing
    create,     // created when missing, emptied when present; reading and writing
};

// What tells a changed file from the one that was indexed.
struct kvtFileStamp {
    FILETIME lastWrite{};
    DWORD sizeLow = 0;
    DWORD sizeHigh = 0;

    friend bool operator==(const kvtFileStamp&, const kvtFileStamp&) = default;
};

// One open file, no header hidden.
class kvtFile {
public:
    virtual ~kvtFile() = default;
    virtual bool read(void* buffer, DWORD count, DWORD* done) = 0;
    virtual bool write(const void* data, DWORD count, DWORD* done) = 0;
    virtual bool seek(LONGLONG offset, DWORD origin, ULONGLONG* position) = 0;
    // Ends the file at the current position.
    virtual bool setEnd() = 0;
    virtual bool flush() = 0;
    // Flushes and closes; true when everything written reached the file.
    // Later calls answer true and do nothing.
    virtual bool close() = 0;
};

class kvtFileSystem {
public:
    virtual ~kvtFileSystem() = default;

    // Null when the file cannot be opened so.
    virtual std::unique_ptr<kvtFile> open(std::u16string_view path, kvtOpenMode mode) = 0;
    // Up to size bytes from the start of the file; the count read.
    virtual DWORD readStart(std::u16string_view path, BYTE* buffer, DWORD size) = 0;
    // Last-write time and size.
    virtual bool stamp(std::u16string_view path, kvtFileStamp* stamp) = 0;
    // A new file beside target (in its folder, so that it can take target's
    // place in one step), named "~0x04034b60" and a unique part, created
    // exclusively (never an existing file) and open for reading and writing;
    // its path in *path.
    virtual std::unique_ptr<kvtFile> createWorkingCopy(std::u16string_view target, std::u16string* path) = 0;
    // Puts the working copy in target's place, its bytes on the disk first,
    // keeping target's attributes. On failure target is as it was and the
    // working copy stays where it is.
    virtual bool replaceWith(std::u16string_view target, std::u16string_view workingPath, kvtFile& working) = 0;
    virtual bool remove(std::u16string_view path) = 0;

    // Makes target hold every byte of source (read from its start) through a
    // working copy; on failure target is as it was and nothing is left.
    bool replace(std::u16string_view target, kvtFile& source);
};

// The files of the host, over the Win32 file calls.
kvtFileSystem& kvtWin32FileSystem();

// Files held in memory, for tests and fuzzing: a flat map from path to
// bytes. Writes, replacements and new working copies can be made to fail.
class kvtMemoryFileSystem : public kvtFileSystem {
public:
    kvtMemoryFileSystem();
    ~kvtMemoryFileSystem() override;

    void setFile(std::u16string_view path, std::vector<BYTE> bytes);
    bool exists(std::u16string_view path) const;
    std::vector<BYTE> file(std::u16string_view path) const;
    // Every path, in order (working copies included).
    std::vector<std::u16string> paths() const;

    // Writes fail once this many more bytes have been written (all files).
    void setWriteBudget(ULONGLONG bytes) { m_writeBudget = bytes; }
    void setReplaceFails(bool fails) { m_replaceFails = fails; }
    void setWorkingCopyFails(bool fails) { m_workingCopyFails = fails; }

    std::unique_ptr<kvtFile> open(std::u16string_view path, kvtOpenMode mode) override;
    DWORD readStart(std::u16string_view path, BYTE* buffer, DWORD size) override;
    bool stamp(std::u16string_view path, kvtFileStamp* stamp) override;
    std::unique_ptr<kvtFile> createWorkingCopy(std::u16string_view target, std::u16string* path) override;
    bool replaceWith(std::u16string_view target, std::u16string_view workingPath, kvtFile& working) override;
    bool remove(std::u16string_view path) override;

    struct Node;

private:
    friend class kvtMemoryFile;
    bool spend(DWORD count);

    std::map<std::u16string, std::shared_ptr<Node>, std::less<>> m_files;
    ULONGLONG m_clock = 0;
    ULONGLONG m_writeBudget = ~ULONGLONG{0};
    bool m_replaceFails = false;
    bool m_workingCopyFails = false;
    unsigned m_workingCopyCounter = 0;
};

// The container's I/O descriptor. Absolute positions are moved past the
// header; a file opened for creation gets the header (signature, then
// version, both big-endian) written at its start. Reads go through a
// 4096-byte buffer, writes straight to the file. A kept file, when given,
// is what an open for creation writes to (it is not closed with the stream).
class kvtArchiveIo : public zipIoDescriptor {
public:
    static constexpr DWORD kHeaderLength = 8;
    static constexpr DWORD kBufferSize = 4096;

    kvtArchiveIo(kvtFileSystem& fileSystem, DWORD signature, DWORD version, DWORD headerLength = kHeaderLength,
                 kvtFile* keptFile = nullptr);

    // Throws std::logic_error "WP3: Erorr writing file header" when the
    // header of a created file cannot be written.
    std::unique_ptr<zipIoStream> open(std::u16string_view name, int mode) override;

    DWORD signature() const { return m_signature; }
    DWORD version() const { return m_version; }

private:
    kvtFileSystem& m_fileSystem;
    DWORD m_signature;
    DWORD m_version;
    DWORD m_headerLength;
    kvtFile* m_keptFile;
};

}  // namespace qmdl
