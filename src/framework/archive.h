// The archive object stream: the framework's serialisation format, read and
// written over a CFile through a buffer.
//
// Ownership of restored objects: the object table records, for each object
// the archive created, its class and whether an owner took it.
//  - ReadObject(cls) (and the `>>` extraction operators) hand the object to
//    an owning field: the caller takes it and deletes it later. A second
//    owning reference to the same object is a bad index (cause 5).
//  - ReadObject(cls, CArchive::Take::shared) is for objects shared on purpose
//    (collected and deleted once by their owners): any number of shared
//    references, but never mixed with an owning one.
//  - ReadObject(cls, CArchive::Take::none) reads an object that the caller
//    looks at and drops: it stays the archive's, which deletes it with every
//    other object that nobody took when the archive is destroyed.
// Required-class checks use the class recorded in the table, never the
// object itself.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "framework/cstring.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "framework/object.h"
#include "framework/time.h"
#include "platform/export.h"
#include "platform/types.h"

namespace qmdl {

static_assert(std::endian::native == std::endian::little, "the archive reads little-endian images in place");

class CDocument;
class moReadContext;

class QMDL_EXPORT CArchive {
public:
    enum Mode : UINT { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

    enum class Take : BYTE { owned, shared, none };

    // Entries of one archive's object table, classes and objects together.
    static constexpr DWORD kMaxMapCount = 0x3FFFFFFE;
    // Objects nested inside objects deeper than this end reading, so that a
    // hostile chain of references cannot exhaust the stack.
    static constexpr int kMaxObjectDepth = 2048;
    static constexpr int kMinBufferSize = 128;

    CArchive(CFile* file, UINT mode, int bufferSize = 4096, void* buffer = nullptr);
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;
    // Flushes a storing archive unless bNoFlushOnDelete; never throws. Deletes
    // the objects that nobody took.
    ~CArchive();

    bool IsLoading() const { return (m_nMode & load) != 0; }
    bool IsStoring() const { return (m_nMode & load) == 0; }
    bool IsBufferEmpty() const { return m_cur == m_max; }
    // The bytes left to read, when the file knows them (a file read in
    // place, such as a memory file); false when it cannot tell (a stream
    // decoded as it is read).
    bool GetKnownRemaining(ULONGLONG& bytes) const {
        if (!m_direct || !m_file) return false;
        bytes = static_cast<ULONGLONG>(m_max - m_cur) + m_directRest;
        return true;
    }
    CFile* GetFile() const { return m_file; }

    // Flushes and detaches from the file. Raises what the file raises.
    void Close();
    // Detaches without flushing; raises nothing.
    void Abort() noexcept;
    void Flush();

    // Copies up to count bytes; fewer only at the end of the data.
    UINT Read(void* buffer, UINT count);
    // Copies exactly count bytes or raises cause 3.
    void ReadExact(void* buffer, std::size_t count);
    // The next count bytes where they lie, when the buffer holds them all
    // (valid until the next read), and the read moved past them; null, and
    // nothing read, when it does not or the archive is storing.
    const BYTE* ReadInPlace(std::size_t count) {
        if (count > static_cast<std::size_t>(PTRDIFF_MAX) || m_max - m_cur < static_cast<std::ptrdiff_t>(count))
            return nullptr;
        const BYTE* at = m_cur;
        m_cur += count;
        return at;
    }
    void Write(const void* buffer, UINT count);

    // Primitives: little-endian, unaligned.
    CArchive& operator>>(BYTE& v) { return Get(v); }
    CArchive& operator>>(signed char& v) { return Get(v); }
    CArchive& operator>>(char& v) { return Get(v); }
    CArchive& operator>>(bool& v);
    CArchive& operator>>(WORD& v) { return Get(v); }
    CArchive& operator>>(short& v) { return Get(v); }
    CArchive& operator>>(DWORD& v) { return Get(v); }
    CArchive& operator>>(int& v) { return Get(v); }
    CArchive& operator>>(float& v) { return Get(v); }
    CArchive& operator>>(double& v) { return Get(v); }
    CArchive& operator>>(LONGLONG& v) { return Get(v); }
    CArchive& operator>>(ULONGLONG& v) { return Get(v); }
    CArchive& operator>>(CString& v);
    CArchive& operator>>(CTime& v);

    CArchive& operator<<(BYTE v) { return Put(v); }
    CArchive& operator<<(signed char v) { return Put(v); }
    CArchive& operator<<(char v) { return Put(v); }
    CArchive& operator<<(bool v) { return Put(static_cast<BYTE>(v ? 1 : 0)); }
    CArchive& operator<<(WORD v) { return Put(v); }
    CArchive& operator<<(short v) { return Put(v); }
    CArchive& operator<<(DWORD v) { return Put(v); }
    CArchive& operator<<(int v) { return Put(v); }
    CArchive& operator<<(float v) { return Put(v); }
    CArchive& operator<<(double v) { return Put(v); }
    CArchive& operator<<(LONGLONG v) { return Put(v); }
    CArchive& operator<<(ULONGLONG v) { return Put(v); }
    // Always the wide form, with the 0xFFFE announcement.
    CArchive& operator<<(const CString& v);
    CArchive& operator<<(const CTime& v);

