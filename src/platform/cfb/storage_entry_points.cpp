/*
 * Turns the public storage calls into calls on the cfb layer: arguments are checked first, a path
 * is opened as a FileLockBytes, and that byte array goes to cfb::OpenRootStorage or
 * cfb::CreateRootStorage. Creation by path runs through CreateByPath and both format tests through
 * SignatureOf, while the ILockBytes variants work on the caller's array and leave options.file
 * unset. Where a storage is returned, its out-pointer is checked and cleared before the other
 * arguments, so an early refusal leaves null there.
 */
#include "platform/cfb/storage_entry_points.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/cfb/com_ref.h"
#include "platform/cfb/compound_file.h"
#include "platform/cfb/compound_file_io.h"
#include "platform/cfb/compound_file_storage.h"
#include "platform/utf_conversion.h"

namespace qmdl {

namespace {

// Needs a whole header to be read: an array shorter than kHeaderBytes answers S_FALSE even if it
// begins with the signature. S_FALSE passes SUCCEEDED, so callers have to compare with S_OK.
HRESULT SignatureOf(ILockBytes* bytes) {
    BYTE head[cfb::kHeaderBytes] = {};
    ULONG got = 0;
    const HRESULT hr = bytes->ReadAt(ULARGE_INTEGER{.QuadPart = 0}, head, sizeof head, &got);
    if (FAILED(hr)) return hr;
    return got == sizeof head && std::memcmp(head, cfb::kSignature, sizeof cfb::kSignature) == 0 ? S_OK : S_FALSE;
}

HRESULT CreateByPath(const OLECHAR* path, DWORD mode, ULONG sectorSize, IStorage** storage) {
    if (!storage) return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    // Creating needs write access, and 3 is no access mode. STGM_CREATE | STGM_READWRITE is
    // 0x1002, whose low two bits give 2, so it passes.
    if ((mode & 3) == STGM_READ || (mode & 3) == 3) return STG_E_INVALIDFLAG;
    ComRef<cfb::FileLockBytes> file;
    HRESULT hr;
    if (path) {
        hr = cfb::FileLockBytes::Open(Utf16ToUtf8(path), true, (mode & STGM_CREATE) ? 1 : 2, file.out());
    } else {
        hr = cfb::FileLockBytes::CreateTemporary("", "~qmdl-stg-", false, file.out());
    }
    if (FAILED(hr)) return hr;
    cfb::RootOptions options;
    options.file = file.get();
    options.name = Utf8ToUtf16(file.get()->path());
    options.deleteOnRelease = (mode & STGM_DELETEONRELEASE) != 0;
    // Delete-on-release travels in the options, so its bit is masked out of the mode passed on.
    hr = cfb::CreateRootStorage(file.get(), options, mode & ~STGM_DELETEONRELEASE, sectorSize, storage);
    // With a path and STGM_CREATE the file may have existed before this call, so it is left in
    // place.
    if (FAILED(hr)) {
        // A file made here that never became a compound file goes again.
        if (!path || !(mode & STGM_CREATE)) ::remove(file.get()->path().c_str());
    }
    return hr;
}

}  // namespace

HRESULT StgIsStorageFile(const OLECHAR* path) {
    if (!path) return STG_E_INVALIDNAME;
    ComRef<cfb::FileLockBytes> file;
    const HRESULT hr = cfb::FileLockBytes::Open(Utf16ToUtf8(path), false, 0, file.out());
    if (FAILED(hr)) return hr;
    return SignatureOf(file.get());
}

HRESULT StgIsStorageILockBytes(ILockBytes* bytes) {
    if (!bytes) return STG_E_INVALIDPOINTER;
    return SignatureOf(bytes);
}

HRESULT StgOpenStorage(const OLECHAR* path, IStorage*, DWORD mode, SNB exclude, DWORD, IStorage** storage) {
    if (!storage) return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    if (!path) return STG_E_INVALIDNAME;
    // The three refused flags only make sense when creating; StgCreateDocfile handles that.
    if ((mode & 3) == 3 || (mode & (STGM_CREATE | STGM_CONVERT | STGM_DELETEONRELEASE))) return STG_E_INVALIDFLAG;
    // An exclude list whose first entry is null names nothing and is accepted.
    if (exclude && *exclude) return STG_E_INVALIDFUNCTION;
    ComRef<cfb::FileLockBytes> file;
    // The file is opened for writing only if the mode asks for it, so STGM_READ works on a
    // read-only file.
    HRESULT hr = cfb::FileLockBytes::Open(Utf16ToUtf8(path), (mode & 3) != STGM_READ, 0, file.out());
    if (FAILED(hr)) return hr;
    cfb::RootOptions options;
    options.file = file.get();
    options.name = path;
    return cfb::OpenRootStorage(file.get(), options, mode, storage);
}

HRESULT StgCreateDocfile(const OLECHAR* path, DWORD mode, DWORD, IStorage** storage) {
    return CreateByPath(path, mode, 512, storage);
}

HRESULT StgCreateStorageEx(const OLECHAR* path, DWORD mode, DWORD format, DWORD, STGOPTIONS* options, void*,
                           REFIID iid, void** object) {
    if (!object) return STG_E_INVALIDPOINTER;
    *object = nullptr;
    if (format != STGFMT_DOCFILE && format != STGFMT_STORAGE) return STG_E_INVALIDPARAMETER;
    if (!(iid == IID_IStorage || iid == IID_IUnknown)) return E_NOINTERFACE;
    const ULONG sectorSize = options ? options->ulSectorSize : 512;
    if (sectorSize != 512 && sectorSize != 4096) return STG_E_INVALIDPARAMETER;
    // A typed local is needed because object is a void**; it is handed over only on success.
    // IStorage derives singly from IUnknown, so one pointer answers both accepted identifiers.
    IStorage* storage = nullptr;
    const HRESULT hr = CreateByPath(path, mode, sectorSize, &storage);
    if (SUCCEEDED(hr)) *object = storage;
    return hr;
}

HRESULT StgOpenStorageOnILockBytes(ILockBytes* bytes, IStorage*, DWORD mode, SNB exclude, DWORD,
                                   IStorage** storage) {
    if (!storage) return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    if (!bytes) return STG_E_INVALIDPOINTER;
    if (mode & STGM_DELETEONRELEASE) return STG_E_INVALIDFLAG;
    if (exclude && *exclude) return STG_E_INVALIDFUNCTION;
    STATSTG st{};
    cfb::RootOptions options;
    // Only the name is wanted here, so a failing Stat just leaves the storage unnamed.
    if (SUCCEEDED(bytes->Stat(&st, STATFLAG_DEFAULT)) && st.pwcsName) {
        options.name = st.pwcsName;
        CoTaskMemFree(st.pwcsName);
    }
    return cfb::OpenRootStorage(bytes, options, mode, storage);
}

HRESULT StgCreateDocfileOnILockBytes(ILockBytes* bytes, DWORD mode, DWORD, IStorage** storage) {
    if (!storage) return STG_E_INVALIDPOINTER;
    *storage = nullptr;
    if (!bytes) return STG_E_INVALIDPOINTER;
    if (mode & STGM_DELETEONRELEASE) return STG_E_INVALIDFLAG;
    STATSTG st{};
    // Unlike opening, creating depends on Stat, since the size decides below whether content would
    // be overwritten.
    HRESULT hr = bytes->Stat(&st, STATFLAG_DEFAULT);
    if (FAILED(hr)) return hr;
    cfb::RootOptions options;
    if (st.pwcsName) {
        options.name = st.pwcsName;
        CoTaskMemFree(st.pwcsName);
    }
    // Tested after the name has been freed, so this return leaks nothing.
    if (st.cbSize.QuadPart > 0 && !(mode & STGM_CREATE)) return STG_E_FILEALREADYEXISTS;
    return cfb::CreateRootStorage(bytes, options, mode, 512, storage);
}

HRESULT ReadClassStg(IStorage* storage, CLSID* clsid) {
    if (!storage || !clsid) return E_INVALIDARG;
    STATSTG st{};
    // STATFLAG_NONAME means there is no name to free; clsid stays untouched on failure.
    const HRESULT hr = storage->Stat(&st, STATFLAG_NONAME);
    if (FAILED(hr)) return hr;
    *clsid = st.clsid;
    return S_OK;
}

HRESULT WriteClassStg(IStorage* storage, REFCLSID clsid) {
    if (!storage) return E_INVALIDARG;
    return storage->SetClass(clsid);
}

}  // namespace qmdl
