/*
 * Reads and writes zip-style containers whose record signatures are looked up from the first four
 * bytes of the file. One object either reads the file through an index of saved entry positions,
 * writes a container from empty, or updates it through a working copy that is itself a
 * kvtArchiveZlibImpl in write mode. In an update, new entries go into the working copy as they
 * come; close() then adds the old entries still on the copy list and lets the result replace the
 * file. Calls run open, openEntry, read or write, closeEntry, close, but entries can also be read
 * with no mode open. The header data, reader, index and file stamp must describe the same state of
 * the file, so they are rebuilt together when it changes.
 */
#include "storage/zip/zip_container.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <set>
#include <stdexcept>

#include "foundation/sync_wrappers.h"
#include "framework/cstring.h"
#include "platform/utf_conversion.h"
#include "storage/stream_decode_limit.h"

namespace qmdl {

namespace {

constexpr std::size_t kAccessKeyLength = 66;
// Names up to this many bytes are indexed (the index reads names into a
// 512-byte buffer); longer ones are not, rather than cut into other names.
constexpr std::size_t kMaxIndexedName = 511;
// Deflate expands at most about 1032 to 1; a claimed size beyond what the
// stored bytes can give is not reserved up front.
constexpr ULONGLONG kMaxDeflateRatio = 1032;
// The least room readEntry() asks for in one step, 1 MiB, unless less of the entry is left.
constexpr std::size_t kReadPiece = std::size_t{1} << 20;
constexpr std::size_t kCopyPiece = std::size_t{1} << 20;

kvtFileSystem& FileSystemOrDefault(kvtFileSystem* fileSystem) {
    return fileSystem ? *fileSystem : kvtWin32FileSystem();
}

// The first byte is the highest, whatever the byte order of the machine: 00 00 00 03 gives 3.
DWORD LoadBE32(const BYTE* p) {
    return static_cast<DWORD>(p[0]) << 24 | static_cast<DWORD>(p[1]) << 16 | static_cast<DWORD>(p[2]) << 8 | p[3];
}

// Just the first kAccessKeyLength characters count, so a longer key that begins with the access
// key matches too.
bool KeyMatches(const std::u16string& key) {
    static_assert(kvtContainerAccessKey.size() == kAccessKeyLength);
    return key.size() >= kAccessKeyLength && key.compare(0, kAccessKeyLength, kvtContainerAccessKey) == 0;
}

// Exchanges the two 4-bit halves of each byte: 'A', 0x41, becomes 0x14. The operation is its own
// inverse, so encoding and decoding share it, and zero stays the only byte that gives zero.
void SwapHalves(std::string& bytes) {
    for (char& c : bytes) {
        const auto b = static_cast<BYTE>(c);
        c = static_cast<char>(static_cast<BYTE>(b << 4 | b >> 4));
    }
}

bool EndsWithSlash(const std::u16string& name) { return !name.empty() && name.back() == u'/'; }

// Entries get the first day of 1980: the library gives them no date.
zip_fileinfo NewEntryInfo() {
    zip_fileinfo info;
    info.tmz_date.tm_year = 1980;
    info.tmz_date.tm_mday = 1;
    return info;
}

}  // namespace

// The name is cut at its first zero because the zip library takes it as a zero-terminated string.
// From version 3 on the UTF-8 bytes are then stored with their halves swapped.
std::string encodeEntryName(std::u16string_view name, int version) {
    std::string bytes = Utf16ToUtf8(name);
    const auto zero = bytes.find('\0');
    if (zero != std::string::npos) bytes.resize(zero);
    if (version >= 3) SwapHalves(bytes);
    return bytes;
}

// The version must be that of the container the bytes were read from, not the one being written.
// With no zero in the bytes, find() gives npos and min() keeps the full length.
std::u16string decodeEntryName(std::string_view bytes, int version) {
    std::string text(bytes.substr(0, std::min(bytes.find('\0'), bytes.size())));
    if (version >= 3) SwapHalves(text);
    return Utf8ToUtf16(text);
}

// ===========================================================================
// Construction

kvtArchiveZlibImpl::kvtArchiveZlibImpl(std::u16string path, ILockBytes* fileBytes, std::u16string accessKey,
                                       kvtFileSystem* fileSystem)
    : m_path(std::move(path)), m_fileSystem(FileSystemOrDefault(fileSystem)), m_fileBytes(fileBytes) {
    // Access is settled here once. Without it the object is still made, but the open() inside
    // initialise() returns kvtNoAccess, so the index stays empty and the later operations are
    // refused as well.
    m_access = KeyMatches(accessKey);
    initialise();
}

kvtArchiveZlibImpl::kvtArchiveZlibImpl(std::u16string path, std::unique_ptr<kvtFile> keptFile,
                                       kvtFileSystem* fileSystem)
    : m_path(std::move(path)), m_fileSystem(FileSystemOrDefault(fileSystem)), m_keptFile(std::move(keptFile)) {
    // This constructor serves the working copy of an update, whose owner has already passed the
    // key check. A kept file also tells close() not to reindex.
    m_access = true;
    initialise();
}

void kvtArchiveZlibImpl::initialise() {
    // The header comes first: open() for reading needs the m_readIo made from it. If the file is
    // missing or unknown, the index stays empty, but the write side below is still prepared so
    // that a container can be created.
    readArchiveHeader();
    if (open(kvtModeRead) == kvtOK) {
        buildEntryIndex();
        close();
    }
    // rand() as the process seeded it; the last table entry is never chosen.
    const sigMapGenerator& table = sigMapGenerator::getSigMap();
    const DWORD signature = table.signatureAt(static_cast<std::size_t>(std::rand() % 999));
    const kvtSignatureTriple* triple = table.find(signature);
    if (!triple) throw std::logic_error("WP3: Header Sig Not Found!!");
    // Drawn once per object, so what this object writes itself carries this signature, whatever
    // the file had before. An update takes the one drawn by its working copy.
    m_writeSignature = signature;
    m_writeTriple = *triple;
    m_writeIo = std::make_unique<kvtArchiveIo>(m_fileSystem, signature, kvtWriteVersion, kvtArchiveIo::kHeaderLength,
                                               m_keptFile.get());
}

kvtArchiveZlibImpl::~kvtArchiveZlibImpl() {
    try {
        // close() and abandonUpdate() take the same lock again, so it has to be re-entrant.
        // Exceptions stop here because none may leave a destructor.
        suCriticalSectionLocker_c locker(&m_lock);
        // An update still open here was never finished: the file stays as it was.
        if (m_openMode == kvtModeUpdate) abandonUpdate();
        else close();
    } catch (...) {
    }
}

DWORD kvtArchiveZlibImpl::readStart(BYTE* buffer, DWORD size) {
    // The caller's byte source comes before the path, here and in currentStamp(), so that header
    // and stamp normally describe the same data. A failed call falls back to the path.
    if (m_fileBytes) {
        ULARGE_INTEGER start;
        start.QuadPart = 0;
        ULONG got = 0;
        if (m_fileBytes->ReadAt(start, buffer, size, &got) == S_OK) return got;
    }
    return m_fileSystem.readStart(m_path, buffer, size);
}

bool kvtArchiveZlibImpl::currentStamp(kvtFileStamp* stamp) {
    if (m_fileBytes) {
        STATSTG st;
        // STATFLAG_NONAME leaves the name out, so there is no string to free.
        if (m_fileBytes->Stat(&st, STATFLAG_NONAME) == S_OK) {
            stamp->lastWrite = st.mtime;
            stamp->sizeLow = st.cbSize.u.LowPart;
            stamp->sizeHigh = st.cbSize.u.HighPart;
            return true;
        }
    }
    return m_fileSystem.stamp(m_path, stamp);
}

// Callers drop m_reader first, since an open reader works through the m_readIo replaced here. The
// version ends as -1 for a short or unknown header, 0 for the plain one, and otherwise the number
// in bytes 4 to 7; only the last case gets an m_readIo.
void kvtArchiveZlibImpl::readArchiveHeader() {
    m_headerVersion = -1;
    m_headerSignature = 0;
    m_readTriple = {};
    m_readIo.reset();
    BYTE header[8];
    const DWORD got = readStart(header, sizeof header);
    if (got < 4) return;
    const DWORD signature = LoadBE32(header);
    if (signature == kPlainContainerSignature) {
        // No record signatures are known for the plain header: no reader.
        m_headerVersion = 0;
        return;
    }
    const kvtSignatureTriple* triple = sigMapGenerator::getSigMap().find(signature);
    if (!triple) return;
    m_headerSignature = signature;
    m_readTriple = *triple;
    if (got < 8) return;
    m_headerVersion = static_cast<int>(LoadBE32(header + 4));
    m_readIo = std::make_unique<kvtArchiveIo>(m_fileSystem, signature, static_cast<DWORD>(m_headerVersion));
}

// Opens the reader on first need and then reuses it. m_readerVersion is taken at the same moment,
// so that names are decoded by the version this reader was opened with.
bool kvtArchiveZlibImpl::ensureReader() {
    if (m_reader) return true;
    if (!m_readIo) return false;
    m_reader.reset(unzOpen2(m_path, m_readIo.get(), m_readTriple.local, m_readTriple.central, m_readTriple.end));
    m_readerVersion = m_headerVersion;
    return static_cast<bool>(m_reader);
}

bool kvtArchiveZlibImpl::walkEntries(const std::function<bool(const unz_file_info&, const std::string&)>& f) {
    // The zip format holds a name's length in 16 bits, at most 65535, so 0x10000 bytes take any
    // name.
    std::string name(0x10000, '\0');
    int err = unzGoToFirstFile(m_reader.get());
    while (err == UNZ_OK) {
        unz_file_info info;
        err = unzGetCurrentFileInfo(m_reader.get(), &info, name.data(), static_cast<ULONG>(name.size()), nullptr, 0,
                                    nullptr, 0);
        if (err != UNZ_OK) break;
        // A callback that returns false ends the walk, and that still counts as success. A
        // callback that stops because of a failure must record it itself, as copyKeptEntries()
        // does.
        if (!f(info, std::string(name.data(), info.size_filename))) return true;
        err = unzGoToNextFile(m_reader.get());
    }
    return err == UNZ_END_OF_LIST_OF_FILE;
}

void kvtArchiveZlibImpl::buildEntryIndex() {
    m_index.clear();
    // A directory that cannot be walked to its end is damaged: no entries.
    if (ensureReader() && !walkEntries([&](const unz_file_info&, const std::string& bytes) {
            if (bytes.size() > kMaxIndexedName) return true;
            std::u16string name = decodeEntryName(bytes, m_readerVersion);
            if (name.empty() || EndsWithSlash(name)) return true;
            auto state = unzSaveEntryState(m_reader.get());
            if (!state) throw std::bad_alloc();
            // emplace() keeps the first of several entries with one name; copyKeptEntries() makes
            // the same choice. The saved state lets openEntry() go straight to the entry.
            m_index.emplace(std::move(name), EntryRecord{1, *state});
            return true;
        }))
        m_index.clear();
    // Taken even when there are no entries, so that fileChanged() has something to compare with.
    m_hasStamp = currentStamp(&m_stamp);
}

void kvtArchiveZlibImpl::buildCopyList() {
    m_copyList.clear();
    // Set even when there is no reader: the list is then empty because there is nothing to keep.
    m_copyListBuilt = true;
    if (!ensureReader()) return;
    walkEntries([&](const unz_file_info&, const std::string& bytes) {
        const std::u16string name = decodeEntryName(bytes, m_readerVersion);
        if (name.empty() || EndsWithSlash(name)) return true;
        // 1 marks a stored entry, 0 a folder derived from a name. "a/b/c.txt" gives itself with 1,
        // then "a/b/" and "a/" with 0, which dropEntry() needs to find folders. The test slash > 0
        // skips a leading slash and keeps slash - 1 from wrapping.
        m_copyList[name] = 1;
        for (auto slash = name.rfind(u'/'); slash != std::u16string::npos && slash > 0;
             slash = name.rfind(u'/', slash - 1))
            m_copyList.emplace(name.substr(0, slash + 1), 0);
        return true;
    });
}

// After the file was rewritten: its header and index anew, no reader left open.
void kvtArchiveZlibImpl::reindex() {
    m_reader.reset();
    readArchiveHeader();
    buildEntryIndex();
    m_reader.reset();
}

bool kvtArchiveZlibImpl::fileChanged() {
    kvtFileStamp now;
    const bool hasNow = currentStamp(&now);
    // A file that appeared or vanished since the last index counts as changed; one that had no
    // stamp then and has none now does not.
    return hasNow != m_hasStamp || (hasNow && !(now == m_stamp));
}

// ===========================================================================
// Operations

int kvtArchiveZlibImpl::enumEntries(std::vector<std::u16string>& names) {
    if (!m_access) return kvtNoAccess;
    // A file rewritten by another writer is listed as it is now, so that the
    // names built from this list never lag behind the file.
    if (m_openMode == kvtModeClosed && fileChanged()) {
        suCriticalSectionLocker_c locker(&m_lock);
        reindex();
    }
    // Names are added after whatever the caller's vector already holds. While a mode is open, the
    // index is listed as it stands.
    for (const auto& [name, record] : m_index) names.push_back(name);
    return kvtOK;
}

int kvtArchiveZlibImpl::open(int mode) {
    suCriticalSectionLocker_c locker(&m_lock);
    if (!m_access) return kvtNoAccess;
    // Modes do not nest: one has to be closed before another is opened. A failed open leaves the
    // mode closed.
    if (m_openMode != kvtModeClosed) return kvtOtherMode;
    switch (mode) {
    case kvtModeRead:
        if (!ensureReader()) return kvtOpenFailed;
        break;
    case kvtModeWrite:
        // Creating the file empties it under any reader.
        m_reader.reset();
        if (!m_writer) {
            m_writer.reset(zipOpen2(m_path, 0, nullptr, m_writeIo.get(), m_writeTriple.local, m_writeTriple.central,
                                    m_writeTriple.end));
            if (!m_writer) return kvtOpenFailed;
        }
        break;
    case kvtModeUpdate: {
        std::u16string temporaryPath;
        auto kept = m_fileSystem.createWorkingCopy(m_path, &temporaryPath);
        if (!kept) return kvtOpenFailed;
        std::unique_ptr<kvtArchiveZlibImpl> temporary;
        int opened = kvtOpenFailed;
        try {
            temporary.reset(new kvtArchiveZlibImpl(temporaryPath, std::move(kept), &m_fileSystem));
            opened = temporary->open(kvtModeWrite);
        } catch (...) {
            // The object goes before the file is removed, since it holds the working copy's kept
            // file.
            temporary.reset();
            m_fileSystem.remove(temporaryPath);
            throw;
        }
        if (opened != kvtOK) {
            temporary.reset();
            m_fileSystem.remove(temporaryPath);
            return kvtOpenFailed;
        }
        m_temporary = std::move(temporary);
        // A list already built by dropEntry() is kept, so entries dropped before the update was
        // opened stay dropped.
        if (!m_copyListBuilt) buildCopyList();
        break;
    }
    default:
        return kvtNotSupported;
    }
    m_openMode = mode;
    return kvtOK;
}

int kvtArchiveZlibImpl::close() {
    suCriticalSectionLocker_c locker(&m_lock);
    if (!m_access) return kvtNoAccess;
    int result = kvtOK;
    switch (m_openMode) {
    case kvtModeRead:
        m_reader.reset();
        break;
    case kvtModeWrite: {
        // zipClose() frees the handle itself, so release() gives up ownership first; otherwise it
        // would be closed twice.
        const int err = zipClose(m_writer.release(), nullptr);
        if (err != ZIP_OK) result = kvtCloseFailed;
        // The working copy of an update is read by its owner, not indexed.
        if (!m_keptFile) reindex();
        break;
    }
    case kvtModeUpdate:
        result = finishUpdate();
        break;
    default:
        return kvtOK;
    }
    // The mode ends even when closing failed, so a failed close cannot be repeated.
    m_openMode = kvtModeClosed;
    return result;
}

int kvtArchiveZlibImpl::openEntry(const std::u16string& name, int mode) {
    suCriticalSectionLocker_c locker(&m_lock);
    if (!m_access) return kvtNoAccess;
    switch (mode) {
    case kvtModeRead: {
        if (m_openMode != kvtModeClosed && m_openMode != kvtModeRead) return kvtOtherMode;
        if (fileChanged()) {
            // Another writer rewrote the file: its header and entries anew.
            m_reader.reset();
            readArchiveHeader();
            buildEntryIndex();
        }
        const auto found = m_index.find(name);
        if (found == m_index.end()) return kvtEntryNotFound;
        if (!ensureReader()) return kvtOpenFailed;
        // The saved state is a position in the file as it was indexed, which is why the stamp is
        // checked before it is used.
        unzRestoreEntryState(found->second.state, m_reader.get());
        if (unzOpenCurrentFile3(m_reader.get(), nullptr, nullptr, 0, nullptr) != UNZ_OK) return kvtOpenFailed;
        return kvtOK;
    }
    case kvtModeWrite:
    case kvtModeUpdate: {
        if (m_openMode != mode) return kvtOtherMode;
        // An update writes straight into the working copy's writer, which open() left in write
        // mode.
        zipFile target = mode == kvtModeWrite ? m_writer.get() : m_temporary->m_writer.get();
        const std::string bytes = encodeEntryName(name, kvtWriteVersion);
        const zip_fileinfo info = NewEntryInfo();
        // Method 8 is deflate, at level 1, the fastest. Negative window bits give raw deflate
        // without a zlib header, as zip entries need.
        if (zipOpenNewFileInZip3(target, bytes.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 8, 1, 0, -15, 8, 0,
                                 nullptr, 0) != ZIP_OK)
            return kvtEntryNotWritable;
        // The new entry takes the place of the old one with this name. It leaves the list only
        // once the new one is open, so a failed open still keeps the old entry.
        if (mode == kvtModeUpdate) m_copyList.erase(name);
        return kvtOK;
    }
    default:
        return kvtNotSupported;
    }
}

int kvtArchiveZlibImpl::closeEntry() {
    suCriticalSectionLocker_c locker(&m_lock);
    if (!m_access) return kvtNoAccess;
    if (m_openMode == kvtModeWrite || m_openMode == kvtModeUpdate) {
        zipFile target = m_openMode == kvtModeWrite ? m_writer.get() : m_temporary->m_writer.get();
        // Finishing deflate writes the entry's last bytes: a failure loses it.
        return zipCloseFileInZip(target) == ZIP_OK ? kvtOK : kvtWriteFailed;
    }
    // The library compares the CRC only when the entry was read to its end; closing early reports
    // no mismatch.
    if (m_reader && unzCloseCurrentFile(m_reader.get()) == UNZ_CRCERROR) return kvtEntryNotWritable;
    return kvtOK;
}

int kvtArchiveZlibImpl::dropEntry(const std::u16string& name) {
    if (!m_access) return kvtNoAccess;
    // Dropping changes only the copy list; the file follows when an update is closed.
    if (!m_copyListBuilt) buildCopyList();
    if (m_copyList.empty()) return kvtOK;
    if (name.size() < 2 || name.compare(name.size() - 2, 2, u"/*") != 0) {
        // An unknown plain name is no error, unlike an unknown folder below.
        m_copyList.erase(name);
        return kvtOK;
    }
    // A folder: it and every name below it (by prefix, never elsewhere in a name).
    const std::u16string folder = name.substr(0, name.size() - 1);
    const auto found = m_copyList.find(folder);
    if (found == m_copyList.end()) return kvtEntryNotFound;
    auto it = m_copyList.erase(found);
    while (it != m_copyList.end() && it->first.compare(0, folder.size(), folder) == 0) it = m_copyList.erase(it);
    return kvtOK;
}

int kvtArchiveZlibImpl::writeEntry(const std::u16string& name, const std::vector<BYTE>& bytes) {
    if (!m_access) return kvtNoAccess;
    const int opened = openEntry(name, m_openMode);
    if (opened == kvtNoAccess) return opened;
    if (opened != kvtOK) return kvtEntryNotWritable;
    std::size_t done = 0;
    int written = kvtOK;
    {
        suCriticalSectionLocker_c locker(&m_lock);
        while (written == kvtOK && done < bytes.size()) {
            // The length is passed as an int, so large data goes in pieces of at most 1 GiB: 2.5
            // GiB takes three calls.
            const int piece = static_cast<int>(std::min<std::size_t>(bytes.size() - done, 0x40000000));
            written = write(bytes.data() + done, piece);
            done += static_cast<std::size_t>(piece);
        }
    }
    // Closed after a failed write too, so that the entry does not stay open in the writer.
    const int closed = closeEntry();
    return written != kvtOK || closed != kvtOK ? kvtWriteFailed : kvtOK;
}

int kvtArchiveZlibImpl::write(const void* bytes, int length) {
    if (!m_access) return kvtNoAccess;
    if (length < 0) return kvtWriteFailed;
    zipFile target = m_openMode == kvtModeWrite    ? m_writer.get()
                     : m_openMode == kvtModeUpdate ? m_temporary->m_writer.get()
                                                   : nullptr;
    if (!target) return kvtWriteFailed;
    return zipWriteInFileInZip(target, bytes, static_cast<UINT>(length)) == ZIP_OK ? kvtOK : kvtWriteFailed;
}

int kvtArchiveZlibImpl::readEntry(const std::u16string& name, std::vector<BYTE>& bytes) {
    if (!m_access) return kvtNoAccess;
    const int opened = openEntry(name, kvtModeRead);
    if (opened != kvtOK) return opened;
    // openEntry() has just found this name in the index, so find() cannot miss.
    const unz_file_info& info = m_index.find(name)->second.state.cur_file_info;
    const ULONGLONG size = info.uncompressed_size;
    if (size == 0) return closeEntry() == kvtOK ? kvtOK : kvtEntryNotWritable;
    // Reading ends at the stored size: one beyond the decode limit is refused.
    if (size > suGetStreamDecodeLimit()) {
        closeEntry();
        return kvtEntryNotWritable;
    }

    // The stored size is only a claim: reserve no more than the stored bytes
    // can decode to, and grow as data arrives. The caller's vector is
    // filled in place, so that its memory serves again.
    const ULONGLONG bound = info.compression_method == 0 ? info.compressed_size
                                                         : ULONGLONG{info.compressed_size} * kMaxDeflateRatio + 65536;
    bool complete = false;
    try {
        bytes.clear();
        // 100 stored deflate bytes that claim 1 GiB reserve 100 * 1032 + 65536 = 168736 bytes.
        bytes.reserve(static_cast<std::size_t>(std::min(size, bound)));
        std::size_t total = 0;
        for (;;) {
            if (total == size) {
                complete = true;
                break;
            }
            // Spare capacity is used up first; without it the buffer about doubles, by at least 1
            // MiB. With 4 MiB read and none spare, the next step asks for 4 MiB more, or for what
            // is left.
            const std::size_t room = std::max(bytes.capacity() - total, std::max(kReadPiece, total));
            const std::size_t want =
                static_cast<std::size_t>(std::min<ULONGLONG>(size - total, std::min<std::size_t>(room, 0x40000000)));
            bytes.resize(total + want);
            int got;
            {
                suCriticalSectionLocker_c locker(&m_lock);
                got = read(bytes.data() + total, static_cast<int>(want));
            }
            // An error, or data that ends before the stored size, leaves complete false.
            if (got <= 0) break;
            total += static_cast<std::size_t>(got);
            // A short read is trimmed off, so the vector's size equals total before the next step.
            bytes.resize(total);
        }
    } catch (const std::bad_alloc&) {
        complete = false;
    }
    const int closed = closeEntry();
    // Partial data or a CRC mismatch is never handed out: the vector is emptied.
    if (!complete || closed != kvtOK) {
        bytes.clear();
        return kvtEntryNotWritable;
    }
    return kvtOK;
}

int kvtArchiveZlibImpl::read(void* buffer, int length) {
    if (!m_access) return kvtNoAccess;
    if (length < 0) return UNZ_PARAMERROR;
    // The library's result goes back as it is: the count of bytes read, 0 at the end of the entry,
    // negative on an error.
    return unzReadCurrentFile(m_reader.get(), buffer, static_cast<UINT>(length));
}

// ===========================================================================
// Updates

bool kvtArchiveZlibImpl::copyKeptEntries(zipFile target) {
    std::vector<BYTE> piece(kCopyPiece);
    // Only the first entry of a name is copied. Entries move as their stored bytes, raw on both
    // sides, without being inflated and deflated again.
    std::set<std::u16string> copied;
    bool ok = true;
    const bool walked = walkEntries([&](const unz_file_info& info, const std::string& bytes) {
        const std::u16string name = decodeEntryName(bytes, m_readerVersion);
        const auto listed = m_copyList.find(name);
        if (listed == m_copyList.end() || listed->second != 1 || !copied.insert(name).second) return true;
        // The stored name bytes as written from version 3 on.
        std::string written = bytes.substr(0, std::min(bytes.find('\0'), bytes.size()));
        // Names from before version 3 are stored unswapped, so one swap brings them to the written
        // form; later ones already have it.
        if (m_readerVersion < 3) SwapHalves(written);

        int method = 0, level = 0;
        // An entry that cannot be opened is damaged: it is not kept.
        if (unzOpenCurrentFile3(m_reader.get(), &method, &level, 1, nullptr) != UNZ_OK) return true;
        zip_fileinfo fileInfo = NewEntryInfo();
        // A stored date is kept; without one the 1980 default stays.
        if (info.dosDate) fileInfo.dosDate = info.dosDate;
        fileInfo.internal_fa = info.internal_fa;
        if (zipOpenNewFileInZip3(target, written.c_str(), &fileInfo, nullptr, 0, nullptr, 0, nullptr, method, level, 1,
                                 -15, 8, 0, nullptr, 0) != ZIP_OK) {
            ok = false;
            return false;
        }
        ULONGLONG total = 0;
        for (;;) {
            const int got = unzReadCurrentFile(m_reader.get(), piece.data(), static_cast<UINT>(piece.size()));
            if (got < 0) {
                ok = false;
                return false;
            }
            if (got == 0) break;
            total += static_cast<ULONGLONG>(got);
            if (zipWriteInFileInZip(target, piece.data(), static_cast<UINT>(got)) != ZIP_OK) {
                ok = false;
                return false;
            }
        }
        unzCloseCurrentFile(m_reader.get());
        // An entry cut short ends its reads early and is caught by this count. A raw entry's size
        // and CRC cannot be worked out while writing, so they come from the old directory.
        if (total != info.compressed_size ||
            zipCloseFileInZipRaw(target, info.uncompressed_size, info.crc) != ZIP_OK) {
            ok = false;
            return false;
        }
        return true;
    });
    // Both are needed: ok catches failures inside the callback, walked a directory that could not
    // be followed to its end.
    return ok && walked;
}

// Writes the kept entries into the working copy and lets it replace the
// file. Any failure leaves the file as it was.
int kvtArchiveZlibImpl::finishUpdate() {
    // With no m_readIo there was no readable container, so there is nothing to keep and the update
    // goes on as a new file. With one, a reader that fails to open stops the update.
    bool ok = true;
    // A container that cannot be read now would lose its entries.
    if (!ensureReader() && m_readIo) ok = false;
    if (ok && m_reader) ok = copyKeptEntries(m_temporary->m_writer.get());
    // The old file's reader is closed before the replacement. The working copy is closed even
    // after a failure, which finishes its writer before it is discarded.
    m_reader.reset();
    if (m_temporary->close() != kvtOK) ok = false;
    m_copyList.clear();
    m_copyListBuilt = false;
    if (!ok) {
        discardWorkingCopy();
        return kvtCloseFailed;
    }
    const bool replaced =
        m_fileSystem.replaceWith(m_path, m_temporary->m_path, *m_temporary->m_keptFile);
    // A working copy that could not take the file's place goes.
    if (!replaced) discardWorkingCopy();
    m_temporary.reset();
    // Run after a failed replacement too, so the index follows whatever the path now holds.
    reindex();
    return replaced ? kvtOK : kvtCloseFailed;
}

void kvtArchiveZlibImpl::discardWorkingCopy() {
    if (!m_temporary) return;
    // The path is copied because it belongs to the object destroyed next. Removal comes last,
    // since that destruction may still write the end of an open container.
    const std::u16string temporaryPath = m_temporary->m_path;
    m_temporary.reset();
    m_fileSystem.remove(temporaryPath);
}

void kvtArchiveZlibImpl::abandonUpdate() {
    suCriticalSectionLocker_c locker(&m_lock);
    if (m_openMode != kvtModeUpdate) return;
    // The file itself was never touched, so its index needs no rebuilding.
    discardWorkingCopy();
    m_copyList.clear();
    m_copyListBuilt = false;
    m_openMode = kvtModeClosed;
}

// ===========================================================================
// Free functions

kvtArchive* createZlibArchive(std::u16string path, ILockBytes* fileBytes, std::u16string accessKey,
                              kvtFileSystem* fileSystem) {
    // The caller owns the result and hands it back through releaseArchive(). The constructor's
    // exceptions pass through.
    return new kvtArchiveZlibImpl(std::move(path), fileBytes, std::move(accessKey), fileSystem);
}

// Null is allowed. A container open for writing is finished by the destructor, while an open
// update is dropped.
void releaseArchive(kvtArchive* archive) { delete archive; }

int probeArchiveHeader(std::u16string_view path, kvtFileSystem* fileSystem) {
    BYTE header[8];
    const DWORD got = FileSystemOrDefault(fileSystem).readStart(path, header, sizeof header);
    if (got < 4) return -1;
    const DWORD signature = LoadBE32(header);
    if (signature == kPlainContainerSignature) return 0;
    // The version needs all eight bytes: a known signature in a file of six bytes gives -1.
    if (got == 8 && sigMapGenerator::getSigMap().find(signature)) return static_cast<int>(LoadBE32(header + 4));
    return -1;
}

int archiveFileType(std::u16string_view path, kvtFileSystem* fileSystem) {
    // The plain header gives 1, version 1 gives 2, and versions 2 to 4 give 3. Anything else goes
    // on to the test for an ordinary zip.
    const int probe = probeArchiveHeader(path, fileSystem);
    if (probe == 0) return 1;
    if (probe == 1) return 2;
    if (probe >= 2 && probe <= 4) return 3;
    BYTE start[4];
    const DWORD got = FileSystemOrDefault(fileSystem).readStart(path, start, sizeof start);
    // These four bytes begin a zip's first local entry, so an ordinary zip without entries gives
    // -1.
    if (got == 4 && start[0] == 'P' && start[1] == 'K' && start[2] == 3 && start[3] == 4) return 0;
    return -1;
}

bool archiveIsFutureVersion(std::u16string_view path, kvtFileSystem* fileSystem) {
    return static_cast<unsigned>(probeArchiveHeader(path, fileSystem)) > 4;
}

bool archiveIsContainer(std::u16string_view path, kvtFileSystem* fileSystem) {
    const int probe = probeArchiveHeader(path, fileSystem);
    // True for just the files that archiveFileType() reports as 3; the plain header and version 1
    // do not count.
    return probe >= 2 && probe <= 4;
}

}  // namespace qmdl
