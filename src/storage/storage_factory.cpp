// suFileStorage::createStorage, the factory of storages: the one place that
// knows every kind.
#include "storage/file_storage.h"

#include "platform/cfb/storage_entry_points.h"
#include "platform/kernel.h"
#include "platform/win32_file.h"
#include "storage/native_path.h"
#include "storage/structured_storage.h"
#include "storage/zip/zip_storage_node.h"
#include "storage/zip_storage.h"

namespace qmdl {

namespace {

// Any other error, such as access denied, answers false; createStorage then falls back to a plain
// suFileStorage even when it is asked to store.
bool IsMissingPathError(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

}  // namespace

// Makes the path native and forwards; a caller that has a NativePath already calls the other
// overload, as the manager's open does.
suFileStorage* suFileStorage::createStorage(const CString& path, int isStoring, CDocument* doc, IStorage* storage,
                                            int a, int b, ZipStorage* zipNode, suStorageType_e* wantedType) {
    return createStorage(path, NativePath(path), isStoring, doc, storage, a, b, zipNode, wantedType);
}

// The source is chosen in a fixed order: an open IStorage, an open zip node, the file found at the
// path, and last a new file. The result is made with new and belongs to the caller.
suFileStorage* suFileStorage::createStorage(const CString& path, const NativePath& native, int isStoring,
                                            CDocument* doc, IStorage* storage, int a, int b, ZipStorage* zipNode,
                                            suStorageType_e* wantedType) {
    setDefaultStorageType(suStorageTypeZip);
    if (storage) return new suStructuredStorage(path, native, isStoring, doc, storage, a, b);
    if (zipNode) return new suZipStorage(path, native, isStoring, doc, zipNode, a, b);
    if (path.IsEmpty()) return new suFileStorage(path, doc);

    // A file that exists is judged by its content, so wantedType has no say over it. One that is
    // neither a compound file nor a zip gets the plain class, also when isStoring is 1.
    const DWORD attributes = GetFileAttributesW(native.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return new suFileStorage(path, doc);
        if (StgIsStorageFile(native.c_str()) == S_OK)
            return new suStructuredStorage(path, native, isStoring, doc, nullptr, a, b);
        if (ZipStorage::isZipFile(native) == 1) return new suZipStorage(path, native, isStoring, doc, nullptr, a, b);
        return new suFileStorage(path, doc);
    }
    // A path that cannot be examined for another reason than its absence
    // (no permission on a folder, a name too long) is not created over.
    if (!IsMissingPathError(GetLastError()) || isStoring != 1) return new suFileStorage(path, doc);
    // Reached only for a missing path with isStoring exactly 1.
    const int type = wantedType ? *wantedType : getDefaultStorageType();
    if (type == suStorageTypeZip) return new suZipStorage(path, native, isStoring, doc, nullptr, a, b);
    if (type == suStorageTypeStructured) return new suStructuredStorage(path, native, isStoring, doc, nullptr, a, b);
    return new suFileStorage(path, doc);
}

// Wraps a node that is already open, with no path to examine; null when neither is given.
suFileStorage* suFileStorage::createStorage(IStorage* storage, CDocument* doc, ZipStorage* zipNode) {
    if (storage) return new suStructuredStorage(storage, doc);
    if (zipNode) return new suZipStorage(zipNode, doc);
    return nullptr;
}

}  // namespace qmdl
