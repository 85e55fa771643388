// OLE structured storage: the COM-style interfaces of storages, streams and
// byte arrays, their flags and result codes, and the task allocator of
// their records. Interfaces are abstract classes whose pure virtual
// functions follow the documented order; reference counts are real. The
// functions that open and create compound files are in
// storage_entry_points.h.
#pragma once

#include <string_view>

#include "platform/export.h"
#include "platform/types.h"

namespace qmdl {

// ---------------------------------------------------------------------------
// Result codes

constexpr HRESULT HRESULT_FROM_WIN32(DWORD error) {
    // Zero and values that are already failure codes (negative as a signed 32-bit number) pass
    // through unchanged, so converting twice does no harm. A plain error keeps its low 16 bits and
    // gains the Win32 facility: 5 becomes 0x80070005, and 0x80070005 stays as it is.
    return static_cast<HRESULT>(error) <= 0 ? static_cast<HRESULT>(error)
                                            : static_cast<HRESULT>((error & 0xFFFFu) | 0x80070000u);
}

// The same value as HRESULT_FROM_WIN32(6).
inline constexpr HRESULT E_HANDLE = static_cast<HRESULT>(0x80070006u);

// The STG_E_ codes have the top bit set, so FAILED holds for them, and carry the storage facility,
// 3. Many low codes repeat Win32 error numbers under that facility: access denied is 0x80030005
// here but 0x80070005 from HRESULT_FROM_WIN32(5), so the two never compare equal and code that
// tests for one misses the other.
inline constexpr HRESULT STG_E_INVALIDFUNCTION = static_cast<HRESULT>(0x80030001u);
inline constexpr HRESULT STG_E_FILENOTFOUND = static_cast<HRESULT>(0x80030002u);
inline constexpr HRESULT STG_E_PATHNOTFOUND = static_cast<HRESULT>(0x80030003u);
inline constexpr HRESULT STG_E_TOOMANYOPENFILES = static_cast<HRESULT>(0x80030004u);
inline constexpr HRESULT STG_E_ACCESSDENIED = static_cast<HRESULT>(0x80030005u);
inline constexpr HRESULT STG_E_INVALIDHANDLE = static_cast<HRESULT>(0x80030006u);
inline constexpr HRESULT STG_E_INSUFFICIENTMEMORY = static_cast<HRESULT>(0x80030008u);
inline constexpr HRESULT STG_E_INVALIDPOINTER = static_cast<HRESULT>(0x80030009u);
inline constexpr HRESULT STG_E_NOMOREFILES = static_cast<HRESULT>(0x80030012u);
inline constexpr HRESULT STG_E_DISKISWRITEPROTECTED = static_cast<HRESULT>(0x80030013u);
inline constexpr HRESULT STG_E_SEEKERROR = static_cast<HRESULT>(0x80030019u);
inline constexpr HRESULT STG_E_WRITEFAULT = static_cast<HRESULT>(0x8003001Du);
inline constexpr HRESULT STG_E_READFAULT = static_cast<HRESULT>(0x8003001Eu);
inline constexpr HRESULT STG_E_SHAREVIOLATION = static_cast<HRESULT>(0x80030020u);
inline constexpr HRESULT STG_E_LOCKVIOLATION = static_cast<HRESULT>(0x80030021u);
inline constexpr HRESULT STG_E_FILEALREADYEXISTS = static_cast<HRESULT>(0x80030050u);
inline constexpr HRESULT STG_E_INVALIDPARAMETER = static_cast<HRESULT>(0x80030057u);
inline constexpr HRESULT STG_E_MEDIUMFULL = static_cast<HRESULT>(0x80030070u);
inline constexpr HRESULT STG_E_PROPSETMISMATCHED = static_cast<HRESULT>(0x800300F0u);
inline constexpr HRESULT STG_E_ABNORMALAPIEXIT = static_cast<HRESULT>(0x800300FAu);
inline constexpr HRESULT STG_E_INVALIDHEADER = static_cast<HRESULT>(0x800300FBu);
inline constexpr HRESULT STG_E_INVALIDNAME = static_cast<HRESULT>(0x800300FCu);
inline constexpr HRESULT STG_E_UNKNOWN = static_cast<HRESULT>(0x800300FDu);
inline constexpr HRESULT STG_E_UNIMPLEMENTEDFUNCTION = static_cast<HRESULT>(0x800300FEu);
inline constexpr HRESULT STG_E_INVALIDFLAG = static_cast<HRESULT>(0x800300FFu);
inline constexpr HRESULT STG_E_INUSE = static_cast<HRESULT>(0x80030100u);
inline constexpr HRESULT STG_E_NOTCURRENT = static_cast<HRESULT>(0x80030101u);
inline constexpr HRESULT STG_E_REVERTED = static_cast<HRESULT>(0x80030102u);
inline constexpr HRESULT STG_E_CANTSAVE = static_cast<HRESULT>(0x80030103u);
inline constexpr HRESULT STG_E_OLDFORMAT = static_cast<HRESULT>(0x80030104u);
inline constexpr HRESULT STG_E_OLDDLL = static_cast<HRESULT>(0x80030105u);
inline constexpr HRESULT STG_E_SHAREREQUIRED = static_cast<HRESULT>(0x80030106u);
inline constexpr HRESULT STG_E_NOTFILEBASEDSTORAGE = static_cast<HRESULT>(0x80030107u);
inline constexpr HRESULT STG_E_EXTANTMARSHALLINGS = static_cast<HRESULT>(0x80030108u);
inline constexpr HRESULT STG_E_DOCFILECORRUPT = static_cast<HRESULT>(0x80030109u);
inline constexpr HRESULT STG_E_BADBASEADDRESS = static_cast<HRESULT>(0x80030110u);
inline constexpr HRESULT STG_E_DOCFILETOOLARGE = static_cast<HRESULT>(0x80030111u);
inline constexpr HRESULT STG_E_NOTSIMPLEFORMAT = static_cast<HRESULT>(0x80030112u);
inline constexpr HRESULT STG_E_INCOMPLETE = static_cast<HRESULT>(0x80030201u);
inline constexpr HRESULT STG_E_TERMINATED = static_cast<HRESULT>(0x80030202u);
// The STG_S_ codes have the top bit clear: they report a success with something to add. SUCCEEDED
// accepts them, but a comparison with S_OK does not.
inline constexpr HRESULT STG_S_CONVERTED = static_cast<HRESULT>(0x00030200u);
inline constexpr HRESULT STG_S_BLOCK = static_cast<HRESULT>(0x00030201u);
inline constexpr HRESULT STG_S_RETRYNOW = static_cast<HRESULT>(0x00030202u);
inline constexpr HRESULT STG_S_MONITORING = static_cast<HRESULT>(0x00030203u);
inline constexpr HRESULT STG_S_MULTIPLEOPENS = static_cast<HRESULT>(0x00030204u);
inline constexpr HRESULT STG_S_CONSOLIDATIONFAILED = static_cast<HRESULT>(0x00030205u);
inline constexpr HRESULT STG_S_CANNOTCONSOLIDATE = static_cast<HRESULT>(0x00030206u);

// ---------------------------------------------------------------------------
// Flags

inline constexpr DWORD STGM_DIRECT = 0x00000000;
// A single bit; direct mode is its absence, so STGM_DIRECT, being 0, cannot be tested with a
// bitwise and.
inline constexpr DWORD STGM_TRANSACTED = 0x00010000;
inline constexpr DWORD STGM_SIMPLE = 0x08000000;
// Access is a two-bit number, not a set of flags: mask with 3 and compare. Reading is 0, so mode &
// STGM_READ is 0 for any mode, and the entry points test (mode & 3) == STGM_READ instead. The
// value 3 is no access mode and is refused.
inline constexpr DWORD STGM_READ = 0x00000000;
inline constexpr DWORD STGM_WRITE = 0x00000001;
inline constexpr DWORD STGM_READWRITE = 0x00000002;
// Sharing is likewise a number, held in bits 4 to 6: mask with 0x70 and compare.
// STGM_SHARE_DENY_READ (0x30) contains the bits of both STGM_SHARE_EXCLUSIVE (0x10) and
// STGM_SHARE_DENY_WRITE (0x20), so testing single bits would confuse the three.
inline constexpr DWORD STGM_SHARE_DENY_NONE = 0x00000040;
inline constexpr DWORD STGM_SHARE_DENY_READ = 0x00000030;
inline constexpr DWORD STGM_SHARE_DENY_WRITE = 0x00000020;
inline constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x00000010;
inline constexpr DWORD STGM_PRIORITY = 0x00040000;
// Accepted only by the creating calls that take a path; opening, and both calls over an
// ILockBytes, answer STG_E_INVALIDFLAG.
inline constexpr DWORD STGM_DELETEONRELEASE = 0x04000000;
inline constexpr DWORD STGM_NOSCRATCH = 0x00100000;
inline constexpr DWORD STGM_CREATE = 0x00001000;
inline constexpr DWORD STGM_CONVERT = 0x00020000;
// Stands for the absence of STGM_CREATE. StgCreateDocfileOnILockBytes then answers
// STG_E_FILEALREADYEXISTS for an array that is not empty.
inline constexpr DWORD STGM_FAILIFTHERE = 0x00000000;
inline constexpr DWORD STGM_NOSNAPSHOT = 0x00200000;
inline constexpr DWORD STGM_DIRECT_SWMR = 0x00400000;

inline constexpr DWORD STGC_DEFAULT = 0;
// The commit flags after the default are separate bits and may be combined.
inline constexpr DWORD STGC_OVERWRITE = 1;
inline constexpr DWORD STGC_ONLYIFCURRENT = 2;
inline constexpr DWORD STGC_DANGEROUSLYCOMMITMERELYTODISKCACHE = 4;
inline constexpr DWORD STGC_CONSOLIDATE = 8;

// Kinds of element, found in STATSTG::type. They are numbers to compare, not bits: STGTY_LOCKBYTES
// is 3 without being a storage and a stream at once.
inline constexpr DWORD STGTY_STORAGE = 1;
inline constexpr DWORD STGTY_STREAM = 2;
inline constexpr DWORD STGTY_LOCKBYTES = 3;
inline constexpr DWORD STGTY_PROPERTY = 4;

inline constexpr DWORD STATFLAG_DEFAULT = 0;
// Lets Stat skip the allocation of the name: pwcsName comes back null and nothing has to be freed.
// ReadClassStg passes it because it wants only the class identifier.
inline constexpr DWORD STATFLAG_NONAME = 1;
inline constexpr DWORD STATFLAG_NOOPEN = 2;

// Separate bits, so that grfLocksSupported can report several kinds of lock together.
inline constexpr DWORD LOCK_WRITE = 1;
inline constexpr DWORD LOCK_EXCLUSIVE = 2;
inline constexpr DWORD LOCK_ONLYONCE = 4;

// Origins for IStream::Seek, to be compared as numbers and not combined.
inline constexpr DWORD STREAM_SEEK_SET = 0;
inline constexpr DWORD STREAM_SEEK_CUR = 1;
inline constexpr DWORD STREAM_SEEK_END = 2;

// StgCreateStorageEx accepts only this value and STGFMT_DOCFILE, and treats them alike; the two
// between them answer STG_E_INVALIDPARAMETER. As this one is 0, a zeroed format argument is valid.
inline constexpr DWORD STGFMT_STORAGE = 0;
inline constexpr DWORD STGFMT_FILE = 3;
inline constexpr DWORD STGFMT_ANY = 4;
inline constexpr DWORD STGFMT_DOCFILE = 5;

// Names of elements inside a compound file hold at most this many UTF-16
// units (the directory stores 32 with the terminator).
inline constexpr int CWCSTORAGENAME = 32;

// ---------------------------------------------------------------------------
// Interface identifiers

inline constexpr IID IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// The OLE identifiers here share their last eleven bytes with IID_IUnknown and differ only in the
// first field, so a comparison has to cover that field. ISequentialStream has an unrelated
// identifier.
inline constexpr IID IID_ILockBytes{0x0000000A, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IStorage{0x0000000B, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IStream{0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IEnumSTATSTG{0x0000000D, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_ISequentialStream{0x0C733A30, 0x2A1C, 0x11CE, {0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44, 0x77, 0x3D}};

// ---------------------------------------------------------------------------
// Records

using LPOLESTR = OLECHAR*;
using LPCOLESTR = const OLECHAR*;
using SNB = OLECHAR**;

// The defaults make a fresh record all zero with a null name, so a caller can test pwcsName after
// Stat and free it only when it was filled in. A record that is used again needs its old name
// freed first, since CopyStatName overwrites the pointer without releasing it.
struct STATSTG {
    LPOLESTR pwcsName = nullptr;  // from CoTaskMemAlloc; the caller frees it with CoTaskMemFree
    DWORD type = 0;
    // Size in bytes; StgCreateDocfileOnILockBytes reads it to tell an empty array from one with
    // content.
    ULARGE_INTEGER cbSize{};
    FILETIME mtime{};
    FILETIME ctime{};
    FILETIME atime{};
    DWORD grfMode = 0;
    DWORD grfLocksSupported = 0;
    // The class identifier that WriteClassStg sets through SetClass and ReadClassStg reads back.
    CLSID clsid{};
    DWORD grfStateBits = 0;
    DWORD reserved = 0;
};

// StgCreateStorageEx reads only ulSectorSize and ignores the other fields, so a default record
// gives the same result as a null pointer. Sizes other than the two named below answer
// STG_E_INVALIDPARAMETER.
struct STGOPTIONS {
    USHORT usVersion = 1;
    USHORT reserved = 0;
    ULONG ulSectorSize = 512;  // 512 (version 3 files) or 4096 (version 4)
    const WCHAR* pwcsTemplateFile = nullptr;
};

// ---------------------------------------------------------------------------
// Interfaces

class QMDL_EXPORT IUnknown {
public:
    // By the COM rules a successful answer carries a reference of its own, which the caller has to
    // release. The order of the virtual functions, here and in the derived interfaces, fixes their
    // places in the function table: inserting or moving one breaks callers that are not rebuilt.
    virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    // The count returned is for diagnosis; after giving up its own reference a caller must not use
    // the pointer again.
    virtual ULONG Release() = 0;

protected:
    // Protected and not virtual, here and in the interfaces below: deleting through an interface
    // pointer does not compile, so Release stays the way to end an object's life.
    ~IUnknown() = default;
};

// The byte array under a compound file. It keeps no position: each read or write names its offset,
// so several users of one array cannot move each other's place as they could with a shared stream.
// A FileLockBytes and a caller's own array reach the root storage functions through this same
// interface.
class QMDL_EXPORT ILockBytes : public IUnknown {
public:
    // The number of bytes read may fall short of count with a success code, at the end of the
    // array for example, so callers have to check it as SignatureOf does.
    virtual HRESULT ReadAt(ULARGE_INTEGER offset, void* buffer, ULONG count, ULONG* read) = 0;
    virtual HRESULT WriteAt(ULARGE_INTEGER offset, const void* data, ULONG count, ULONG* written) = 0;
    virtual HRESULT Flush() = 0;
    virtual HRESULT SetSize(ULARGE_INTEGER size) = 0;
    virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) = 0;
    virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) = 0;
    virtual HRESULT Stat(STATSTG* statstg, DWORD statFlag) = 0;

protected:
    ~ILockBytes() = default;
};

// The part of a stream that needs no seeking. Read and Write start at the current position and
// advance it by the bytes moved, so the order of calls matters.
class QMDL_EXPORT ISequentialStream : public IUnknown {
public:
    virtual HRESULT Read(void* buffer, ULONG count, ULONG* read) = 0;
    virtual HRESULT Write(const void* data, ULONG count, ULONG* written) = 0;

protected:
    ~ISequentialStream() = default;
};

// Adds a movable position, a settable size and commit control to sequential access.
class QMDL_EXPORT IStream : public ISequentialStream {
public:
    // The move is signed and counts from the origin, while the resulting position is unsigned. In
    // a stream of 100 bytes, a move of -4 from STREAM_SEEK_END lands on 96; a move of 0 from
    // STREAM_SEEK_CUR reports the position without changing it.
    virtual HRESULT Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* newPosition) = 0;
    virtual HRESULT SetSize(ULARGE_INTEGER size) = 0;
    // Copies from this stream's current position to that of the target and advances both, so
    // rewind the source first to copy all of it.
    virtual HRESULT CopyTo(IStream* target, ULARGE_INTEGER count, ULARGE_INTEGER* read,
                           ULARGE_INTEGER* written) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    virtual HRESULT Revert() = 0;
    virtual HRESULT LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) = 0;
    virtual HRESULT UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD lockType) = 0;
    virtual HRESULT Stat(STATSTG* statstg, DWORD statFlag) = 0;
    // The clone works on the same bytes with its own position, so writes through one show in the
    // other but seeks do not.
    virtual HRESULT Clone(IStream** clone) = 0;

protected:
    ~IStream() = default;
};

