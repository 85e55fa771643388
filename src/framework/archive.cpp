/*
 * Moves bytes between a CFile and typed values, and rebuilds graphs of CObjects from numbered
 * references. Primitives go through a buffer, or through a window lent by the file; only when that
 * runs short do the slower refill and flush routines run. Strings, counts and times are built on
 * those primitives. Classes and objects share one index sequence, and reader and writer must hand
 * out indices in the same order, or later references resolve to the wrong entry. Each restored
 * object also carries a state saying who may take it; whatever is still untaken when the archive
 * is destroyed is deleted with it.
 */
#include "framework/archive.h"

#include <algorithm>
#include <limits>

#include "platform/code_page.h"

namespace qmdl {

namespace {

constexpr WORD kNullTag = 0;
// 0xFFFF can never be a short class reference: WriteTag uses the short form only below index
// 0x7FFF, so the largest short class tag is 0x8000 | 0x7FFE = 0xFFFE.
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
constexpr DWORD kBigClassTag = 0x80000000u;
// Escape value: a DWORD with the real tag follows, whose top bit tells a class from an object.
constexpr WORD kBigObjectTag = 0x7FFF;
// Names of up to 63 characters pass; reader and writer both refuse 64 or more.
constexpr std::size_t kMaxClassNameLength = 64;
constexpr DWORD kTime64Tag = 0x8000000Au;
// In characters, not bytes. Twice this value is 0xFFFFFFFE, so the byte count of wide text fits
// even a 32-bit size_t.
constexpr ULONGLONG kMaxStringLength = 0x7FFFFFFF;
// Strings and arrays longer than this are read in pieces of this size, so a
// hostile length costs at most what the data really holds.
constexpr std::size_t kReadPiece = 1u << 20;

}  // namespace

CArchive::CArchive(CFile* file, UINT mode, int bufferSize, void* buffer)
    : m_file(file), m_nMode(mode) {
    // The minimum guarantees that any primitive fits into the buffer, which FillForRead and
    // MakeRoomForWrite count on.
    m_bufSize = static_cast<std::size_t>(std::max(bufferSize, kMinBufferSize));
    if (file) m_strFileName = file->GetFilePath();
    // A file that lends its bytes is read in place; the buffer pointers stay
    // null until its first window.
    if (IsLoading() && file && (file->GetBufferPtr(CFile::bufferCheck) & CFile::bufferDirect)) {
        m_direct = true;
        const ULONGLONG length = file->GetLength();
        const ULONGLONG position = file->GetPosition();
        // A position at or past the end leaves 0 instead of a wrapped unsigned difference.
        m_directRest = position < length ? length - position : 0;
        return;
    }
    // A caller's buffer is not owned: it must hold m_bufSize bytes and stay alive as long as the
    // archive uses it.
    if (buffer) {
        m_start = static_cast<BYTE*>(buffer);
    } else {
        m_ownBuffer = std::make_unique<BYTE[]>(m_bufSize);
        m_start = m_ownBuffer.get();
    }
    m_cur = m_start;
    m_max = m_start;
    m_wmax = IsStoring() ? m_start + m_bufSize : m_start;
}

CArchive::~CArchive() {
    if (IsStoring() && m_file && !(m_nMode & bNoFlushOnDelete)) {
        try {
            Flush();
        } catch (...) {
            // Destructors never throw; a caller that needs the answer calls Close.
        }
    }
    DeleteUntaken();
}

void CArchive::Fail(int cause, bool withFileName) const {
    throw CArchiveException(cause, withFileName ? m_strFileName : CString());
}

void CArchive::CheckLoading() const {
    if (!IsLoading()) Fail(CArchiveException::writeOnly);
}

void CArchive::CheckStoring() const {
    if (!IsStoring()) Fail(CArchiveException::readOnly);
}

void CArchive::Close() {
    if (IsStoring() && m_file) Flush();
    // With no file the refill loops stop at once. A buffered loading archive can still hand out
    // the bytes it already holds, then reports the end of the data.
    m_file = nullptr;
    // A window into the file would outlive what it shows.
    if (m_direct) m_cur = m_max = m_start;
}

// Pending bytes are dropped, and with m_file null the destructor's Flush does nothing. The object
// table is untouched, so untaken objects are still deleted later.
void CArchive::Abort() noexcept {
    m_file = nullptr;
    m_cur = m_max = m_start;
    m_wmax = IsStoring() ? m_start + m_bufSize : m_start;
}

void CArchive::Flush() {
    if (!IsStoring() || !m_file) return;
    FlushBuffer();
    m_file->Flush();
}

void CArchive::FlushBuffer() {
    const auto n = static_cast<std::size_t>(m_cur - m_start);
    // Reset before the write, so that when Write raises, a later flush (the destructor's, for one)
    // does not send the same bytes a second time.
    m_cur = m_start;
    if (n > 0) {
        if (!m_file) Fail(CArchiveException::genericException);
        m_file->Write(m_start, static_cast<UINT>(n));
    }
}

// ---------------------------------------------------------------------------
// Raw bytes

void CArchive::NextWindow(std::size_t wanted) {
    // The unread rest of the window is asked for again, so that the new
    // window holds it too.
    const auto have = static_cast<std::size_t>(m_max - m_cur);
    // Relies on the file position standing at the end of the current window. Callers have checked
    // that m_file is set.
    if (have > 0) m_file->Seek(-static_cast<LONGLONG>(have), CFile::current);
    m_cur = m_max = m_start;
    // At least a buffer's worth is asked for, so small reads do not each cost a call, and at most
    // 1 GiB, so the size fits a UINT.
    const auto ask = static_cast<UINT>(std::min<std::size_t>(std::max(wanted, m_bufSize), 0x40000000u));
    void* start = nullptr;
    void* max = nullptr;
    const UINT got = m_file->GetBufferPtr(CFile::bufferRead, ask, &start, &max);
    if (got > 0) {
        m_start = m_cur = static_cast<BYTE*>(start);
        m_max = m_cur + got;
    }
    // The unread bytes count again because the new window covers them. With 4 unread, 10000 beyond
    // and 4096 received, 10000 + 4 - 4096 = 5908 remain past the window.
    m_directRest = m_directRest + have > got ? m_directRest + have - got : 0;
    // A window shorter than asked for means that the file has no more; no further window is
    // requested, but its bytes can still be read.
    if (got < ask) m_eof = true;
}

void CArchive::FillForRead(std::size_t needed) {
    CheckLoading();
    if (m_direct) {
        if (!m_eof && m_file) NextWindow(needed);
        if (static_cast<std::size_t>(m_max - m_cur) < needed) Fail(CArchiveException::endOfFile, false);
        return;
    }
    auto have = static_cast<std::size_t>(m_max - m_cur);
    // The unread tail moves to the front to make room behind it. Source and target may overlap,
    // hence memmove.
    if (have > 0 && m_cur != m_start) std::memmove(m_start, m_cur, have);
    m_cur = m_start;
    m_max = m_start + have;
    // Read may deliver less than asked, so it is repeated until enough has arrived or it returns
    // 0. `needed` must not exceed m_bufSize, or the free space could reach 0 and be mistaken for
    // the end.
    while (have < needed && !m_eof && m_file) {
        const UINT got = m_file->Read(m_max, static_cast<UINT>(m_bufSize - have));
        if (got == 0) {
            m_eof = true;
            break;
        }
        have += got;
        m_max += got;
    }
    if (have < needed) Fail(CArchiveException::endOfFile, false);
}

// Returns the number of bytes copied, which falls short of count only when the data ends or the
// file is detached. Buffered bytes go first; the rest comes from further windows, or from the file
// directly or through the buffer.
std::size_t CArchive::ReadRaw(void* buffer, std::size_t count) {
    CheckLoading();
    auto* out = static_cast<BYTE*>(buffer);
    std::size_t done = 0;
    const auto buffered = std::min(count, static_cast<std::size_t>(m_max - m_cur));
    // Before the first window m_cur is null, and memcpy must not be given a null pointer even for
    // zero bytes.
    if (buffered) {
        std::memcpy(out, m_cur, buffered);
        m_cur += buffered;
        done = buffered;
    }
    if (m_direct) {
        while (done < count && !m_eof && m_file) {
            NextWindow(count - done);
            const auto n = std::min(count - done, static_cast<std::size_t>(m_max - m_cur));
            if (n == 0) break;
            std::memcpy(out + done, m_cur, n);
            m_cur += n;
            done += n;
        }
        return done;
    }
    while (done < count && !m_eof && m_file) {
        const std::size_t want = count - done;
        // The buffer is empty by now, so reading past it keeps the order. With a 4096-byte buffer
        // and 9900 bytes wanted, the file fills the target directly; if it gives 8000, the last
        // 1900 go through the buffer.
        if (want >= m_bufSize) {
            // Large pieces bypass the buffer.
            const auto piece = static_cast<UINT>(std::min<std::size_t>(want, 0x40000000u));
            const UINT got = m_file->Read(out + done, piece);
            if (got == 0) {
                m_eof = true;
                break;
            }
            done += got;
        } else {
            FillBufferSoft();
            const auto n = std::min(want, static_cast<std::size_t>(m_max - m_cur));
            if (n == 0) break;
            std::memcpy(out + done, m_cur, n);
            m_cur += n;
            done += n;
        }
    }
    return done;
}

void CArchive::FillBufferSoft() {
    // Discards whatever is in the buffer, so call it only once everything has been consumed.
    m_cur = m_max = m_start;
    while (m_max == m_start && !m_eof && m_file) {
        const UINT got = m_file->Read(m_start, static_cast<UINT>(m_bufSize));
        if (got == 0) m_eof = true;
        m_max += got;
    }
}

UINT CArchive::Read(void* buffer, UINT count) {
    // Asking for nothing still fails on a storing archive, as any other read does.
    if (count == 0) {
        CheckLoading();
        return 0;
    }
    return static_cast<UINT>(ReadRaw(buffer, count));
}

void CArchive::ReadExact(void* buffer, std::size_t count) {
    // On failure the bytes that were there have already been copied and consumed; the read
    // position is not restored.
    if (ReadRaw(buffer, count) != count) Fail(CArchiveException::endOfFile, false);
}

void CArchive::MakeRoomForWrite(std::size_t needed) {
    CheckStoring();
    FlushBuffer();
    if (m_bufSize < needed) Fail(CArchiveException::genericException);
}

void CArchive::Write(const void* buffer, UINT count) {
    CheckStoring();
    const auto* in = static_cast<const BYTE*>(buffer);
    if (count <= static_cast<std::size_t>(m_wmax - m_cur)) {
        std::memcpy(m_cur, in, count);
        m_cur += count;
        return;
    }
    // Earlier bytes must reach the file before a large block is written past the buffer, or the
    // output would be out of order. With 4000 of 4096 bytes used, a write of 200 flushes the 4000
    // and then buffers the 200.
    FlushBuffer();
    if (count >= m_bufSize) {
        if (!m_file) Fail(CArchiveException::genericException);
        m_file->Write(in, count);
        return;
    }
    std::memcpy(m_cur, in, count);
    m_cur += count;
}

// ---------------------------------------------------------------------------
// Counts, strings, times

CArchive& CArchive::operator>>(bool& v) {
    // Read through a BYTE because a bool holding a bit pattern other than 0 or 1 is undefined;
    // every nonzero byte becomes true.
    BYTE b;
    *this >> b;
    v = b != 0;
    return *this;
}

DWORD CArchive::ReadCount() {
    WORD w;
    *this >> w;
    // 0xFFFF is an escape, not a count. 65534 takes one WORD, while 65535 is stored as 0xFFFF
    // followed by the DWORD 65535.
    if (w != 0xFFFF) return w;
    DWORD d;
    *this >> d;
    return d;
}

void CArchive::WriteCount(DWORD count) {
    if (count < 0xFFFF) {
        *this << static_cast<WORD>(count);
    } else {
        *this << static_cast<WORD>(0xFFFF) << count;
    }
}

namespace {

// The length part of a string prefix, from its first BYTE on. A WORD 0xFFFE
// right after the BYTE 0xFF announces wide text, once; `wide` says whether
// that has happened already.
ULONGLONG ReadStringLength(CArchive& ar, bool& wide) {
    // Each size escapes to the next with all bits set. Narrow length 300 is FF 2C 01. The wide
    // text "Hi" starts FF FE FF 02: the announcement sends the loop round once more, and the
    // following BYTE gives the length 2.
    for (;;) {
        BYTE b;
        ar >> b;
        if (b < 0xFF) return b;
        WORD w;
        ar >> w;
        // After the announcement a second 0xFFFE is an ordinary length, which also keeps the loop
        // to two rounds at most.
        if (w == 0xFFFE && !wide) {
            wide = true;
            continue;
        }
        if (w < 0xFFFF) return w;
        DWORD d;
        ar >> d;
        if (d < 0xFFFFFFFFu) return d;
        ULONGLONG q;
        ar >> q;
        return q;
    }
}

// The length part of a string prefix, in its shortest form.
void WriteStringLength(CArchive& ar, ULONGLONG n) {
    if (n < 0xFF) {
        ar << static_cast<BYTE>(n);
    } else if (n < 0xFFFE) {
        // The limit is 0xFFFE, not 0xFFFF: as a WORD, that length would be read back as the
        // announcement of wide text. It goes out as a DWORD instead.
        ar << static_cast<BYTE>(0xFF) << static_cast<WORD>(n);
    } else {
        ar << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFF);
        if (n < 0xFFFFFFFFu)
            ar << static_cast<DWORD>(n);
        else
            ar << static_cast<DWORD>(0xFFFFFFFFu) << n;
    }
}

}  // namespace

