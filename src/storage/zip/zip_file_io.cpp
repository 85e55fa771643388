/*
 * Copies one file over another through a working copy, keeps a whole file system in memory, and
 * gives the zip core a stream whose position 0 lies behind the container's header. In memory a
 * path maps to a shared node that open files also hold, so removing a path does not take the bytes
 * from a file already open. kvtArchiveIo::open prepares a file and hands it to a kvtArchiveStream.
 * The stream keeps apart where its caller stands and where the file under its buffer stands, and
 * read, write, seek and tell convert between the two.
 */
#include "storage/zip/zip_file_io.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "framework/cstring.h"
#include "platform/utf_conversion.h"

namespace qmdl {

bool kvtFileSystem::replace(std::u16string_view target, kvtFile& source) {
    std::u16string workingPath;
    const std::unique_ptr<kvtFile> working = createWorkingCopy(target, &workingPath);
    if (!working) return false;
    constexpr DWORD kPiece = 1 << 20;
    bool ok = source.seek(0, kvtSeekBegin, nullptr);
    try {
        // Allocated inside the try, so that a failed allocation still reaches the steps below that
        // close and remove the working copy.
        std::vector<BYTE> piece(kPiece);
        while (ok) {
            DWORD got = 0, written = 0;
            ok = source.read(piece.data(), kPiece, &got);
            // A successful read of 0 bytes is the end of the source.
            if (!ok || got == 0) break;
            // A write that takes fewer bytes than were read counts as a failure; otherwise an
            // incomplete copy could take target's place.
            ok = working->write(piece.data(), got, &written) && written == got;
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    // The working copy is handed over while still open, because replaceWith flushes it and a
    // closed memory file fails its flush. Closing precedes removal, as Windows does not delete a
    // file that is held open without delete sharing.
    ok = ok && replaceWith(target, workingPath, *working);
    working->close();
    if (!ok) remove(workingPath);
    return ok;
}

std::u16string kvtFolderOf(std::u16string_view path) {
    // Keeping the separator lets a file name be appended directly: "a/b.zip" gives "a/".
    const auto slash = path.find_last_of(u"/\\");
    return slash == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, slash + 1));
}

// ===========================================================================
// Files in memory

struct kvtMemoryFileSystem::Node {
    std::vector<BYTE> data;
    ULONGLONG written = 0;  // the clock at the last write
};

class kvtMemoryFile final : public kvtFile {
public:
    kvtMemoryFile(kvtMemoryFileSystem& fileSystem, std::shared_ptr<kvtMemoryFileSystem::Node> node, bool writable)
        : m_fileSystem(fileSystem), m_node(std::move(node)), m_writable(writable) {}

