#include "storage/zip/zip_core.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace qmdl {

namespace {

constexpr ULONG kBufferSize = 16384;   // deflate output, inflate input
constexpr ULONG kLocalHeaderSize = 30;
constexpr ULONG kCentralHeaderSize = 46;
constexpr ULONG kEndRecordSize = 22;
constexpr ULONG kSearchWindow = 1024;  // end-record search steps back this far at a time
constexpr ULONG kMaxSearchBack = 0xFFFF;
// The central directory is read into memory in pieces of this size (in one
// piece when it is smaller: about 14,000 entries of the container's names),
// so that a walk makes one read per piece instead of several per record,
// while a reader kept open holds no more than a piece. Every record (46
// bytes and three fields of at most 65535 bytes) fits in one piece.
constexpr ULONG kDirectoryPiece = 1u << 20;
constexpr ULONG kVersionNeeded = 20;

void Put16(BYTE* p, ULONG v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}
void Put32(BYTE* p, ULONG v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
    p[3] = static_cast<BYTE>(v >> 24);
}
ULONG Get16(const BYTE* p) { return static_cast<ULONG>(p[0]) | static_cast<ULONG>(p[1]) << 8; }
ULONG Get32(const BYTE* p) {
    return static_cast<ULONG>(p[0]) | static_cast<ULONG>(p[1]) << 8 | static_cast<ULONG>(p[2]) << 16 |
           static_cast<ULONG>(p[3]) << 24;
}

// A value too wide for its field is stored as all ones.
ULONG Clamp32(ULONGLONG v) { return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<ULONG>(v); }
ULONG Clamp16(ULONGLONG v) { return v > 0xFFFFu ? 0xFFFFu : static_cast<ULONG>(v); }

// The CRC-32 of zip and zlib; libdeflate computes the same values about
// twice as fast, which shows in reading large entries.
ULONG UpdateCrc(ULONG crc, const void* data, std::size_t size) {
    return static_cast<ULONG>(libdeflate_crc32(crc, data, size));
}

bool ReadExact(zipIoStream& file, void* buffer, ULONG size) { return file.read(buffer, size) == size; }
bool WriteExact(zipIoStream& file, const void* data, ULONG size) { return file.write(data, size) == size; }

// Flag bits 1-2 record the deflate level; the reader gives the level back.
ULONG FlagFromLevel(int level) {
    if (level == 8 || level == 9) return 2;
    if (level == 2) return 4;
    if (level == 1) return 6;
    return 0;
}
int LevelFromFlag(ULONG flag) {
    switch (flag & 6) {
    case 6: return 1;
    case 4: return 2;
    case 2: return 9;
    default: return 6;
    }
}

}  // namespace

ULONG zipDosDateFromTm(const tm_zip& date) {
    ULONG year = date.tm_year;
    if (year >= 1980) year -= 1980;
    else if (year >= 80) year -= 80;
    const ULONG day = date.tm_mday + 32 * (date.tm_mon + 1) + 512 * year;
    const ULONG time = date.tm_sec / 2 + 32 * date.tm_min + 2048 * date.tm_hour;
    return (day << 16 | (time & 0xFFFF)) & 0xFFFFFFFFu;
}

// ===========================================================================
// Writer

struct zip_internal {
    std::unique_ptr<zipIoStream> file;
    DWORD localSignature = 0;
    DWORD centralSignature = 0;
    DWORD endSignature = 0;
    std::vector<BYTE> centralDir;
    ULONGLONG beginPos = 0;
    ULONGLONG numberEntry = 0;

    // The entry in progress.
    bool inOpenedFile = false;
    std::vector<BYTE> centralHeader;
    ULONGLONG posLocalHeader = 0;
    int method = 0;
    bool raw = false;
    z_stream stream{};
    bool deflateStarted = false;
    std::vector<BYTE> buffer;
    ULONG crc = 0;
    ULONGLONG totalIn = 0;
    ULONGLONG totalOut = 0;

    ~zip_internal() { EndDeflate(); }

    void EndDeflate() {
        if (deflateStarted) deflateEnd(&stream);
        deflateStarted = false;
    }
    ULONG Buffered() const { return kBufferSize - stream.avail_out; }
    int FlushBuffer() {
        const ULONG n = Buffered();
        if (n && !WriteExact(*file, buffer.data(), n)) return ZIP_ERRNO;
        totalOut += n;
        stream.next_out = buffer.data();
        stream.avail_out = kBufferSize;
        return ZIP_OK;
    }
};

