// The zip reader and writer inside a container: the classic zip layout
// (local headers, central directory, end record; 32-bit sizes and offsets;
// stored and deflate; one disk), with two twists that keep containers away
// from ordinary zip tools: the signature of each record kind is given when
// the archive is opened, and every file access goes through an I/O
// descriptor supplied by the container. Failures are answered as values;
// nothing here throws on its own (an I/O descriptor may).
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/types.h"

namespace qmdl {

// ---------------------------------------------------------------------------
// File access

// Mode flags of zipIoDescriptor::open.
inline constexpr int ZLIB_FILEFUNC_MODE_READ = 1;
inline constexpr int ZLIB_FILEFUNC_MODE_WRITE = 2;
inline constexpr int ZLIB_FILEFUNC_MODE_EXISTING = 4;
inline constexpr int ZLIB_FILEFUNC_MODE_CREATE = 8;

inline constexpr int ZLIB_FILEFUNC_SEEK_SET = 0;
inline constexpr int ZLIB_FILEFUNC_SEEK_CUR = 1;
inline constexpr int ZLIB_FILEFUNC_SEEK_END = 2;

// One open file as the core sees it. Positions count in the archive's own
// coordinates (a container's header is hidden by its descriptor).
class zipIoStream {
public:
    virtual ~zipIoStream() = default;
    // Bytes transferred; fewer than asked means the end of the file or a failure.
    virtual ULONG read(void* buffer, ULONG size) = 0;
    virtual ULONG write(const void* data, ULONG size) = 0;
    // -1 on failure.
    virtual LONGLONG tell() = 0;
    // 0 on success, -1 on failure.
    virtual LONG seek(LONGLONG offset, int origin) = 0;
    // 0 when everything written reached the file, else -1. Called once.
    virtual int close() = 0;
    virtual int error() = 0;
};

// Opens files by wide name for the core.
class zipIoDescriptor {
public:
    virtual ~zipIoDescriptor() = default;
    // Null when the file cannot be opened.
    virtual std::unique_ptr<zipIoStream> open(std::u16string_view name, int mode) = 0;
};

// Without a descriptor the core opens plain files by wide path, with no
// header in front of the archive.
zipIoDescriptor& zipDefaultIo();

// ---------------------------------------------------------------------------
// Result values

inline constexpr int ZIP_OK = 0;
inline constexpr int ZIP_ERRNO = -1;
inline constexpr int ZIP_PARAMERROR = -102;
inline constexpr int ZIP_BADZIPFILE = -103;
inline constexpr int ZIP_INTERNALERROR = -104;

inline constexpr int UNZ_OK = 0;
inline constexpr int UNZ_EOF = 0;
inline constexpr int UNZ_ERRNO = -1;
inline constexpr int UNZ_END_OF_LIST_OF_FILE = -100;
inline constexpr int UNZ_PARAMERROR = -102;
inline constexpr int UNZ_BADZIPFILE = -103;
inline constexpr int UNZ_INTERNALERROR = -104;
inline constexpr int UNZ_CRCERROR = -105;

// Names given to unzLocateFile must be shorter than this.
inline constexpr int UNZ_MAXFILENAMEINZIP = 256;

// Standard record signatures, for reference and for tools that patch them.
inline constexpr DWORD kZipLocalHeaderSignature = 0x04034B50u;
inline constexpr DWORD kZipCentralHeaderSignature = 0x02014B50u;
inline constexpr DWORD kZipEndRecordSignature = 0x06054B50u;

// ---------------------------------------------------------------------------
// Records

struct tm_zip {
    UINT tm_sec = 0;   // 0-59
    UINT tm_min = 0;   // 0-59
    UINT tm_hour = 0;  // 0-23
    UINT tm_mday = 0;  // 1-31
    UINT tm_mon = 0;   // 0-11
    UINT tm_year = 0;  // e.g. 1980
};
using tm_unz = tm_zip;

struct zip_fileinfo {
    tm_zip tmz_date;
    ULONG dosDate = 0;  // used when not 0, else made from tmz_date
    ULONG internal_fa = 0;
    ULONG external_fa = 0;
};

// The fields of a central directory record, in its order.
struct unz_file_info {
    ULONG version = 0;
    ULONG version_needed = 0;
    ULONG flag = 0;
    ULONG compression_method = 0;
    ULONG dosDate = 0;
    ULONG crc = 0;
    ULONG compressed_size = 0;
    ULONG uncompressed_size = 0;
    ULONG size_filename = 0;
    ULONG size_file_extra = 0;
    ULONG size_file_comment = 0;
    ULONG disk_num_start = 0;
    ULONG internal_fa = 0;
    ULONG external_fa = 0;
    tm_unz tmu_date;
};

// The reader standing on one entry; the container keeps one per entry so
// that opening an entry needs no walk of the directory.
struct unz_entry_state {
    ULONG num_file = 0;
    ULONGLONG pos_in_central_dir = 0;
    unz_file_info cur_file_info;
    ULONG offset_curfile = 0;  // of the local header
    bool current_file_ok = false;
};

// DOS date in the high half, DOS time in the low half.
ULONG zipDosDateFromTm(const tm_zip& date);

// ---------------------------------------------------------------------------
// Writer

struct zip_internal;
using zipFile = zip_internal*;

// Creates an archive (append mode 0 only); globalComment, when given, gets
// null (a new archive has none). Null when the file cannot be opened.
zipFile zipOpen2(std::u16string_view path, int append, const char** globalComment, zipIoDescriptor* io,
                 DWORD localSignature, DWORD centralSignature, DWORD endSignature);

// name: zero-terminated bytes (null counts as empty). Method 0 or 8; for 8
// without raw a raw deflate stream is started with the level, window bits
// (negated when positive), memory level and strategy. No encryption: a
// password is refused.
int zipOpenNewFileInZip3(zipFile file, const char* name, const zip_fileinfo* info, const void* extraLocal,
                         UINT sizeExtraLocal, const void* extraGlobal, UINT sizeExtraGlobal, const char* comment,
                         int method, int level, int raw, int windowBits, int memLevel, int strategy,
                         const char* password, ULONG crcForCrypting);
int zipWriteInFileInZip(zipFile file, const void* data, UINT length);
// Raw entries take their uncompressed size and CRC-32 from the caller.
int zipCloseFileInZipRaw(zipFile file, ULONG uncompressedSize, ULONG crc32);
int zipCloseFileInZip(zipFile file);
// Writes the central directory and the end record, closes the file and frees
// the handle (whatever the answer).
int zipClose(zipFile file, const char* globalComment);

// ---------------------------------------------------------------------------
// Reader

struct unz_internal;
using unzFile = unz_internal*;

// Null when the file cannot be opened or holds no end record with the given
// signature. Stands on the first entry.
unzFile unzOpen2(std::u16string_view path, zipIoDescriptor* io, DWORD localSignature, DWORD centralSignature,
                 DWORD endSignature);
int unzClose(unzFile file);

// Number of entries and comment length of the end record.
int unzGetGlobalInfo(unzFile file, ULONG* numberEntry, ULONG* sizeComment);

int unzGoToFirstFile(unzFile file);
int unzGoToNextFile(unzFile file);
// Copies at most nameSize bytes of the name and terminates it when room is
// left; likewise the extra field and the comment.
int unzGetCurrentFileInfo(unzFile file, unz_file_info* info, char* name, ULONG nameSize, void* extra,
                          ULONG extraSize, char* comment, ULONG commentSize);
// caseSensitivity 1: exact, else ignoring ASCII case. UNZ_END_OF_LIST_OF_FILE
// (position kept) when absent; UNZ_PARAMERROR for names of 256 bytes or more.
int unzLocateFile(unzFile file, const char* name, int caseSensitivity);

// A new copy of the reader's position; null when memory runs out.
std::unique_ptr<unz_entry_state> unzSaveEntryState(unzFile file);
int unzRestoreEntryState(const unz_entry_state& state, unzFile file);

// With raw, the compressed bytes are delivered as stored, and method and
// level (when given) receive the entry's method and deflate level.
int unzOpenCurrentFile3(unzFile file, int* method, int* level, int raw, const char* password);
// Bytes delivered, 0 at the end of the entry, or a negative error.
int unzReadCurrentFile(unzFile file, void* buffer, UINT length);
// UNZ_CRCERROR when the whole entry was read (not raw) and its CRC differs.
int unzCloseCurrentFile(unzFile file);

// Deleters for owning the handles.
struct zipFileCloser {
    void operator()(zipFile file) const { zipClose(file, nullptr); }
};
struct unzFileCloser {
    void operator()(unzFile file) const { unzClose(file); }
};
using zipFilePtr = std::unique_ptr<zip_internal, zipFileCloser>;
using unzFilePtr = std::unique_ptr<unz_internal, unzFileCloser>;

}  // namespace qmdl
