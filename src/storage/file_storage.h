// The storage interface: the one way into the inside of a document file, a
// tree of storages (folders) and streams, each named by a wide string. A
// caller attaches one node at a time, reads or writes through the archive
// that the storage puts over an attached stream, and releases it again.
//
// suFileStorage itself is the "plain" storage that the factory hands out for
// an empty path, a folder, a file of no known kind or a missing file that is
// not being created: never valid, it answers every node operation with
// failure. The kinds override the slots they implement.
#pragma once

#include <atomic>
#include <memory>

#include "framework/archive.h"
#include "framework/cstring.h"
#include "framework/document.h"
#include "framework/exceptions.h"
#include "framework/file.h"
#include "framework/maps.h"
#include "framework/object.h"
#include "framework/string_array.h"
#include "platform/cfb/storage_interfaces.h"
#include "platform/export.h"
#include "platform/types.h"
#include "storage/storage_compression.h"

namespace qmdl {

class COleStreamFile;
class NativePath;
class ZipStorage;
class suStreamsMgr_c;

enum suStorageType_e : int {
    suStorageTypeStructured = 0,  // compound file
    suStorageTypeZip = 1,         // the library's zip container
};

// What Commit commits.
enum commitTarget : int {
    commitTop = 0,    // the top storage, else the root
    commitRoot = 1,
    commitChild = 2,  // the attached child storage
};

inline constexpr const char16_t* kZLBSuffix = u"__ZLB";
inline constexpr const char16_t* kZipSuffix = u"__Zip";
inline constexpr const char16_t* kFileVersionPrefix = u"_MO_VERSION_";
inline constexpr const char16_t* kDLVersionPrefix = u"_DL_VERSION_";
// Every storage archive reads and writes through a buffer of this size.
inline constexpr int kStorageArchiveBuffer = 65536;

class QMDL_EXPORT suFileStorage : public CObject {
    DECLARE_DYNAMIC(suFileStorage)

public:
    // Scope objects. Each holds one storage pointer; a null pointer does
    // nothing at scope end. Release failures at scope end are dropped
    // (destructors never throw): callers that must see them release
    // explicitly first.
    class EnsureCleanup {
    public:
        explicit EnsureCleanup(suFileStorage* storage) : m_storage(storage) {}
        EnsureCleanup(const EnsureCleanup&) = default;
        EnsureCleanup& operator=(const EnsureCleanup&) = default;

    protected:
        ~EnsureCleanup() = default;
        suFileStorage* m_storage;
    };
    // Releases the attached stream at scope end.
    class EnsureCleanupStream : public EnsureCleanup {
    public:
        using EnsureCleanup::EnsureCleanup;
        ~EnsureCleanupStream();
    };
    // Releases the attached stream, then the attached child storage.
    class EnsureCleanupStreamAndChildStorage : public EnsureCleanup {
    public:
        using EnsureCleanup::EnsureCleanup;
        ~EnsureCleanupStreamAndChildStorage();
    };

    // No storage name, no document and no stream table.
    suFileStorage();
    suFileStorage(const CString& storageName, CDocument* document);
    ~suFileStorage() override;
    suFileStorage(const suFileStorage&) = delete;
    suFileStorage& operator=(const suFileStorage&) = delete;

    // Slot 2: a storage stores nothing of itself.
    void Serialize(CArchive& ar) override;

    // Virtual slots 3-53, in order. Node operations answer 1 (done) or 0
    // (failed or absent); here every one answers failure.
    virtual int isZipStorage();
    virtual int isStructuredStorage();
    virtual int isValid();
    virtual int attachToNode(int isStoring, const CString& name, int isStream, suStorageCompression_e compression);
    virtual int releaseStream();
    virtual int releaseChildStorage();
    virtual int destroyNode(const CString& name);
    virtual int forceDestroyNode(const CString& name);
    virtual int renameNode(const CString& name, const CString& newName);
    virtual int destroyAllStreams(const CString& prefix);
    virtual int syncStreams(const CStringArray& keep);
    virtual int syncStreamsForConfigs(const CMapStringToString& configs);
    virtual HRESULT Commit(commitTarget target, DWORD flags);
    virtual int encryptAndReleaseStream(const char* key);
    virtual int decryptAndAttachStream(const CString& name, const char* key);
    virtual suStorageCompression_e isNodeCompressed(const CString& name);
    virtual void showDetailsOfCompression();
    virtual int lastCompressionRatio() const;
    virtual LONG lastCompressionTime() const;
    virtual suStorageCompression_e getCompressionFlag();
    virtual COleStreamFile* getOleStreamFile();
    virtual CMemFile* getCMemFile();
    virtual IStorage* getChildStorage();
    virtual void setChildStorage(IStorage* storage);
    virtual CException* getException();
    virtual IStorage* getRootStorage();
    virtual IStorage* getTopStorage();
    virtual int topStorageIsPresent();
    virtual int getAllConfigStreamMap(CMapStringToString& out);
    virtual HRESULT writeClassStg(const GUID& clsid);
    virtual HRESULT readClassStg(GUID* clsid);
    virtual void resetStorageAllocated();
    virtual void setStorageAllocated();
    virtual int getStorageAllocated();
    virtual int detachChildStorageNoRelease();
    virtual LONG askFailureCode();
    virtual ZipStorage* getRootZipStorage();
    virtual ZipStorage* getChildZipStorage();
    virtual void setChildZipStorage(ZipStorage* node);
    virtual int isSharedStorage();
    virtual void setIsSharedStorage(int shared);
    virtual void setNodeCompressionFlag(suStorageCompression_e compression);
    virtual void setNodeMissing();
    virtual void setNodeZipCompressed();
    virtual void setNodeZLBCompressed();
    virtual suStorageCompression_e getNodeCompressionFlag();
    virtual bool isNodeMissing();
    virtual bool isNodeZipCompressed();
    virtual bool isNodeZLBCompressed();
    // The number after the last '_' of the root's node named prefix +
    // version; 0 when there is none.
    virtual DWORD iLoadVersionNode(const CString& prefix) const;
    virtual int iWriteVersionNode(const CString& prefix, UINT version);

