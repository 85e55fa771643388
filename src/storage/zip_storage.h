// The storage kind for documents stored in the library's zip container. It
// holds a root zip node, which reaches the file through a suFileLockBytes;
// storages are zip nodes, streams are memory stream files filled from or
// written to container entries, compressed streams go through the
// compressed files. Version numbers live in the names of nodes.
#pragma once

#include <memory>

#include "platform/export.h"
#include "storage/file_storage.h"
#include "storage/native_path.h"

namespace qmdl {

class suCompressedFile_c;
class suFileLockBytes;
class suStreamFile;
class ZipStorage;

class QMDL_EXPORT suZipStorage : public suFileStorage {
    DECLARE_DYNAMIC(suZipStorage)

public:
    // Over node when it is given (shared: not released at destruction); else
    // opens path through new lock bytes. A file the lock bytes cannot open
    // leaves the storage invalid. The two ints are not used.
    suZipStorage(const CString& path, int isStoring, CDocument* document, ZipStorage* node, int, int);
    // The same with the path's native form made by the caller.
    suZipStorage(const CString& path, const NativePath& native, int isStoring, CDocument* document, ZipStorage* node,
                 int, int);
    // A child storage over an open node; the storage name is the document's
    // path name, else the node's file.
    suZipStorage(ZipStorage* node, CDocument* document);
    ~suZipStorage() override;

    int isZipStorage() override { return 1; }
    int isValid() override { return m_rootNode ? 1 : 0; }
    int attachToNode(int isStoring, const CString& name, int isStream, suStorageCompression_e compression) override;
    int releaseStream() override;
    int releaseChildStorage() override;
    int destroyNode(const CString& name) override;
    HRESULT Commit(commitTarget target, DWORD flags) override;
    suStorageCompression_e isNodeCompressed(const CString& name) override;
    COleStreamFile* getOleStreamFile() override;
    ZipStorage* getRootZipStorage() override { return m_rootNode; }
    ZipStorage* getChildZipStorage() override { return m_childNode; }
    void setChildZipStorage(ZipStorage* node) override { m_childNode = node; }
    int isSharedStorage() override { return m_shared; }
    void setIsSharedStorage(int shared) override { m_shared = shared; }
    DWORD iLoadVersionNode(const CString& prefix) const override;
    int iWriteVersionNode(const CString& prefix, UINT version) override;

    // Slot 54: the stream file of the attached stream.
    virtual suStreamFile* getsuStreamFile() { return m_streamFile; }

private:
    void open(const CString& path, const NativePath& native, int isStoring);
    ZipStorage* currentNode() const { return m_childNode ? m_childNode : m_rootNode; }
    int iAttachToStorage(int isStoring, const CString& name);
    int iAttachToStream(int isStoring, const CString& name);
    int iAttachToCompressedStream(const CString& name, suStorageCompression_e compression);
    int releaseCompressedStream();
    void prepareArchive();
    void dropStreamFile();

    ZipStorage* m_rootNode = nullptr;
    ZipStorage* m_childNode = nullptr;
    suStreamFile* m_streamFile = nullptr;
    // A stream file read from an entry is this storage's; one written is the
    // node's from its registration.
    bool m_ownsStreamFile = false;
    std::unique_ptr<suCompressedFile_c> m_compressedFile;
    int m_shared = 0;
    suFileLockBytes* m_lockBytes = nullptr;
};

}  // namespace qmdl