    bool read(void* buffer, DWORD count, DWORD* done) override {
        *done = 0;
        if (m_closed) return false;
        const auto& data = m_node->data;
        // A position at or past the end is a successful read of 0 bytes. The test also keeps the
        // subtraction below from wrapping when seek has gone past the end.
        if (m_position >= data.size()) return true;
        const DWORD n = static_cast<DWORD>(std::min<ULONGLONG>(count, data.size() - m_position));
        std::memcpy(buffer, data.data() + m_position, n);
        m_position += n;
        *done = n;
        return true;
    }
    bool write(const void* source, DWORD count, DWORD* done) override {
        *done = 0;
        if (m_closed || !m_writable) return false;
        // The budget is charged before the data changes, so a refused write leaves the bytes and
        // the position as they were.
        if (!m_fileSystem.spend(count)) return false;
        auto& data = m_node->data;
        try {
            // Writing past the end fills the gap with zeros: 2 bytes at position 10 of a 4-byte
            // file give 12 bytes, with bytes 4 to 9 zero.
            if (m_position + count > data.size()) data.resize(m_position + count);
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (count) std::memcpy(data.data() + m_position, source, count);
        m_position += count;
        // The clock counts changes, not time, so a rewrite of the same length still gives a
        // different stamp.
        m_node->written = ++m_fileSystem.m_clock;
        *done = count;
        return true;
    }
    bool seek(LONGLONG offset, DWORD origin, ULONGLONG* position) override {
        if (m_closed) return false;
        LONGLONG base = 0;
        if (origin == kvtSeekCurrent) base = static_cast<LONGLONG>(m_position);
        else if (origin == kvtSeekEnd) base = static_cast<LONGLONG>(m_node->data.size());
        else if (origin != kvtSeekBegin) return false;
        const LONGLONG target = base + offset;
        // A target beyond the end is accepted; the file grows only at the next write or setEnd.
        if (target < 0) return false;
        m_position = static_cast<ULONGLONG>(target);
        if (position) *position = m_position;
        return true;
    }
    bool setEnd() override {
        if (m_closed || !m_writable) return false;
        try {
            m_node->data.resize(m_position);
        } catch (const std::bad_alloc&) {
            return false;
        }
        m_node->written = ++m_fileSystem.m_clock;
        return true;
    }
    bool flush() override { return !m_closed; }
    bool close() override {
        m_closed = true;
        return true;
    }

private:
    // Held by reference, so the file system must outlive its open files.
    kvtMemoryFileSystem& m_fileSystem;
    std::shared_ptr<kvtMemoryFileSystem::Node> m_node;
    bool m_writable;
    bool m_closed = false;
    ULONGLONG m_position = 0;
};

kvtMemoryFileSystem::kvtMemoryFileSystem() = default;
kvtMemoryFileSystem::~kvtMemoryFileSystem() = default;

void kvtMemoryFileSystem::setFile(std::u16string_view path, std::vector<BYTE> bytes) {
    auto node = std::make_shared<Node>();
    node->data = std::move(bytes);
    node->written = ++m_clock;
    // The path gets a new node, so files open on the old one keep the old bytes. Opening with
    // create instead empties the existing node in place, which files already open on it do see.
    m_files[std::u16string(path)] = std::move(node);
}

bool kvtMemoryFileSystem::exists(std::u16string_view path) const { return m_files.find(path) != m_files.end(); }

std::vector<BYTE> kvtMemoryFileSystem::file(std::u16string_view path) const {
    const auto found = m_files.find(path);
    return found == m_files.end() ? std::vector<BYTE>{} : found->second->data;
}

std::vector<std::u16string> kvtMemoryFileSystem::paths() const {
    std::vector<std::u16string> out;
    for (const auto& [path, node] : m_files) out.push_back(path);
    return out;
}

bool kvtMemoryFileSystem::spend(DWORD count) {
    // A write larger than what is left also uses up the rest, so that later writes fail too. With
    // a budget of 10, a write of 8 leaves 2, a write of 3 fails, and a write of 1 after it fails
    // as well.
    if (count > m_writeBudget) {
        m_writeBudget = 0;
        return false;
    }
    m_writeBudget -= count;
    return true;
}

std::unique_ptr<kvtFile> kvtMemoryFileSystem::open(std::u16string_view path, kvtOpenMode mode) {
    auto found = m_files.find(path);
    if (mode == kvtOpenMode::create) {
        if (found == m_files.end()) found = m_files.emplace(std::u16string(path), std::make_shared<Node>()).first;
        found->second->data.clear();
        found->second->written = ++m_clock;
    } else if (found == m_files.end()) {
        return nullptr;
    }
    return std::make_unique<kvtMemoryFile>(*this, found->second, mode != kvtOpenMode::read);
}

DWORD kvtMemoryFileSystem::readStart(std::u16string_view path, BYTE* buffer, DWORD size) {
    const auto found = m_files.find(path);
    if (found == m_files.end()) return 0;
    const auto& data = found->second->data;
    const DWORD n = static_cast<DWORD>(std::min<std::size_t>(size, data.size()));
    if (n) std::memcpy(buffer, data.data(), n);
    return n;
}

bool kvtMemoryFileSystem::stamp(std::u16string_view path, kvtFileStamp* stamp) {
    const auto found = m_files.find(path);
    if (found == m_files.end()) return false;
    const ULONGLONG size = found->second->data.size();
    // The change counter is split over the two halves of a FILETIME; it is good for comparing
    // stamps and is not a date.
    stamp->lastWrite.dwLowDateTime = static_cast<DWORD>(found->second->written);
    stamp->lastWrite.dwHighDateTime = static_cast<DWORD>(found->second->written >> 32);
    stamp->sizeLow = static_cast<DWORD>(size);
    stamp->sizeHigh = static_cast<DWORD>(size >> 32);
    return true;
}

std::unique_ptr<kvtFile> kvtMemoryFileSystem::createWorkingCopy(std::u16string_view target, std::u16string* path) {
    if (m_workingCopyFails) return nullptr;
    std::u16string name;
    // The counter goes up on each try, so the loop passes over names that are already taken. For
    // target "a/b.zip" the first name ends in "1.tmp" and lies in "a/".
    do {
        name = kvtFolderOf(target) + std::u16string(kvtWorkingCopyPrefix) +
               Utf8ToUtf16(std::to_string(++m_workingCopyCounter)) + u".tmp";
    } while (exists(name));
    auto node = std::make_shared<Node>();
    node->written = ++m_clock;
    m_files.emplace(name, node);
    if (path) *path = name;
    return std::make_unique<kvtMemoryFile>(*this, std::move(node), true);
}

bool kvtMemoryFileSystem::replaceWith(std::u16string_view target, std::u16string_view workingPath, kvtFile& working) {
    const auto found = m_files.find(workingPath);
    // Each check comes before the map is touched, so a failure leaves both target and the working
    // copy in place.
    if (m_replaceFails || found == m_files.end() || !working.flush()) return false;
    // The node is taken out before erase makes the iterator invalid. The open working file shares
    // this node, so it goes on to refer to target's new bytes.
    std::shared_ptr<Node> node = found->second;
    m_files.erase(found);
    node->written = ++m_clock;
    m_files[std::u16string(target)] = std::move(node);
    return true;
}

bool kvtMemoryFileSystem::remove(std::u16string_view path) {
    const auto found = m_files.find(path);
    if (found == m_files.end()) return false;
    m_files.erase(found);
    return true;
}

// ===========================================================================
// The container's I/O descriptor

namespace {

// Bytes m_start to m_end of the buffer have been read from the file but not yet handed out, so the
// caller stands buffered() bytes before the file's own position. Code that moves the file or
// empties the buffer must keep this relation.
class kvtArchiveStream final : public zipIoStream {
public:
    kvtArchiveStream(std::unique_ptr<kvtFile> owned, kvtFile* file, DWORD headerLength)
        : m_owned(std::move(owned)), m_file(file), m_headerLength(headerLength), m_buffer(kvtArchiveIo::kBufferSize) {}
    ~kvtArchiveStream() override {
        if (m_owned) m_owned->close();
    }

