// The structured-storage entry points: testing, opening and creating
// compound files by path or over a byte array, and the class identifier of
// a storage.
#pragma once

#include "platform/cfb/storage_interfaces.h"

namespace qmdl {

// S_OK for a compound file, S_FALSE for another file, STG_E_FILENOTFOUND
// when there is none (other open failures answer their STG_E_ code).
HRESULT StgIsStorageFile(const OLECHAR* path);
HRESULT StgIsStorageILockBytes(ILockBytes* bytes);

// Paths are UTF-16, passed to the file system as UTF-8 exactly as given. A
// null path creates an unnamed temporary in TMPDIR (or /tmp).
HRESULT StgOpenStorage(const OLECHAR* path, IStorage* priority, DWORD mode, SNB exclude, DWORD reserved,
                       IStorage** storage);
HRESULT StgCreateDocfile(const OLECHAR* path, DWORD mode, DWORD reserved, IStorage** storage);
// Creation with a chosen sector size (STGFMT_DOCFILE or STGFMT_STORAGE, an
// IID_IStorage answer); options may be null for 512-byte sectors.
HRESULT StgCreateStorageEx(const OLECHAR* path, DWORD mode, DWORD format, DWORD attributes,
                           STGOPTIONS* options, void* securityDescriptor, REFIID iid, void** object);
HRESULT StgOpenStorageOnILockBytes(ILockBytes* bytes, IStorage* priority, DWORD mode, SNB exclude,
                                   DWORD reserved, IStorage** storage);
HRESULT StgCreateDocfileOnILockBytes(ILockBytes* bytes, DWORD mode, DWORD reserved, IStorage** storage);

HRESULT ReadClassStg(IStorage* storage, CLSID* clsid);
HRESULT WriteClassStg(IStorage* storage, REFCLSID clsid);

}  // namespace qmdl