// Walks the elements of a storage as STATSTG records. Each record fetched may own a name, which
// the caller has to free with CoTaskMemFree, also when Next answers S_FALSE after delivering fewer
// than were asked for.
class QMDL_EXPORT IEnumSTATSTG : public IUnknown {
public:
    // S_OK when count elements came, S_FALSE for fewer (the end was reached).
    virtual HRESULT Next(ULONG count, STATSTG* elements, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumSTATSTG** clone) = 0;

protected:
    ~IEnumSTATSTG() = default;
};

// A directory inside a compound file: it holds named streams and further storages, which are
// created, opened, moved and removed by name. The entry points return the root one; the inner ones
// come from CreateStorage and OpenStorage.
class QMDL_EXPORT IStorage : public IUnknown {
public:
    virtual HRESULT CreateStream(const OLECHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                 IStream** stream) = 0;
    virtual HRESULT OpenStream(const OLECHAR* name, void* reserved1, DWORD mode, DWORD reserved2,
                               IStream** stream) = 0;
    virtual HRESULT CreateStorage(const OLECHAR* name, DWORD mode, DWORD reserved1, DWORD reserved2,
                                  IStorage** storage) = 0;
    virtual HRESULT OpenStorage(const OLECHAR* name, IStorage* priority, DWORD mode, SNB exclude,
                                DWORD reserved, IStorage** storage) = 0;
    virtual HRESULT CopyTo(DWORD excludeCount, const IID* excludeIids, SNB excludeNames, IStorage* target) = 0;
    // Takes both the target storage and the new name, so one call can move and rename.
    virtual HRESULT MoveElementTo(const OLECHAR* name, IStorage* target, const OLECHAR* newName, DWORD flags) = 0;
    virtual HRESULT Commit(DWORD flags) = 0;
    virtual HRESULT Revert() = 0;
    // The enumerator comes with a reference that the caller releases.
    virtual HRESULT EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3, IEnumSTATSTG** enumerator) = 0;
    virtual HRESULT DestroyElement(const OLECHAR* name) = 0;
    virtual HRESULT RenameElement(const OLECHAR* oldName, const OLECHAR* newName) = 0;
    virtual HRESULT SetElementTimes(const OLECHAR* name, const FILETIME* created, const FILETIME* accessed,
                                    const FILETIME* modified) = 0;
    virtual HRESULT SetClass(REFCLSID clsid) = 0;
    // Only the bits set in mask change; the others keep their value. With a state of 3, bits 4 and
    // mask 6 the result is 5: bit 0 is kept, bit 1 cleared and bit 2 set.
    virtual HRESULT SetStateBits(DWORD bits, DWORD mask) = 0;
    virtual HRESULT Stat(STATSTG* statstg, DWORD statFlag) = 0;

protected:
    ~IStorage() = default;
};

// ---------------------------------------------------------------------------
// The task allocator

// The task allocator: what element names in STATSTG records come from.
QMDL_EXPORT void* CoTaskMemAlloc(SIZE_T size);
// Accepts null and does nothing then. Blocks from CoTaskMemAlloc belong here and not to delete.
QMDL_EXPORT void CoTaskMemFree(void* block);
// For implementations of Stat: a task-allocated copy of name in
// statstg->pwcsName, or null with STATFLAG_NONAME. S_OK or
// STG_E_INSUFFICIENTMEMORY.
HRESULT CopyStatName(STATSTG* statstg, std::u16string_view name, DWORD statFlag);

}  // namespace qmdl