    ULONG read(void* target, ULONG size) override {
        BYTE* out = static_cast<BYTE*>(target);
        ULONG total = takeBuffered(out, size);
        // Whenever the loop runs, the buffer is empty, so the next file read continues exactly
        // where the caller stands.
        while (total < size) {
            const ULONG remaining = size - total;
            // A remainder under one block is served through the buffer. With 10000 bytes wanted
            // and nothing buffered, 8192 are read directly and the last 1808 come from a refill of
            // up to 4096.
            if (remaining < kvtArchiveIo::kBufferSize) {
                DWORD got = 0;
                if (!m_file->read(m_buffer.data(), kvtArchiveIo::kBufferSize, &got)) {
                    m_filePosition = -1;
                    break;
                }
                advance(got);
                if (got == 0) break;
                m_start = 0;
                m_end = got;
                total += takeBuffered(out + total, remaining);
            } else {
                // Whole blocks go straight to the caller.
                const ULONG direct = std::min<ULONG>(remaining / kvtArchiveIo::kBufferSize * kvtArchiveIo::kBufferSize,
                                                     0x7FFFF000u);
                DWORD got = 0;
                if (!m_file->read(out + total, direct, &got)) {
                    m_filePosition = -1;
                    break;
                }
                advance(got);
                total += got;
                // A short block is taken as the end of the file.
                if (got < direct) break;
            }
        }
        return total;
    }

    ULONG write(const void* data, ULONG size) override {
        // The file stands ahead of the caller by the buffered bytes, so it must be moved back
        // first. After a 10-byte read that filled the buffer from position 8, the file is at 4104
        // and goes back 4086 to 18.
        if (!dropBuffered()) return 0;
        DWORD done = 0;
        if (!m_file->write(data, size, &done)) {
            m_filePosition = -1;
            return 0;
        }
        advance(done);
        return done;
    }

    LONGLONG tell() override {
        ULONGLONG position = 0;
        if (!m_file->seek(0, kvtSeekCurrent, &position)) return -1;
        // With an 8-byte header, a file position of 4104 and 4000 bytes buffered, the caller
        // stands at 104 in the file and is told 96.
        const ULONGLONG logical = position - buffered();
        if (logical < m_headerLength) return -1;
        return static_cast<LONGLONG>(logical - m_headerLength);
    }

    LONG seek(LONGLONG offset, int origin) override {
        LONGLONG target = offset;
        DWORD from = kvtSeekBegin;
        switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET:
            if (offset < 0) return -1;
            target = offset + m_headerLength;
            break;
        case ZLIB_FILEFUNC_SEEK_CUR: {
            ULONGLONG position = 0;
            if (!m_file->seek(0, kvtSeekCurrent, &position)) return -1;
            // A relative seek is turned into an absolute one from the caller's position, since the
            // file's own position includes the buffered bytes. It may not end inside the header.
            target = static_cast<LONGLONG>(position - buffered()) + offset;
            if (target < static_cast<LONGLONG>(m_headerLength)) return -1;
            break;
        }
        case ZLIB_FILEFUNC_SEEK_END:
            from = kvtSeekEnd;
            break;
        default:
            return -1;
        }
        // The buffer is emptied before the shortcut below: m_filePosition is where the file stands
        // after the buffered bytes, so a target equal to it needs no file call only once those
        // bytes are gone. An unknown position of -1 matches no valid target.
        m_start = m_end = 0;
        // The reader seeks before every refill, mostly to where it stands.
        if (from == kvtSeekBegin && target == m_filePosition) return 0;
        ULONGLONG now = 0;
        if (!m_file->seek(target, from, &now)) {
            m_filePosition = -1;
            return -1;
        }
        m_filePosition = static_cast<LONGLONG>(now);
        return 0;
    }