zipFile zipOpen2(std::u16string_view path, int append, const char** globalComment, zipIoDescriptor* io,
                 DWORD localSignature, DWORD centralSignature, DWORD endSignature) {
    if (globalComment) *globalComment = nullptr;
    if (append != 0) return nullptr;
    zipIoDescriptor& access = io ? *io : zipDefaultIo();
    std::unique_ptr<zip_internal> zi(new (std::nothrow) zip_internal);
    if (!zi) return nullptr;
    try {
        zi->buffer.resize(kBufferSize);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    zi->file = access.open(path, ZLIB_FILEFUNC_MODE_READ | ZLIB_FILEFUNC_MODE_WRITE | ZLIB_FILEFUNC_MODE_CREATE);
    if (!zi->file) return nullptr;
    const LONGLONG pos = zi->file->tell();
    if (pos < 0) {
        zi->file->close();
        return nullptr;
    }
    zi->beginPos = static_cast<ULONGLONG>(pos);
    zi->localSignature = localSignature;
    zi->centralSignature = centralSignature;
    zi->endSignature = endSignature;
    return zi.release();
}

int zipOpenNewFileInZip3(zipFile zi, const char* name, const zip_fileinfo* info, const void* extraLocal,
                         UINT sizeExtraLocal, const void* extraGlobal, UINT sizeExtraGlobal, const char* comment,
                         int method, int level, int raw, int windowBits, int memLevel, int strategy,
                         const char* password, ULONG /*crcForCrypting*/) {
    if (!zi) return ZIP_PARAMERROR;
    if (method != 0 && method != Z_DEFLATED) return ZIP_PARAMERROR;
    if (password) return ZIP_PARAMERROR;  // this core never encrypts
    if (zi->inOpenedFile) {
        const int err = zipCloseFileInZip(zi);
        if (err != ZIP_OK) return err;
    }
    if (!name) name = "";
    if (!extraLocal) sizeExtraLocal = 0;
    if (!extraGlobal) sizeExtraGlobal = 0;
    const std::size_t nameLength = std::strlen(name);
    const std::size_t commentLength = comment ? std::strlen(comment) : 0;
    if (nameLength > 0xFFFF || commentLength > 0xFFFF || sizeExtraLocal > 0xFFFF || sizeExtraGlobal > 0xFFFF)
        return ZIP_PARAMERROR;

    const ULONG dosDate = info ? (info->dosDate ? info->dosDate : zipDosDateFromTm(info->tmz_date)) : 0;
    const ULONG flag = FlagFromLevel(level);
    const LONGLONG pos = zi->file->tell();
    if (pos < 0) return ZIP_ERRNO;

    try {
        auto& ch = zi->centralHeader;
        ch.assign(kCentralHeaderSize + nameLength + sizeExtraGlobal + commentLength, 0);
        Put32(&ch[0], zi->centralSignature);
        Put16(&ch[4], 0);  // made by
        Put16(&ch[6], kVersionNeeded);
        Put16(&ch[8], flag);
        Put16(&ch[10], static_cast<ULONG>(method));
        Put32(&ch[12], dosDate);
        Put16(&ch[28], static_cast<ULONG>(nameLength));
        Put16(&ch[30], sizeExtraGlobal);
        Put16(&ch[32], static_cast<ULONG>(commentLength));
        Put16(&ch[34], 0);
        Put16(&ch[36], info ? info->internal_fa : 0);
        Put32(&ch[38], info ? info->external_fa : 0);
        Put32(&ch[42], Clamp32(static_cast<ULONGLONG>(pos) - zi->beginPos));
        std::memcpy(&ch[kCentralHeaderSize], name, nameLength);
        if (sizeExtraGlobal) std::memcpy(&ch[kCentralHeaderSize + nameLength], extraGlobal, sizeExtraGlobal);
        if (commentLength)
            std::memcpy(&ch[kCentralHeaderSize + nameLength + sizeExtraGlobal], comment, commentLength);

        std::vector<BYTE> local(kLocalHeaderSize + nameLength + sizeExtraLocal, 0);
        Put32(&local[0], zi->localSignature);
        Put16(&local[4], kVersionNeeded);
        Put16(&local[6], flag);
        Put16(&local[8], static_cast<ULONG>(method));
        Put32(&local[10], dosDate);
        // CRC and sizes stay 0 until the entry is closed.
        Put16(&local[26], static_cast<ULONG>(nameLength));
        Put16(&local[28], sizeExtraLocal);
        std::memcpy(&local[kLocalHeaderSize], name, nameLength);
        if (sizeExtraLocal) std::memcpy(&local[kLocalHeaderSize + nameLength], extraLocal, sizeExtraLocal);
        if (!WriteExact(*zi->file, local.data(), static_cast<ULONG>(local.size()))) return ZIP_ERRNO;
    } catch (const std::bad_alloc&) {
        return ZIP_INTERNALERROR;
    }

    zi->posLocalHeader = static_cast<ULONGLONG>(pos);
    zi->method = method;
    zi->raw = raw != 0;
    zi->crc = 0;
    zi->totalIn = 0;
    zi->totalOut = 0;
    zi->stream = z_stream{};
    zi->stream.next_out = zi->buffer.data();
    zi->stream.avail_out = kBufferSize;
    if (method == Z_DEFLATED && !zi->raw) {
        if (windowBits > 0) windowBits = -windowBits;
        if (deflateInit2(&zi->stream, level, Z_DEFLATED, windowBits, memLevel, strategy) != Z_OK)
            return ZIP_INTERNALERROR;
        zi->stream.next_out = zi->buffer.data();
        zi->stream.avail_out = kBufferSize;
        zi->deflateStarted = true;
    }
    zi->inOpenedFile = true;
    return ZIP_OK;
}

int zipWriteInFileInZip(zipFile zi, const void* data, UINT length) {
    if (!zi || !zi->inOpenedFile) return ZIP_PARAMERROR;
    if (length == 0) return ZIP_OK;
    if (!data) return ZIP_PARAMERROR;
    zi->crc = UpdateCrc(zi->crc, data, length);
    zi->totalIn += length;
    zi->stream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    zi->stream.avail_in = length;
    while (zi->stream.avail_in > 0) {
        // Bytes that need no encoding go straight to the file when nothing
        // is buffered and there is at least a buffer's worth.
        if (!zi->deflateStarted && zi->Buffered() == 0 && zi->stream.avail_in >= kBufferSize) {
            const ULONG n = zi->stream.avail_in;
            if (!WriteExact(*zi->file, zi->stream.next_in, n)) return ZIP_ERRNO;
            zi->totalOut += n;
            zi->stream.next_in += n;
            zi->stream.avail_in = 0;
            break;
        }
        if (zi->stream.avail_out == 0) {
            const int err = zi->FlushBuffer();
            if (err != ZIP_OK) return err;
        }
        if (zi->deflateStarted) {
            if (deflate(&zi->stream, Z_NO_FLUSH) != Z_OK) return ZIP_INTERNALERROR;
        } else {
            const ULONG n = std::min(zi->stream.avail_in, zi->stream.avail_out);
            std::memcpy(zi->stream.next_out, zi->stream.next_in, n);
            zi->stream.next_in += n;
            zi->stream.avail_in -= n;
            zi->stream.next_out += n;
            zi->stream.avail_out -= n;
        }
    }
    return ZIP_OK;
}

int zipCloseFileInZipRaw(zipFile zi, ULONG uncompressedSize, ULONG crc) {
    if (!zi || !zi->inOpenedFile) return ZIP_PARAMERROR;
    zi->inOpenedFile = false;
    int err = ZIP_OK;
    bool text = false;
    if (zi->deflateStarted) {
        zi->stream.avail_in = 0;
        for (;;) {
            if (zi->stream.avail_out == 0) {
                err = zi->FlushBuffer();
                if (err != ZIP_OK) break;
            }
            const int z = deflate(&zi->stream, Z_FINISH);
            if (z == Z_STREAM_END) break;
            if (z != Z_OK) {
                err = ZIP_INTERNALERROR;
                break;
            }
        }
        text = zi->stream.data_type == Z_TEXT;
        zi->EndDeflate();
    }
    if (err == ZIP_OK) err = zi->FlushBuffer();
    if (err != ZIP_OK) return err;

    if (!zi->raw) {
        crc = zi->crc;
        uncompressedSize = Clamp32(zi->totalIn);
    }
    const ULONG compressedSize = Clamp32(zi->totalOut);
    auto& ch = zi->centralHeader;
    Put32(&ch[16], crc);
    Put32(&ch[20], compressedSize);
    Put32(&ch[24], uncompressedSize);
    if (text) Put16(&ch[36], 1);
    try {
        zi->centralDir.insert(zi->centralDir.end(), ch.begin(), ch.end());
    } catch (const std::bad_alloc&) {
        return ZIP_INTERNALERROR;
    }

    const LONGLONG end = zi->file->tell();
    if (end < 0) return ZIP_ERRNO;
    BYTE patch[12];
    Put32(&patch[0], crc);
    Put32(&patch[4], compressedSize);
    Put32(&patch[8], uncompressedSize);
    if (zi->file->seek(static_cast<LONGLONG>(zi->posLocalHeader + 14), ZLIB_FILEFUNC_SEEK_SET) != 0 ||
        !WriteExact(*zi->file, patch, sizeof patch) || zi->file->seek(end, ZLIB_FILEFUNC_SEEK_SET) != 0)
        return ZIP_ERRNO;
    ++zi->numberEntry;
    return ZIP_OK;
}

int zipCloseFileInZip(zipFile zi) { return zipCloseFileInZipRaw(zi, 0, 0); }

int zipClose(zipFile handle, const char* globalComment) {
    if (!handle) return ZIP_PARAMERROR;
    std::unique_ptr<zip_internal> zi(handle);
    int err = ZIP_OK;
    if (zi->inOpenedFile) err = zipCloseFileInZip(zi.get());

    const std::size_t commentLength = globalComment ? std::strlen(globalComment) : 0;
    if (err == ZIP_OK && commentLength > 0xFFFF) err = ZIP_PARAMERROR;
    LONGLONG centralPos = -1;
    if (err == ZIP_OK) {
        centralPos = zi->file->tell();
        if (centralPos < 0) err = ZIP_ERRNO;
    }
    if (err == ZIP_OK && !zi->centralDir.empty() &&
        !WriteExact(*zi->file, zi->centralDir.data(), static_cast<ULONG>(zi->centralDir.size())))
        err = ZIP_ERRNO;
    if (err == ZIP_OK) {
        BYTE end[kEndRecordSize];
        Put32(&end[0], zi->endSignature);
        Put16(&end[4], 0);
        Put16(&end[6], 0);
        Put16(&end[8], Clamp16(zi->numberEntry));
        Put16(&end[10], Clamp16(zi->numberEntry));
        Put32(&end[12], Clamp32(zi->centralDir.size()));
        Put32(&end[16], Clamp32(static_cast<ULONGLONG>(centralPos) - zi->beginPos));
        Put16(&end[20], static_cast<ULONG>(commentLength));
        if (!WriteExact(*zi->file, end, sizeof end)) err = ZIP_ERRNO;
        if (err == ZIP_OK && commentLength &&
            !WriteExact(*zi->file, globalComment, static_cast<ULONG>(commentLength)))
            err = ZIP_ERRNO;
    }
    if (zi->file->close() != 0 && err == ZIP_OK) err = ZIP_ERRNO;
    return err;
}

// ===========================================================================
// Reader

namespace {

struct unz_read_info {
    std::vector<BYTE> buffer;
    z_stream stream{};
    bool inflateStarted = false;
    ULONGLONG posInZipfile = 0;  // next compressed byte, archive coordinates
    ULONG crc = 0;
    ULONG crcWait = 0;
    ULONGLONG restCompressed = 0;
    ULONGLONG restUncompressed = 0;
    ULONGLONG compressedSize = 0;
    ULONG method = 0;
    bool raw = false;
    bool finished = false;  // inflate reached the end of the deflate stream

    ~unz_read_info() {
        if (inflateStarted) inflateEnd(&stream);
    }
};

}  // namespace

struct unz_internal {
    std::unique_ptr<zipIoStream> file;
    DWORD localSignature = 0;
    DWORD centralSignature = 0;
    DWORD endSignature = 0;
    ULONG numberEntry = 0;
    ULONG sizeComment = 0;
    ULONGLONG fileSize = 0;
    ULONGLONG byteBefore = 0;   // added to every offset read from a record
    ULONGLONG centralPos = 0;   // of the end record; the directory must end here
    ULONG sizeCentralDir = 0;
    ULONG offsetCentralDir = 0;

    // The piece of the central directory in memory: pieceLength bytes from
    // archive position pieceAt (the vector may be longer).
    std::vector<BYTE> piece;
    ULONGLONG pieceAt = 0;
    ULONG pieceLength = 0;

    unz_entry_state current;
    std::unique_ptr<unz_read_info> read;
};

namespace {

// Finds the last end record within the final 65535 bytes, reading windows
// that step back from the end; 0 with found false when there is none.
bool SearchCentralDir(unz_internal& s, ULONGLONG* position) {
    const ULONGLONG size = s.fileSize;
    const ULONGLONG maxBack = std::min<ULONGLONG>(kMaxSearchBack, size);
    BYTE window[kSearchWindow + 4];
    ULONGLONG back = 4;
    while (back < maxBack) {
        back = back + kSearchWindow > maxBack ? maxBack : back + kSearchWindow;
        const ULONGLONG readPos = size - back;
        const ULONG readSize = static_cast<ULONG>(std::min<ULONGLONG>(kSearchWindow + 4, size - readPos));
        if (s.file->seek(static_cast<LONGLONG>(readPos), ZLIB_FILEFUNC_SEEK_SET) != 0) return false;
        if (!ReadExact(*s.file, window, readSize)) return false;
        for (ULONG i = readSize - 3; i-- > 0;) {
            if (Get32(&window[i]) == s.endSignature) {
                *position = readPos + i;
                return true;
            }
        }
    }
    return false;
}

void SplitDosDate(ULONG dosDate, tm_unz& t) {
    const ULONG date = dosDate >> 16;
    t.tm_mday = date & 0x1F;
    const ULONG month = (date & 0x1E0) / 0x20;
    t.tm_mon = month ? month - 1 : 0;
    t.tm_year = ((date & 0xFE00) / 0x200) + 1980;
    t.tm_hour = (dosDate & 0xF800) / 0x800;
    t.tm_min = (dosDate & 0x7E0) / 0x20;
    t.tm_sec = 2 * (dosDate & 0x1F);
}

// The size bytes of the central directory at pos, which the caller has
// checked to end at or before the end record; when the piece in memory does
// not hold them all, the piece starting at pos is read. Null when that read
// fails.
const BYTE* DirectoryBytes(unz_internal& s, ULONGLONG pos, ULONGLONG size) {
    if (pos >= s.pieceAt && pos + size <= s.pieceAt + s.pieceLength) return s.piece.data() + (pos - s.pieceAt);
    s.pieceLength = 0;
    const auto length = static_cast<ULONG>(std::min<ULONGLONG>(s.centralPos - pos, std::max<ULONGLONG>(size, kDirectoryPiece)));
    try {
        if (s.piece.size() < length) s.piece.resize(length);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (s.file->seek(static_cast<LONGLONG>(pos), ZLIB_FILEFUNC_SEEK_SET) != 0) return nullptr;
    if (!ReadExact(*s.file, s.piece.data(), length)) return nullptr;
    s.pieceAt = pos;
    s.pieceLength = length;
    return s.piece.data();
}

// Reads the central record at pos: the fixed part into info, and as much of
// the name, extra field and comment as the buffers take.
int ReadCentralRecord(unz_internal& s, ULONGLONG pos, unz_file_info& info, ULONG& localOffset, char* name,
                      ULONG nameSize, void* extra, ULONG extraSize, char* comment, ULONG commentSize) {
    if (pos + kCentralHeaderSize > s.centralPos) return UNZ_BADZIPFILE;
    const BYTE* h = DirectoryBytes(s, pos, kCentralHeaderSize);
    if (!h) return UNZ_ERRNO;
    if (Get32(&h[0]) != s.centralSignature) return UNZ_BADZIPFILE;
    info.version = Get16(&h[4]);
    info.version_needed = Get16(&h[6]);
    info.flag = Get16(&h[8]);
    info.compression_method = Get16(&h[10]);
    info.dosDate = Get32(&h[12]);
    SplitDosDate(info.dosDate, info.tmu_date);
    info.crc = Get32(&h[16]);
    info.compressed_size = Get32(&h[20]);
    info.uncompressed_size = Get32(&h[24]);
    info.size_filename = Get16(&h[28]);
    info.size_file_extra = Get16(&h[30]);
    info.size_file_comment = Get16(&h[32]);
    info.disk_num_start = Get16(&h[34]);
    info.internal_fa = Get16(&h[36]);
    info.external_fa = Get32(&h[38]);
    localOffset = Get32(&h[42]);
    const ULONGLONG variable =
        ULONGLONG{info.size_filename} + info.size_file_extra + info.size_file_comment;
    if (pos + kCentralHeaderSize + variable > s.centralPos) return UNZ_BADZIPFILE;
    if (!name && !extra && !comment) return UNZ_OK;

    // Each part is copied only as far as its buffer goes.
    const BYTE* record = DirectoryBytes(s, pos, kCentralHeaderSize + variable);
    if (!record) return UNZ_ERRNO;
    const BYTE* at = record + kCentralHeaderSize;
    auto part = [&](void* buffer, ULONG bufferSize, ULONG length, bool terminate) {
        if (buffer && bufferSize) {
            const ULONG n = std::min(length, bufferSize);
            if (terminate && length < bufferSize) static_cast<char*>(buffer)[length] = '\0';
            if (n) std::memcpy(buffer, at, n);
        }
        at += length;
    };
    part(name, nameSize, info.size_filename, true);
    part(extra, extraSize, info.size_file_extra, false);
    part(comment, commentSize, info.size_file_comment, true);
    return UNZ_OK;
}

int StandOn(unz_internal& s, ULONGLONG pos, ULONG number) {
    s.current.num_file = number;
    s.current.pos_in_central_dir = pos;
    const int err = ReadCentralRecord(s, pos, s.current.cur_file_info, s.current.offset_curfile, nullptr, 0,
                                      nullptr, 0, nullptr, 0);
    s.current.current_file_ok = err == UNZ_OK;
    return err;
}

}  // namespace

unzFile unzOpen2(std::u16string_view path, zipIoDescriptor* io, DWORD localSignature, DWORD centralSignature,
                 DWORD endSignature) {
    zipIoDescriptor& access = io ? *io : zipDefaultIo();
    std::unique_ptr<unz_internal> s(new (std::nothrow) unz_internal);
    if (!s) return nullptr;
    s->file = access.open(path, ZLIB_FILEFUNC_MODE_READ | ZLIB_FILEFUNC_MODE_EXISTING);
    if (!s->file) return nullptr;
    s->localSignature = localSignature;
    s->centralSignature = centralSignature;
    s->endSignature = endSignature;

    auto fail = [&]() -> unzFile {
        s->file->close();
        return nullptr;
    };
    if (s->file->seek(0, ZLIB_FILEFUNC_SEEK_END) != 0) return fail();
    const LONGLONG size = s->file->tell();
    if (size < 0) return fail();
    s->fileSize = static_cast<ULONGLONG>(size);
    ULONGLONG centralPos = 0;
    if (!SearchCentralDir(*s, &centralPos)) return fail();

    BYTE end[kEndRecordSize];
    if (s->file->seek(static_cast<LONGLONG>(centralPos), ZLIB_FILEFUNC_SEEK_SET) != 0) return fail();
    if (!ReadExact(*s->file, end, sizeof end)) return fail();
    const ULONG diskNumber = Get16(&end[4]);
    const ULONG diskWithCentral = Get16(&end[6]);
    const ULONG entriesHere = Get16(&end[8]);
    s->numberEntry = Get16(&end[10]);
    s->sizeCentralDir = Get32(&end[12]);
    s->offsetCentralDir = Get32(&end[16]);
    s->sizeComment = Get16(&end[20]);
    if (diskNumber != 0 || diskWithCentral != 0 || entriesHere != s->numberEntry) return fail();
    const ULONGLONG centralEnd = ULONGLONG{s->offsetCentralDir} + s->sizeCentralDir;
    if (centralPos < centralEnd) return fail();
    s->byteBefore = centralPos - centralEnd;
    s->centralPos = centralPos;
    unzGoToFirstFile(s.get());
    return s.release();
}

int unzClose(unzFile handle) {
    if (!handle) return UNZ_PARAMERROR;
    std::unique_ptr<unz_internal> s(handle);
    s->read.reset();
    s->file->close();
    return UNZ_OK;
}

int unzGetGlobalInfo(unzFile s, ULONG* numberEntry, ULONG* sizeComment) {
    if (!s) return UNZ_PARAMERROR;
    if (numberEntry) *numberEntry = s->numberEntry;
    if (sizeComment) *sizeComment = s->sizeComment;
    return UNZ_OK;
}

int unzGoToFirstFile(unzFile s) {
    if (!s) return UNZ_PARAMERROR;
    if (s->numberEntry == 0 && s->sizeCentralDir == 0) {
        s->current = unz_entry_state{};
        return UNZ_END_OF_LIST_OF_FILE;
    }
    return StandOn(*s, ULONGLONG{s->offsetCentralDir} + s->byteBefore, 0);
}

int unzGoToNextFile(unzFile s) {
    if (!s) return UNZ_PARAMERROR;
    if (!s->current.current_file_ok) return UNZ_END_OF_LIST_OF_FILE;
    // A count of 0xFFFF may stand for more; the directory's extent ends the walk then.
    if (s->numberEntry != 0xFFFF && s->current.num_file + 1 >= s->numberEntry) return UNZ_END_OF_LIST_OF_FILE;
    const unz_file_info& info = s->current.cur_file_info;
    const ULONGLONG next = s->current.pos_in_central_dir + kCentralHeaderSize + info.size_filename +
                           info.size_file_extra + info.size_file_comment;
    if (s->numberEntry == 0xFFFF && next >= s->centralPos) {
        s->current.current_file_ok = false;
        return UNZ_END_OF_LIST_OF_FILE;
    }
    return StandOn(*s, next, s->current.num_file + 1);
}

int unzGetCurrentFileInfo(unzFile s, unz_file_info* info, char* name, ULONG nameSize, void* extra,
                          ULONG extraSize, char* comment, ULONG commentSize) {
    if (!s) return UNZ_PARAMERROR;
    if (!s->current.current_file_ok) return UNZ_PARAMERROR;
    unz_file_info scratch;
    ULONG localOffset = 0;
    const int err = ReadCentralRecord(*s, s->current.pos_in_central_dir, info ? *info : scratch, localOffset, name,
                                      nameSize, extra, extraSize, comment, commentSize);
    return err;
}

int unzLocateFile(unzFile s, const char* name, int caseSensitivity) {
    if (!s || !name) return UNZ_PARAMERROR;
    const std::size_t length = std::strlen(name);
    if (length >= UNZ_MAXFILENAMEINZIP) return UNZ_PARAMERROR;
    if (!s->current.current_file_ok) return UNZ_END_OF_LIST_OF_FILE;

    const unz_entry_state saved = s->current;
    char current[UNZ_MAXFILENAMEINZIP + 1];
    int err = unzGoToFirstFile(s);
    while (err == UNZ_OK) {
        unz_file_info info;
        err = unzGetCurrentFileInfo(s, &info, current, sizeof current - 1, nullptr, 0, nullptr, 0);
        if (err != UNZ_OK) break;
        if (info.size_filename == length) {
            const bool same = caseSensitivity == 1
                                  ? std::memcmp(current, name, length) == 0
                                  : std::equal(name, name + length, current, [](char a, char b) {
                                        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
                                        return lower(a) == lower(b);
                                    });
            if (same) return UNZ_OK;
        }
        err = unzGoToNextFile(s);
    }
    s->current = saved;
    return UNZ_END_OF_LIST_OF_FILE;
}

std::unique_ptr<unz_entry_state> unzSaveEntryState(unzFile s) {
    if (!s) return nullptr;
    return std::unique_ptr<unz_entry_state>(new (std::nothrow) unz_entry_state(s->current));
}

int unzRestoreEntryState(const unz_entry_state& state, unzFile s) {
    if (!s) return UNZ_PARAMERROR;
    s->read.reset();
    s->current = state;
    return UNZ_OK;
}

int unzOpenCurrentFile3(unzFile s, int* method, int* level, int raw, const char* password) {
    if (!s || password) return UNZ_PARAMERROR;
    if (!s->current.current_file_ok) return UNZ_PARAMERROR;
    s->read.reset();
    const unz_file_info& info = s->current.cur_file_info;

    // The local header must agree with the central record.
    const ULONGLONG local = ULONGLONG{s->current.offset_curfile} + s->byteBefore;
    BYTE h[kLocalHeaderSize];
    if (local + kLocalHeaderSize > s->fileSize) return UNZ_BADZIPFILE;
    if (s->file->seek(static_cast<LONGLONG>(local), ZLIB_FILEFUNC_SEEK_SET) != 0) return UNZ_ERRNO;
    if (!ReadExact(*s->file, h, sizeof h)) return UNZ_ERRNO;
    if (Get32(&h[0]) != s->localSignature) return UNZ_BADZIPFILE;
    const ULONG flag = Get16(&h[6]);
    const ULONG localMethod = Get16(&h[8]);
    if (localMethod != info.compression_method || (localMethod != 0 && localMethod != Z_DEFLATED))
        return UNZ_BADZIPFILE;
    if ((flag & 8) == 0 && (Get32(&h[14]) != info.crc || Get32(&h[18]) != info.compressed_size ||
                            Get32(&h[22]) != info.uncompressed_size))
        return UNZ_BADZIPFILE;
    if (Get16(&h[26]) != info.size_filename) return UNZ_BADZIPFILE;
    const ULONGLONG data = local + kLocalHeaderSize + Get16(&h[26]) + Get16(&h[28]);
    if (data + info.compressed_size > s->fileSize) return UNZ_BADZIPFILE;

    if (method) *method = static_cast<int>(info.compression_method);
    if (level) *level = LevelFromFlag(info.flag);

    std::unique_ptr<unz_read_info> r(new (std::nothrow) unz_read_info);
    if (!r) return UNZ_INTERNALERROR;
    try {
        r->buffer.resize(kBufferSize);
    } catch (const std::bad_alloc&) {
        return UNZ_INTERNALERROR;
    }
    r->method = info.compression_method;
    r->raw = raw != 0;
    r->crcWait = info.crc;
    r->posInZipfile = data;
    r->restCompressed = info.compressed_size;
    r->restUncompressed = info.uncompressed_size;
    r->compressedSize = info.compressed_size;
    if (r->method == Z_DEFLATED && !r->raw) {
        if (inflateInit2(&r->stream, -MAX_WBITS) != Z_OK) return UNZ_INTERNALERROR;
        r->inflateStarted = true;
    }
    s->read = std::move(r);
    return UNZ_OK;
}

namespace {

// A caller that asks for a whole deflated entry at once gets it decoded in
// one piece by libdeflate, about three times faster than zlib's streaming
// inflate. The compressed bytes are held in memory for that (they lie inside
// the file, which bounds them). False, with nothing changed, leaves the
// entry to the stream.
bool ReadWholeEntry(unz_internal& s, unz_read_info& r, void* buffer, int* answer) {
    std::vector<BYTE> in;
    try {
        in.resize(static_cast<std::size_t>(r.compressedSize));
    } catch (const std::bad_alloc&) {
        return false;
    }
    struct Free {
        void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
    };
    const std::unique_ptr<libdeflate_decompressor, Free> d(libdeflate_alloc_decompressor());
    if (!d) return false;
    *answer = UNZ_ERRNO;
    if (s.file->seek(static_cast<LONGLONG>(r.posInZipfile), ZLIB_FILEFUNC_SEEK_SET) != 0) return true;
    if (!ReadExact(*s.file, in.data(), static_cast<ULONG>(in.size()))) return true;
    r.posInZipfile += in.size();
    r.restCompressed = 0;
    r.finished = true;
    std::size_t out = 0;
    const libdeflate_result result = libdeflate_deflate_decompress(
        d.get(), in.data(), in.size(), buffer, static_cast<std::size_t>(r.restUncompressed), &out);
    // More data than the entry's size, or data that is not deflate.
    *answer = Z_DATA_ERROR;
    if (result != LIBDEFLATE_SUCCESS) return true;
    r.crc = UpdateCrc(r.crc, buffer, out);
    r.restUncompressed -= out;
    *answer = static_cast<int>(out);
    return true;
}

}  // namespace

int unzReadCurrentFile(unzFile s, void* buffer, UINT length) {
    if (!s || !s->read) return UNZ_END_OF_LIST_OF_FILE;
    unz_read_info& r = *s->read;
    if (length == 0) return 0;
    if (!buffer) return UNZ_PARAMERROR;
    if (length > 0x7FFFFFFFu) length = 0x7FFFFFFFu;
    // Raw reads end with the compressed bytes, the others with the entry's size.
    const ULONGLONG limit = r.raw ? r.restCompressed + r.stream.avail_in : r.restUncompressed;
    if (length > limit) length = static_cast<UINT>(limit);
    if (length == 0) return 0;
    if (r.inflateStarted && !r.finished && length == r.restUncompressed && r.restCompressed == r.compressedSize &&
        r.stream.avail_in == 0 && r.compressedSize <= 0x7FFFFFFFu) {
        int answer = 0;
        if (ReadWholeEntry(*s, r, buffer, &answer)) return answer;
    }

    r.stream.next_out = static_cast<Bytef*>(buffer);
    r.stream.avail_out = length;
    UINT delivered = 0;
    while (r.stream.avail_out > 0) {
        // Bytes that need no decoding go straight to the caller when the
        // buffer is empty and the request is large.
        if (!r.inflateStarted && r.stream.avail_in == 0 && r.stream.avail_out >= kBufferSize && r.restCompressed > 0) {
            const ULONG n = static_cast<ULONG>(std::min<ULONGLONG>(r.stream.avail_out, r.restCompressed));
            if (s->file->seek(static_cast<LONGLONG>(r.posInZipfile), ZLIB_FILEFUNC_SEEK_SET) != 0) return UNZ_ERRNO;
            if (!ReadExact(*s->file, r.stream.next_out, n)) return UNZ_ERRNO;
            if (!r.raw) {
                r.crc = UpdateCrc(r.crc, r.stream.next_out, n);
                r.restUncompressed -= n;
            }
            r.posInZipfile += n;
            r.restCompressed -= n;
            r.stream.next_out += n;
            r.stream.avail_out -= n;
            delivered += n;
            continue;
        }
        if (r.stream.avail_in == 0 && r.restCompressed > 0) {
            const ULONG n = static_cast<ULONG>(std::min<ULONGLONG>(kBufferSize, r.restCompressed));
            if (s->file->seek(static_cast<LONGLONG>(r.posInZipfile), ZLIB_FILEFUNC_SEEK_SET) != 0) return UNZ_ERRNO;
            if (!ReadExact(*s->file, r.buffer.data(), n)) return UNZ_ERRNO;
            r.posInZipfile += n;
            r.restCompressed -= n;
            r.stream.next_in = r.buffer.data();
            r.stream.avail_in = n;
        }
        if (!r.inflateStarted) {
            if (r.stream.avail_in == 0) break;  // the stored bytes ended before the entry's size
            const UINT n = std::min(r.stream.avail_in, r.stream.avail_out);
            std::memcpy(r.stream.next_out, r.stream.next_in, n);
            if (!r.raw) r.crc = UpdateCrc(r.crc, r.stream.next_out, n);
            r.stream.next_in += n;
            r.stream.avail_in -= n;
            r.stream.next_out += n;
            r.stream.avail_out -= n;
            delivered += n;
            if (!r.raw) r.restUncompressed -= n;
            continue;
        }
        if (r.finished) break;
        Bytef* const before = r.stream.next_out;
        const int z = inflate(&r.stream, Z_SYNC_FLUSH);
        const UINT n = static_cast<UINT>(r.stream.next_out - before);
        r.crc = UpdateCrc(r.crc, before, n);
        r.restUncompressed -= n;
        delivered += n;
        if (z == Z_STREAM_END) {
            r.finished = true;
            break;
        }
        if (z == Z_BUF_ERROR && n == 0) {
            // No progress: the compressed bytes ended inside the deflate stream.
            if (r.stream.avail_in == 0 && r.restCompressed == 0) return UNZ_BADZIPFILE;
        } else if (z != Z_OK) {
            return Z_DATA_ERROR;
        }
    }
    return static_cast<int>(delivered);
}

int unzCloseCurrentFile(unzFile s) {
    if (!s || !s->read) return UNZ_PARAMERROR;
    const std::unique_ptr<unz_read_info> r = std::move(s->read);
    if (!r->raw && r->restUncompressed == 0 && r->crc != r->crcWait) return UNZ_CRCERROR;
    return UNZ_OK;
}

}  // namespace qmdl