CArchive& CArchive::operator>>(CString& v) {
    CheckLoading();
    bool wide = false;
    const ULONGLONG length = ReadStringLength(*this, wide);
    if (length > kMaxStringLength) Fail(CArchiveException::genericException, false);
    const std::size_t units = static_cast<std::size_t>(length);
    try {
        if (wide) {
            std::u16string& text = v.str();
            text.clear();
            const std::size_t bytes = units * 2;
            // Fast path for text lying wholly in the buffer. The copy is by bytes because m_cur
            // need not be aligned for 16-bit units.
            if (bytes <= static_cast<std::size_t>(m_max - m_cur)) {
                text.resize(units);
                std::memcpy(text.data(), m_cur, bytes);
                m_cur += bytes;
                return *this;
            }
            std::size_t done = 0;
            while (done < units) {
                const std::size_t piece = std::min(units - done, kReadPiece);
                text.resize(done + piece);
                ReadExact(text.data() + done, piece * 2);
                done += piece;
            }
            return *this;
        }
        const std::size_t bytes = units;
        if (bytes <= static_cast<std::size_t>(m_max - m_cur)) {
            v.str() = AnsiToUtf16(std::string_view(reinterpret_cast<const char*>(m_cur), bytes));
            m_cur += bytes;
            return *this;
        }
        // All bytes are gathered before converting, since a multi-byte character could straddle
        // two pieces and be decoded wrongly if each were converted alone. The target string stays
        // unchanged until the last byte has arrived.
        std::string raw;
        while (raw.size() < bytes) {
            const std::size_t piece = std::min(bytes - raw.size(), kReadPiece);
            const std::size_t old = raw.size();
            raw.resize(old + piece);
            ReadExact(raw.data() + old, piece);
        }
        v.str() = AnsiToUtf16(raw);
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
    return *this;
}

CArchive& CArchive::operator<<(const CString& v) {
    CheckStoring();
    const auto n = static_cast<ULONGLONG>(v.GetLength());
    *this << static_cast<BYTE>(0xFF) << static_cast<WORD>(0xFFFE);
    WriteStringLength(*this, n);
    const auto* bytes = reinterpret_cast<const BYTE*>(v.GetString());
    // The stored length counts 16-bit units, the loop counts bytes. The pieces keep each call
    // within the UINT that Write accepts.
    std::size_t left = static_cast<std::size_t>(n) * 2;
    while (left > 0) {
        const auto piece = static_cast<UINT>(std::min<std::size_t>(left, 0x40000000u));
        Write(bytes, piece);
        bytes += piece;
        left -= piece;
    }
    return *this;
}

void WriteNarrowString(CArchive& ar, const CString& text) {
    // The length written is that of the converted bytes, which can differ from the number of
    // characters in `text`.
    const std::string bytes = Utf16ToAnsi(text.view());
    WriteStringLength(ar, static_cast<ULONGLONG>(bytes.size()));
    if (!bytes.empty()) ar.Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

CArchive& CArchive::operator>>(CTime& v) {
    DWORD d;
    *this >> d;
    if (d == kTime64Tag) {
        LONGLONG t;
        *this >> t;
        v = CTime(t);
    } else {
        // Going through LONG extends the sign: 0xFFFFFFFF becomes -1, where a direct cast would
        // give 4294967295.
        v = CTime(static_cast<LONGLONG>(static_cast<LONG>(d)));
    }
    return *this;
}

CArchive& CArchive::operator<<(const CTime& v) { return *this << kTime64Tag << v.GetTime(); }

// ---------------------------------------------------------------------------
// Object references

void CArchive::LoadTable::push_back(const Entry& e) {
    if (m_size == m_capacity) {
        // Blocks hold 256, 512, 1024 and so on entries. Index 300 lands in block 1 at offset 300 -
        // 256 = 44, as operator[] computes it.
        const std::size_t entries = std::size_t{1} << (kFirstBlockBits + m_blocks.size());
        // Room for the pointer is reserved first, so that emplace_back cannot raise after the
        // block is allocated and lose it.
        m_blocks.reserve(m_blocks.size() + 1);
        m_blocks.emplace_back(new Entry[entries]);
        m_capacity += entries;
    }
    const std::size_t at = m_size;
    (*this)[at] = e;
    m_size = at + 1;
}

void CArchive::LoadTable::clear() noexcept {
    m_blocks.clear();
    m_size = 0;
    m_capacity = 0;
}

void CArchive::EnsureLoadTable() {
    // Slot 0 stands for null, so real entries start at 1, just as m_storeNext does on the writing
    // side.
    if (m_load.empty()) m_load.push_back(Entry{nullptr, nullptr, 0, 0, kOwned});
}

DWORD CArchive::AddEntry(const Entry& e) {
    if (m_load.size() >= kMaxMapCount) Fail(CArchiveException::badIndex);
    try {
        m_load.push_back(e);
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
    return static_cast<DWORD>(m_load.size() - 1);
}

CRuntimeClass* CArchive::ReadClassDescription(const CRuntimeClass* requiredClass, UINT* schema, DWORD) {
    WORD storedSchema;
    WORD nameLength;
    *this >> storedSchema >> nameLength;
    char name[kMaxClassNameLength];
    if (nameLength >= kMaxClassNameLength || Read(name, nameLength) != nameLength) Fail(CArchiveException::badClass);
    // The name in the buffer has no terminating zero; its length must go along with it.
    CRuntimeClass* cls = CRuntimeClass::FromName(name, nameLength);
    if (!cls) Fail(CArchiveException::badClass);
    // A differing schema is accepted only for a versionable class, whose Serialize can learn the
    // stored number from GetObjectSchema.
    if (cls->SchemaNumber() != storedSchema && !cls->IsVersionable()) Fail(CArchiveException::badSchema);
    AddEntry(Entry{cls, cls, storedSchema, 1, kOwned});
    if (requiredClass && !cls->IsDerivedFrom(requiredClass)) Fail(CArchiveException::badClass);
    if (schema) *schema = storedSchema;
    return cls;
}

CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* requiredClass, UINT* schema, DWORD* tag) {
    if (!IsLoading()) Fail(CArchiveException::genericException);
    if (requiredClass && requiredClass->m_wSchema == kSchemaNotSerial) AfxThrowNotSupportedException();
    EnsureLoadTable();

    WORD w;
    *this >> w;
    // Must be tested before decoding, since 0xFFFF would otherwise pass for a reference to class
    // index 0x7FFF.
    if (w == kNewClassTag) return ReadClassDescription(requiredClass, schema, 0);

    DWORD t;
    if (w == kBigObjectTag) {
        *this >> t;
    } else {
        // Widens the short form to the long one by moving the class bit to the top: 0x8005 becomes
        // 0x80000005, while object tag 0x0005 stays 5.
        t = (static_cast<DWORD>(w & kClassTag) << 16) | (w & 0x7FFFu);
    }
    if (!(t & kBigClassTag)) {
        // An object reference, not a class.
        if (!tag) Fail(CArchiveException::badIndex);
        *tag = t;
        return nullptr;
    }
    const DWORD index = t & ~kBigClassTag;
    // Rejects the null slot, indices not handed out yet, and entries that hold an object rather
    // than a class.
    if (index == 0 || index >= m_load.size() || !m_load[index].isClass) Fail(CArchiveException::badIndex);
    CRuntimeClass* cls = m_load[index].cls;
    if (requiredClass && !cls->IsDerivedFrom(requiredClass)) Fail(CArchiveException::badClass);
    if (schema) *schema = m_load[index].storedSchema;
    return cls;
}

// Applies the ownership rule to one entry. An owner needs an untaken object, sharers may follow
// each other, and merely looking fails only for an object whose read failed. An object still being
// read therefore refuses both owning and sharing references from its own descendants.
void CArchive::TakeEntry(Entry& e, Take take) {
    switch (take) {
    case Take::owned:
        if (e.state != kUntaken) Fail(CArchiveException::badIndex);
        e.state = kOwned;
        break;
    case Take::shared:
        if (e.state != kUntaken && e.state != kShared) Fail(CArchiveException::badIndex);
        e.state = kShared;
        break;
    case Take::none:
        if (e.state == kDead) Fail(CArchiveException::badIndex);
        break;
    }
}

CRuntimeClass* CArchive::ReadObjectTag(const CRuntimeClass* requiredClass, UINT& schema, DWORD& tag) {
    CheckLoading();
    if (requiredClass && requiredClass->m_wSchema == kSchemaNotSerial) AfxThrowNotSupportedException();
    schema = 0;
    tag = 0;
    // The required class is not passed on, because a back-reference has no class here;
    // ReadNewObject and ReadBackReference each check it themselves.
    return ReadClass(nullptr, &schema, &tag);
}

CObject* CArchive::ReadObject(const CRuntimeClass* requiredClass, Take take) {
    UINT schema;
    DWORD tag;
    CRuntimeClass* cls = ReadObjectTag(requiredClass, schema, tag);
    if (!cls) return ReadBackReference(tag, requiredClass, take);
    return ReadNewObject(cls, schema, requiredClass, take);
}

CObject* CArchive::ReadObjectOwningNew(const CRuntimeClass* requiredClass, bool& created) {
    created = false;
    UINT schema;
    DWORD tag;
    CRuntimeClass* cls = ReadObjectTag(requiredClass, schema, tag);
    if (!cls) return ReadBackReference(tag, requiredClass, Take::none);
    CObject* object = ReadNewObject(cls, schema, requiredClass, Take::owned);
    // Set only after the read has succeeded, so a caller that catches an exception never believes
    // it owns an object.
    created = true;
    return object;
}

CObject* CArchive::ReadBackReference(DWORD tag, const CRuntimeClass* requiredClass, Take take) {
    // A reference to an object read before (or null).
    if (tag >= m_load.size() || m_load[tag].isClass) Fail(CArchiveException::badIndex);
    // Null satisfies any required class and any kind of taking, so it returns before those checks.
    if (tag == 0) return nullptr;
    Entry& e = m_load[tag];
    if (requiredClass && !e.cls->IsDerivedFrom(requiredClass)) Fail(CArchiveException::badClass);
    TakeEntry(e, take);
    return static_cast<CObject*>(e.ptr);
}

CObject* CArchive::ReadNewObject(CRuntimeClass* cls, UINT schema, const CRuntimeClass* requiredClass, Take take) {
    if (requiredClass && !cls->IsDerivedFrom(requiredClass)) Fail(CArchiveException::badClass);
    if (m_depth >= kMaxObjectDepth) Fail(CArchiveException::genericException);

    CObject* object = cls->CreateObject();
    if (!object) AfxThrowMemoryException();
    DWORD index;
    try {
        // Registered before Serialize runs, so that descendants can refer back to this object and
        // its index precedes theirs, matching WriteObject.
        index = AddEntry(Entry{object, cls, 0, 0, kReading});
    } catch (...) {
        delete object;
        throw;
    }

    try {
        // The enclosing object's schema and take come back on every way out.
        struct EnclosingObject {
            CArchive& ar;
            const UINT schema;
            const Take take;
            ~EnclosingObject() {
                --ar.m_depth;
                ar.m_currentSchema = schema;
                ar.m_currentTake = take;
            }
        } const enclosing{*this, m_currentSchema, m_currentTake};
        // Changed only after `enclosing` has saved the outer values, which its destructor puts
        // back. Serialize may thus read nested objects and still see its own schema afterwards.
        m_currentSchema = schema;
        m_currentTake = take;
        ++m_depth;
        object->Serialize(*this);
    } catch (...) {
        // The entry keeps its index but is marked dead, so later references to it fail instead of
        // returning the deleted object.
        m_load[index].ptr = nullptr;
        m_load[index].state = kDead;
        delete object;
        throw;
    }
    // Serialize is done, so the object may now be taken. With Take::none it stays untaken and
    // DeleteUntaken frees it.
    m_load[index].state = kUntaken;
    TakeEntry(m_load[index], take);
    return object;
}

UINT CArchive::GetObjectSchema() { return m_currentSchema; }

void CArchive::DeleteUntaken() noexcept {
    // Runs from the newest entry to the oldest, so an object goes before the one whose Serialize
    // read it. A container's destructor must therefore not follow pointers to elements it left
    // untaken.
    for (std::size_t i = m_load.size(); i-- > 0;) {
        Entry& e = m_load[i];
        if (!e.isClass && e.state == kUntaken && e.ptr) {
            CObject* object = static_cast<CObject*>(e.ptr);
            // The entry is cleared before the delete, so the table never points to an object under
            // destruction.
            e.ptr = nullptr;
            e.state = kDead;
            delete object;
        }
    }
    m_load.clear();
}

void CArchive::WriteTag(DWORD index, bool isClass) {
    // Index 5 is written as 0x8005 for a class and 0x0005 for an object. From 0x7FFF on the escape
    // comes first: class 0x7FFF is the WORD 0x7FFF and then the DWORD 0x80007FFF.
    if (index < kBigObjectTag) {
        *this << static_cast<WORD>(isClass ? (kClassTag | index) : index);
    } else {
        *this << kBigObjectTag << (isClass ? (kBigClassTag | index) : index);
    }
}

void CArchive::WriteClass(const CRuntimeClass* cls) {
    CheckStoring();
    if (!cls || cls->m_wSchema == kSchemaNotSerial) AfxThrowNotSupportedException();
    const auto found = m_store.find(cls);
    if (found != m_store.end()) {
        WriteTag(found->second, true);
        return;
    }
    const std::size_t nameLength = std::strlen(cls->m_lpszClassName);
    if (nameLength >= kMaxClassNameLength) Fail(CArchiveException::badClass);
    *this << kNewClassTag << static_cast<WORD>(cls->m_wSchema & 0xFFFF) << static_cast<WORD>(nameLength);
    Write(cls->m_lpszClassName, static_cast<UINT>(nameLength));
    if (m_storeNext >= kMaxMapCount) Fail(CArchiveException::badIndex);
    // The class gets its number after its description and before any object of it, as
    // ReadClassDescription does when reading.
    m_store.emplace(cls, m_storeNext++);
}

void CArchive::WriteObject(const CObject* object) {
    CheckStoring();
    if (!object) {
        *this << kNullTag;
        return;
    }
    // Objects are recognised by address, so everything written must stay alive until storing ends;
    // a new object at a reused address would be written as a reference to the old one.
    const auto found = m_store.find(object);
    if (found != m_store.end()) {
        WriteTag(found->second, false);
        return;
    }
    // For two new objects of one class, the class gets index 1 and the first object 2. The second
    // is written as class tag 0x8001 plus its data and gets 3. Writing the first again gives just
    // 0x0002.
    WriteClass(object->GetRuntimeClass());
    if (m_storeNext >= kMaxMapCount) Fail(CArchiveException::badIndex);
    // Recorded before Serialize, so a cycle back to this object ends in a short reference instead
    // of endless recursion.
    m_store.emplace(object, m_storeNext++);
    const_cast<CObject*>(object)->Serialize(*this);
}

}  // namespace qmdl
