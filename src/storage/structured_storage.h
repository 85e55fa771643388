// The storage kind for documents stored as OLE compound files: child
// storages and streams through IStorage and IStream, each stream's
// compression found from the names present (X, X__ZLB, X__Zip), the file
// and display-list versions kept in the names of child storages of the root.
#pragma once

#include <memory>

#include "framework/string_array.h"
#include "platform/cfb/storage_interfaces.h"
#include "platform/export.h"
#include "storage/file_storage.h"
#include "storage/native_path.h"

namespace qmdl {

class COleStreamFile;
class suCompressedFile_c;

class QMDL_EXPORT suStructuredStorage : public suFileStorage {
    DECLARE_DYNAMIC(suStructuredStorage)

public:
    // Over storage when it is given (borrowed: not released at destruction);
    // else opens path: for reading, transacted; for writing, transacted and
    // created at the path when it is missing. A file that exists and is no
    // compound file leaves the storage invalid; any other failure to open
    // throws COleException. The two ints are not used.
    suStructuredStorage(const CString& path, int isStoring, CDocument* document, IStorage* storage, int, int);
    // The same with the path's native form made by the caller.
    suStructuredStorage(const CString& path, const NativePath& native, int isStoring, CDocument* document,
                        IStorage* storage, int, int);
    // A child storage over an open node (borrowed); the storage name is the
    // document's path name.
    suStructuredStorage(IStorage* storage, CDocument* document);
    ~suStructuredStorage() override;

    int isStructuredStorage() override { return 1; }
    int isValid() override { return m_pRootStorage ? 1 : 0; }
    int attachToNode(int isStoring, const CString& name, int isStream, suStorageCompression_e compression) override;
    int releaseStream() override;
    int releaseChildStorage() override;
    int destroyNode(const CString& name) override;
    int forceDestroyNode(const CString& name) override;
    int renameNode(const CString& name, const CString& newName) override;
    int destroyAllStreams(const CString& prefix) override;
    int syncStreams(const CStringArray& keep) override;
    int syncStreamsForConfigs(const CMapStringToString& configs) override;
    HRESULT Commit(commitTarget target, DWORD flags) override;
    int encryptAndReleaseStream(const char* key) override;
    int decryptAndAttachStream(const CString& name, const char* key) override;
    suStorageCompression_e isNodeCompressed(const CString& name) override;
    void showDetailsOfCompression() override;
    int lastCompressionRatio() const override { return m_lastCompressionRatio; }
    LONG lastCompressionTime() const override { return m_lastCompressionTime; }
    suStorageCompression_e getCompressionFlag() override { return m_streamCompression; }
    COleStreamFile* getOleStreamFile() override { return m_pStreamFile.get(); }
    IStorage* getChildStorage() override { return m_pChildStorage; }
    void setChildStorage(IStorage* storage) override { m_pChildStorage = storage; }
    IStorage* getRootStorage() override { return m_pRootStorage; }
    IStorage* getTopStorage() override { return m_pTopStorage ? m_pTopStorage : m_pRootStorage; }
    int topStorageIsPresent() override { return m_pTopStorage ? 1 : 0; }
    int getAllConfigStreamMap(CMapStringToString& out) override;
    HRESULT writeClassStg(const GUID& clsid) override;
    HRESULT readClassStg(GUID* clsid) override;
    void resetStorageAllocated() override { m_storageAllocated = 0; }
    void setStorageAllocated() override { m_storageAllocated = 1; }
    int getStorageAllocated() override { return m_storageAllocated; }
    int detachChildStorageNoRelease() override;
    LONG askFailureCode() override { return m_failureCode; }
    void setNodeCompressionFlag(suStorageCompression_e compression) override { m_nodeCompression = compression; }
    void setNodeMissing() override { setNodeCompressionFlag(suCompressionNodeMissing); }
    void setNodeZipCompressed() override { setNodeCompressionFlag(suCompressionZip); }
    void setNodeZLBCompressed() override { setNodeCompressionFlag(suCompressionZLB); }
    suStorageCompression_e getNodeCompressionFlag() override { return m_nodeCompression; }
    bool isNodeMissing() override { return getNodeCompressionFlag() == suCompressionNodeMissing; }
    bool isNodeZipCompressed() override { return getNodeCompressionFlag() == suCompressionZip; }
    bool isNodeZLBCompressed() override { return getNodeCompressionFlag() == suCompressionZLB; }
    DWORD iLoadVersionNode(const CString& prefix) const override;
    int iWriteVersionNode(const CString& prefix, UINT version) override;

    // Slot 54: a plain stream in the child storage when one is attached,
    // else in the root.
    virtual int attachToStream(int isStoring, const CString& name);

    // The text that showDetailsOfCompression shows.
    CString compressionDetails() const;

private:
    void initFields();
    IStorage* currentStorage() const { return m_pChildStorage ? m_pChildStorage : m_pRootStorage; }
    int iAttachToStorage(int isStoring, const CString& name);
    int iAttachToCompressedStream(int isStoring, const CString& name, suStorageCompression_e compression);
    // The stored name of a stream under the stream compression.
    CString iGetStreamName(const CString& name) const;
    // Before a stream is written, the node's other stored forms go, so that
    // reading finds what was written last.
    void removeOtherForms(IStorage* storage, const CString& name, const CString& keep);
    // Element names of the current storage, for the sweeps.
    bool currentElementNames(CStringArray& names) const;
    int destroyElements(const CStringArray& names);

    IStorage* m_pRootStorage = nullptr;
    IStorage* m_pChildStorage = nullptr;
    IStorage* m_pTopStorage = nullptr;
    int m_storageAllocated = 0;
    std::unique_ptr<COleStreamFile> m_pMemoryStreamFile;
    int m_decrypted = 0;
    std::unique_ptr<suCompressedFile_c> m_pCompressedFile;
    int m_lastCompressionRatio = 0;
    LONG m_lastCompressionTime = 0;
    LONG m_failureCode = 0;
    std::unique_ptr<COleStreamFile> m_pStreamFile;
    suStorageCompression_e m_nodeCompression = suCompressionNodeMissing;
};

}  // namespace qmdl
