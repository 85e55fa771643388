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

bool isZipContainerFile(const CString& path) { return ZipStorage::isZipFile(path) == 1; }

suFileStorage* createZipStorage(const CString& path, int isStoring, CDocument* doc, ZipStorage* zipNode, int a,
                                int b) {
    return new suZipStorage(path, isStoring, doc, zipNode, a, b);
}

suFileStorage* createZipChildStorage(ZipStorage* zipNode, CDocument* doc) { return new suZipStorage(zipNode, doc); }

bool IsMissingPathError(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

}  // namespace

suFileStorage* suFileStorage::createStorage(const CString& path, int isStoring, CDocument* doc, IStorage* storage,
                                            int a, int b, ZipStorage* zipNode, suStorageType_e* wantedType) {
    setDefaultStorageType(suStorageTypeZip);
    if (storage) return new suStructuredStorage(path, isStoring, doc, storage, a, b);
    if (zipNode) return createZipStorage(path, isStoring, doc, zipNode, a, b);
    if (path.IsEmpty()) return new suFileStorage(path, doc);

    const CString native = suNativePath(path);
    const DWORD attributes = GetFileAttributesW(native);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) return new suFileStorage(path, doc);
        if (StgIsStorageFile(native) == S_OK) return new suStructuredStorage(path, isStoring, doc, nullptr, a, b);
        if (isZipContainerFile(path)) return createZipStorage(path, isStoring, doc, nullptr, a, b);
        return new suFileStorage(path, doc);
    }
    // A path that cannot be examined for another reason than its absence
    // (no permission on a folder, a name too long) is not created over.
    if (!IsMissingPathError(GetLastError()) || isStoring != 1) return new suFileStorage(path, doc);
    const int type = wantedType ? *wantedType : getDefaultStorageType();
    if (type == suStorageTypeZip) return createZipStorage(path, isStoring, doc, nullptr, a, b);
    if (type == suStorageTypeStructured) return new suStructuredStorage(path, isStoring, doc, nullptr, a, b);
    return new suFileStorage(path, doc);
}

suFileStorage* suFileStorage::createStorage(IStorage* storage, CDocument* doc, ZipStorage* zipNode) {
    if (storage) return new suStructuredStorage(storage, doc);
    if (zipNode) return createZipChildStorage(zipNode, doc);
    return nullptr;
}

}  // namespace qmdl