    // The factory of documents: a compound-file storage over storage, a zip
    // storage over zipNode, or the kind that path names (see the .cpp). The
    // two ints go to the kinds' constructors, which do not use them;
    // wantedType is read, never written. The answer may be invalid.
    static suFileStorage* createStorage(const CString& path, int isStoring, CDocument* doc, IStorage* storage,
                                        int a, int b, ZipStorage* zipNode, suStorageType_e* wantedType);
    // The same with the path's native form made by the caller, which the
    // kinds then use as it is.
    static suFileStorage* createStorage(const CString& path, const NativePath& native, int isStoring, CDocument* doc,
                                        IStorage* storage, int a, int b, ZipStorage* zipNode,
                                        suStorageType_e* wantedType);
    // The factory of child storages over a node that is already open: a
    // compound-file storage over storage, else a zip storage over zipNode,
    // else null.
    static suFileStorage* createStorage(IStorage* storage, CDocument* doc, ZipStorage* zipNode);

    // The archive over the attached stream; throws the archive exception
    // (generic, no file name) when there is none.
    CArchive* getArchive();
    // The attached stream's length (0 without one). A compressed stream does
    // not know its decoded length: the query throws its file exception.
    DWORD getUncompressedStreamSize() const;
    DWORD loadVersion() const;
    DWORD loadDLVersion() const;
    int writeVersion(UINT version);
    CDocument* modelContext() { return m_pDocument; }
    suFileStorage* getEmbedededStorage() { return m_pEmbeddedStorage; }
    void setEmbedededStorage(suFileStorage* storage) { m_pEmbeddedStorage = storage; }
    const CString& getStorageName() const { return m_storageName; }

    // The known-stream table.
    CString GetStreamDescription(CString name);
    int IsStreamFoundInDataBase(CString name);
    int IsCriticalStream(CString name);

    // Library-wide defaults.
    static void setDefaultStorageType(suStorageType_e type);
    static suStorageType_e getDefaultStorageType();
    static void setDefaultCompression(suStorageCompression_e compression);
    static suStorageCompression_e getDefaultCompression();
    static void setStreamCompression(int compression);
    static int getStreamCompression();

    // Reservation lock files beside a document (reservation.cpp).
    static int reserve(IStorage* storage);
    static int reserve(const CString& path);
    static int unreserve(const CString& path);
    static int whoIsUsing(const CString& path, CString* user);
    static CString iGetReservationName(const CString& path);

    // The storage layer's trace: every trace point passes its format and
    // arguments here, and nothing is written.
    template <class... Args>
    static void WriteStreamStatusLog(const wchar_t* /*format*/, const Args&... /*args*/) {}

protected:
    // The version that a version node's name holds: the number after its
    // last '_', read as the C library's _wtoi reads (blanks, a sign, digits,
    // saturating at the int range).
    static DWORD versionOfNodeName(const CString& name);

    CString m_currentStreamName;  // as asked, without suffix
    CDocument* m_pDocument = nullptr;
    std::unique_ptr<CArchive> m_pArchive;
    std::unique_ptr<CException> m_pException;
    CString m_storageName;
    CString m_currentNodeName;
    std::unique_ptr<suStreamsMgr_c> m_pStreamsMgr;
    int m_streamReleased = 0;
    suFileStorage* m_pEmbeddedStorage = nullptr;
    int m_storing = 0;
    suStorageCompression_e m_streamCompression = suCompressionNone;

private:
    static std::atomic<int> s_defaultStorageType;
    static std::atomic<int> s_defaultCompression;
    static std::atomic<int> s_streamCompression;
};

// Owns a storage: deletes it at scope end. Moves, never copies, so that a
// storage is deleted once.
class QMDL_EXPORT suStorageCleaner {
public:
    explicit suStorageCleaner(suFileStorage* storage) : m_storage(storage) {}
    suStorageCleaner(suStorageCleaner&& other) noexcept : m_storage(other.m_storage) { other.m_storage = nullptr; }
    suStorageCleaner(const suStorageCleaner&) = delete;
    suStorageCleaner& operator=(const suStorageCleaner&) = delete;
    ~suStorageCleaner();

    suFileStorage* get() const { return m_storage; }

private:
    suFileStorage* m_storage;
};

}  // namespace qmdl