    DWORD ReadCount();
    void WriteCount(DWORD count);

    // Reads an array of n little-endian primitives in one block. Memory grows
    // as the bytes arrive, so a hostile count never reserves more than the
    // data holds. Raises cause 3 when the data ends first.
    template <class T>
    void ReadArray(std::vector<T>& out, ULONGLONG n);

    // Object references; see the ownership rule at the top of this file.
    CObject* ReadObject(const CRuntimeClass* requiredClass, Take take = Take::owned);
    // For a holder that shares the object with holders reading it later
    // through back-references (a part shown by several components): a new
    // object is read and taken for the caller, who owns it, and `created` is
    // true; a reference to an object read before is only looked at,
    // whoever holds it.
    CObject* ReadObjectOwningNew(const CRuntimeClass* requiredClass, bool& created);
    void WriteObject(const CObject* object);
    CRuntimeClass* ReadClass(const CRuntimeClass* requiredClass = nullptr, UINT* schema = nullptr,
                             DWORD* tag = nullptr);
    void WriteClass(const CRuntimeClass* cls);
    // The schema stored for the class of the object being read; (UINT)-1 when
    // no object is being read.
    UINT GetObjectSchema();
    // How the object being read is taken (owned at the top level). Containers
    // that do not own their elements take them the same way, so that the
    // elements of a container nobody took are freed with it by the archive.
    Take GetCurrentTake() const { return m_currentTake; }
    // Entries of the object table so far, classes and objects: a mark from
    // which TakeUntakenSince looks.
    std::size_t GetLoadCount() const { return m_load.size(); }
    // For holders that keep objects they read with the "none" take (keys of a
    // map, loose references) and own only what their own read created: takes
    // each object that entered the table at index `first` or later, that
    // nobody has taken and for which `wanted` is true, and appends it to
    // `taken`; the caller owns those from then on. Objects an owner holds, or
    // that entered the table before `first`, stay as they are.
    template <class Pred>
    void TakeUntakenSince(std::size_t first, Pred wanted, std::vector<CObject*>& taken);

    CString m_strFileName;
    // The document that the archive's storage serves (not owned), for the
    // records that reach back to it; null when there is none.
    CDocument* m_pDocument = nullptr;
    // The framework's force-flat flag: kept for callers, not consulted here.
    bool m_bForceFlat = false;
    // The state of the read this archive serves (the file version, where
    // shared objects are collected, modes that enclosing records set),
    // defined above the framework (foundation/read_context.h); the archive
    // only carries it and keeps it alive. The code that attaches a stream
    // sets it; an archive made elsewhere gets one when a read first needs it.
    // Mutable: it is no part of the archive's own state, and a reader that
    // holds the archive const may be the first to need it.
    mutable std::shared_ptr<moReadContext> m_readContext;

private:
    struct Entry {
        void* ptr;              // CObject* or CRuntimeClass*
        CRuntimeClass* cls;     // the object's class, or the class itself
        UINT storedSchema;      // for classes: the schema in the file
        BYTE isClass;
        BYTE state;             // EntryState
    };
    // kReading: the object's Serialize is running. A reference inside it may
    // look at it, never take it: an object owned by its own descendant would
    // be deleted while it is read.
    enum EntryState : BYTE { kUntaken = 0, kOwned = 1, kShared = 2, kDead = 3, kReading = 4 };

    // The object table, in blocks that never move, each twice the one
    // before: an archive of 100,000 objects neither copies its table as it
    // grows nor leaves the blocks it outgrew among the objects it read.
    class LoadTable {
    public:
        std::size_t size() const { return m_size; }
        bool empty() const { return m_size == 0; }
        Entry& operator[](std::size_t i) {
            const auto block = static_cast<std::size_t>(std::bit_width((i >> kFirstBlockBits) + 1) - 1);
            return m_blocks[block][i - (((std::size_t{1} << block) - 1) << kFirstBlockBits)];
        }
        // Raises std::bad_alloc when a block cannot be had.
        void push_back(const Entry& e);
        void clear() noexcept;

    private:
        static constexpr unsigned kFirstBlockBits = 8;
        std::vector<std::unique_ptr<Entry[]>> m_blocks;
        std::size_t m_size = 0;
        std::size_t m_capacity = 0;
    };

    template <class T>
    CArchive& Get(T& v) {
        if (m_max - m_cur < static_cast<std::ptrdiff_t>(sizeof(T))) [[unlikely]]
            FillForRead(sizeof(T));
        std::memcpy(&v, m_cur, sizeof(T));
        m_cur += sizeof(T);
        return *this;
    }
    template <class T>
    CArchive& Put(T v) {
        if (m_wmax - m_cur < static_cast<std::ptrdiff_t>(sizeof(T))) [[unlikely]]
            MakeRoomForWrite(sizeof(T));
        std::memcpy(m_cur, &v, sizeof(T));
        m_cur += sizeof(T);
        return *this;
    }