    int close() override {
        bool ok = m_file->flush();
        // The owned file is closed even when the flush failed, and either failure is reported. A
        // kept file is only flushed. Once an owned file is reset, m_file points to nothing usable,
        // so close must be the last call that uses the file.
        if (m_owned) ok = m_owned->close() && ok;
        m_owned.reset();
        return ok ? 0 : -1;
    }

    int error() override { return 0; }

private:
    ULONG buffered() const { return m_end - m_start; }
    void advance(DWORD n) {
        // An unknown position stays unknown until a real seek reports one.
        if (m_filePosition >= 0) m_filePosition += n;
    }
    ULONG takeBuffered(BYTE* out, ULONG size) {
        const ULONG n = std::min(size, buffered());
        if (n) std::memcpy(out, m_buffer.data() + m_start, n);
        m_start += n;
        return n;
    }
    // Puts the file position back where the caller stands.
    bool dropBuffered() {
        if (buffered() == 0) return true;
        const LONGLONG back = -static_cast<LONGLONG>(buffered());
        m_start = m_end = 0;
        ULONGLONG now = 0;
        if (!m_file->seek(back, kvtSeekCurrent, &now)) {
            m_filePosition = -1;
            return false;
        }
        m_filePosition = static_cast<LONGLONG>(now);
        return true;
    }

    std::unique_ptr<kvtFile> m_owned;
    kvtFile* m_file;
    DWORD m_headerLength;
    std::vector<BYTE> m_buffer;
    ULONG m_start = 0;
    ULONG m_end = 0;
    LONGLONG m_filePosition = -1;  // of the file under the buffer; -1 unknown
};

void StoreBE32(BYTE* p, DWORD v) {
    // Shifting gives the same bytes on any host: 0x12345678 is stored as 12 34 56 78.
    p[0] = static_cast<BYTE>(v >> 24);
    p[1] = static_cast<BYTE>(v >> 16);
    p[2] = static_cast<BYTE>(v >> 8);
    p[3] = static_cast<BYTE>(v);
}

}  // namespace

kvtArchiveIo::kvtArchiveIo(kvtFileSystem& fileSystem, DWORD signature, DWORD version, DWORD headerLength,
                           kvtFile* keptFile)
    : m_fileSystem(fileSystem),
      m_signature(signature),
      m_version(version),
      m_headerLength(headerLength),
      m_keptFile(keptFile) {}

std::unique_ptr<zipIoStream> kvtArchiveIo::open(std::u16string_view name, int mode) {
    std::unique_ptr<kvtFile> owned;
    kvtFile* file = nullptr;
    if (mode & ZLIB_FILEFUNC_MODE_CREATE) {
        if (m_keptFile) {
            file = m_keptFile;
            if (!file->seek(0, kvtSeekBegin, nullptr)) return nullptr;
        } else {
            owned = m_fileSystem.open(name, kvtOpenMode::create);
            file = owned.get();
        }
        if (!file) return nullptr;
        // A header length of 0 leaves the header out, and the zip data then starts at byte 0.
        if (m_headerLength) {
            BYTE header[kHeaderLength];
            StoreBE32(&header[0], m_signature);
            StoreBE32(&header[4], m_version);
            DWORD done = 0;
            if (!file->write(header, kHeaderLength, &done) || done != kHeaderLength)
                throw std::logic_error("WP3: Erorr writing file header");
        }
        // A file created over an older one keeps nothing of it.
        if (!file->setEnd()) return nullptr;
    } else {
        // Both mode bits are needed for writing; with one of them missing the file is opened for
        // reading only.
        const bool writable = (mode & ZLIB_FILEFUNC_MODE_EXISTING) && (mode & ZLIB_FILEFUNC_MODE_WRITE);
        owned = m_fileSystem.open(name, writable ? kvtOpenMode::readWrite : kvtOpenMode::read);
        file = owned.get();
        if (!file) return nullptr;
        if (!file->seek(m_headerLength, kvtSeekBegin, nullptr)) return nullptr;
    }
    try {
        // The stream allocates its buffer when it is built; running out of memory there gives
        // null, like a file that cannot be opened.
        return std::make_unique<kvtArchiveStream>(std::move(owned), file, m_headerLength);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

}  // namespace qmdl