    // Makes `needed` bytes available in the buffer or raises cause 3; raises
    // cause 4 on a storing archive.
    void FillForRead(std::size_t needed);
    void MakeRoomForWrite(std::size_t needed);
    void FlushBuffer();
    // Refills an empty buffer with what the file has; at the end it stays empty.
    void FillBufferSoft();
    // Reading in place: the file's next window, from the first unread byte
    // on and at least `wanted` bytes long where the file holds them.
    void NextWindow(std::size_t wanted);
    void CheckLoading() const;
    void CheckStoring() const;
    [[noreturn]] void Fail(int cause, bool withFileName = true) const;
    std::size_t ReadRaw(void* buffer, std::size_t count);

    void EnsureLoadTable();
    DWORD ReadTag();
    // The start of an object reference: the class of a new object, or null
    // for a back-reference, whose index is then in tag.
    CRuntimeClass* ReadObjectTag(const CRuntimeClass* requiredClass, UINT& schema, DWORD& tag);
    CObject* ReadBackReference(DWORD tag, const CRuntimeClass* requiredClass, Take take);
    CObject* ReadNewObject(CRuntimeClass* cls, UINT schema, const CRuntimeClass* requiredClass, Take take);
    CRuntimeClass* ReadClassDescription(const CRuntimeClass* requiredClass, UINT* schema, DWORD tag);
    DWORD AddEntry(const Entry& e);
    void TakeEntry(Entry& e, Take take);
    void DeleteUntaken() noexcept;
    void WriteTag(DWORD index, bool isClass);

    CFile* m_file;
    UINT m_nMode;
    std::unique_ptr<BYTE[]> m_ownBuffer;
    BYTE* m_start = nullptr;
    BYTE* m_cur = nullptr;
    // Reading takes bytes from [m_cur, m_max), writing puts them into
    // [m_cur, m_wmax); the other limit stays at m_start, so a primitive of the
    // wrong direction always reaches the slow path and its failure.
    BYTE* m_max = nullptr;
    BYTE* m_wmax = nullptr;
    std::size_t m_bufSize = 0;
    bool m_eof = false;
    // Loading from a file that lends its bytes (bufferDirect): the buffer
    // pointers are a window into the file, nothing is copied into a buffer.
    bool m_direct = false;
    // Reading in place: the file's bytes past the current window.
    ULONGLONG m_directRest = 0;

    LoadTable m_load;  // index -> entry; empty until the first reference
    std::unordered_map<const void*, DWORD> m_store;  // written object/class -> index
    DWORD m_storeNext = 1;
    int m_depth = 0;
    UINT m_currentSchema = static_cast<UINT>(-1);
    Take m_currentTake = Take::owned;
};

template <class T>
QMDL_EXPORT void CArchive::ReadArray(std::vector<T>& out, ULONGLONG n) {
    static_assert(std::is_trivially_copyable_v<T>);
    CheckLoading();
    out.clear();
    // Grow in pieces: a count from the file is a claim, not a fact. Where
    // the bytes that remain are known, the claim is checked against them and
    // the array is had at once.
    ULONGLONG remaining = 0;
    const bool known = GetKnownRemaining(remaining);
    if (known && n > remaining / sizeof(T)) Fail(CArchiveException::endOfFile, false);
    const ULONGLONG piece = known ? n : (1u << 20) / sizeof(T) + 1;
    try {
        while (n > 0) {
            const ULONGLONG k = n < piece ? n : piece;
            const std::size_t old = out.size();
            out.resize(old + static_cast<std::size_t>(k));
            ReadExact(out.data() + old, static_cast<std::size_t>(k) * sizeof(T));
            n -= k;
        }
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
}

template <class Pred>
void CArchive::TakeUntakenSince(std::size_t first, Pred wanted, std::vector<CObject*>& taken) {
    for (std::size_t i = first; i < m_load.size(); ++i) {
        Entry& e = m_load[i];
        if (e.isClass || e.state != kUntaken || !e.ptr) continue;
        auto* object = static_cast<CObject*>(e.ptr);
        if (!wanted(static_cast<const CObject*>(object))) continue;
        taken.push_back(object);
        e.state = kOwned;
    }
}

inline CArchive& operator>>(CArchive& ar, CObject*& object) {
    object = ar.ReadObject(nullptr);
    return ar;
}
inline CArchive& operator<<(CArchive& ar, const CObject* object) {
    ar.WriteObject(object);
    return ar;
}

// Writes a framework string in the shortest narrow form (ANSI code page);
// for writers of legacy records and test fixtures.
QMDL_EXPORT void WriteNarrowString(CArchive& ar, const CString& text);

}  // namespace qmdl
