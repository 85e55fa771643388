// The zip container as a tree: `ZipStorage` nodes are its folders (the root
// has the empty name, a child the full path of its folder), a node's streams
// are the entries named by its path, "/" and the stream's name. Reading
// fills a memory stream from an entry; writing collects streams in memory
// and writes them all at `commit`, which rewrites the container once.
// Whether a name exists is answered from a table of all names of the
// container file, kept in a cache shared by every node of the process and
// rebuilt when the file's size or times change.
#pragma once

#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "foundation/sync_wrappers.h"
#include "framework/cstring.h"
#include "framework/maps.h"
#include "framework/ole_stream_file.h"
#include "framework/string_array.h"
#include "platform/export.h"
#include "platform/types.h"
#include "storage/zip/zip_container.h"
#include "storage/native_path.h"

namespace qmdl {

class suOrderedGlobal;

class suFileLockBytes;

// The stream file of a zip node: always over a memory stream; its bytes
// reach the container only at commit.
class suStreamFile : public COleStreamFile {
public:
    // With create set, attached at once to a new empty memory stream.
    explicit suStreamFile(int create);
    ~suStreamFile() override;

    int isDestroyed() const { return m_destroyed; }
    void setDestroyed(int destroyed) { m_destroyed = destroyed; }

private:
    int m_destroyed = 0;
};

// A map from name to int.
class su_CMapStringToInt : public CMap<CString, const CString&, int, int> {};

// The name table of one container file: every entry name with value 0 (a
// stream) and every folder of those names with value 1 (a node), with the
// file's times and size as seen when the table was built.
class suZipNodesMap : public su_CMapStringToInt {
public:
    explicit suZipNodesMap(const CString& path) : m_path(path) {}

    // Rebuilds the table from the entry names; the lock bytes give the stamp.
    void build(const std::vector<std::u16string>& names, suFileLockBytes* lockBytes);
    // A stamp is recorded and the file has it still.
    bool isUpToDate(suFileLockBytes* lockBytes);
    // Under the table's lock.
    bool lookup(const CString& name, int* value);
    // Every name with value 1, in order, under the table's lock.
    std::vector<CString> nodeNames();

    const CString& path() const { return m_path; }

private:
    suCriticalSection_c m_lock;
    bool m_hasStamp = false;
    FILETIME m_modified{};
    ULONGLONG m_sizeLow = 0;
    ULONGLONG m_sizeHigh = 0;
    FILETIME m_created{};
    CString m_path;
};

// The process-wide cache of name tables, by container path. The cache and
// its tables are shared: a lookup keeps the cache it found, and the table it
// took, alive while it uses them, so a cleaner on another thread never frees
// either under it.
class suZipNodesCache {
public:
    // Null when there is no cache and create is false.
    static std::shared_ptr<suZipNodesCache> getCache(bool create);
    // The cache and its lock, which the start-up unit destroys at unload.
    static suOrderedGlobal& cacheGlobal();
    std::shared_ptr<suZipNodesMap> lookup(const CString& path);
    // The most tables the cache holds: a host reading many containers would
    // otherwise keep a table for every one it ever read.
    static constexpr std::size_t kMaxTables = 64;
    // Keeps a table already held for the path (and answers it). Beyond
    // kMaxTables the oldest table goes; a later lookup of its path rebuilds it.
    std::shared_ptr<suZipNodesMap> insert(const CString& path, std::shared_ptr<suZipNodesMap> table);
    void removeAll();
    void remove(const CString& path);
    // Drops the cache itself (freed once nobody uses it); a later
    // getCache(true) makes a new one.
    static void destroy();

private:
    suCriticalSection_c m_lock;
    std::map<CString, std::shared_ptr<suZipNodesMap>> m_tables;
    std::deque<CString> m_inserted;  // the paths of m_tables, oldest first
};

struct zipFileStat {
    const CString* zipFileName = nullptr;
    int readOnly = 0;
};

class QMDL_EXPORT ZipStorage {
public:
    enum openMode { read = 0, write = 1 };
    enum errorcode {
        done = 0,
        notFound = 1,
        notSupported = 3,
        badMode = 4,
        entryReadFailed = 5,
        notOpenedForUpdate = 6,
    };

    // The root of the container at path: takes a reference to the lock
    // bytes, creates the archive and opens it for reading. The file system
    // is the host's when none is given.
    ZipStorage(const CString& path, suFileLockBytes* lockBytes, kvtFileSystem* fileSystem = nullptr);
    // The same with the path's native form made by the caller.
    ZipStorage(const CString& path, const NativePath& native, suFileLockBytes* lockBytes,
               kvtFileSystem* fileSystem = nullptr);
    ~ZipStorage();
    ZipStorage(const ZipStorage&) = delete;
    ZipStorage& operator=(const ZipStorage&) = delete;

    // The count starts at 0, meaning one owner; Release at 0 deletes.
    int AddRef();
    int Release();

    void getFullNodeName(const CString& name, CString& out) const;
    errorcode openZipNode(const CString& name, openMode mode, ZipStorage** node);
    errorcode createZipNode(const CString& name, ZipStorage** node);
    // Reading fills file from the entry; writing makes file (taken over) the
    // pending stream of the name.
    errorcode openZipStream(const CString& name, suStreamFile* file, openMode mode);
    errorcode createZipStream(const CString& name, suStreamFile* file);
    errorcode destroyElement(const CString& name);
    errorcode renameElement(const CString& name, const CString& newName);
    errorcode copyTo(ZipStorage* node);
    errorcode revert();
    errorcode enumElements(CStringArray& names);
    errorcode stat(zipFileStat* out);
    // mode 0 asks the container only; another mode also the children open
    // for writing and the pending streams.
    bool nodeExists(const CString& name, CString* fullName, int mode);
    ZipStorage* getChildNode(const CString& nodeName);
    errorcode commit();

    CString getNodeName() const { return m_nodeName; }
    CString getZipFileName() const;
    CString& getRealPath() { return m_realPath; }
    void setRealPath(const CString& path) { m_realPath = path; }
    // Takes over the caller's reference.
    void setRealZipLockBytes(suFileLockBytes* lockBytes);
    void dumpNodesList() {}
    int isDestroyed() const { return m_destroyed; }
    int isOpenedForWriting() const { return m_openedForWrite; }

    // The name table of this node's container, up to date, from the cache
    // (created for a root).
    std::shared_ptr<suZipNodesMap> nodesTable();

    static int isZipFile(const CString& path);
    static int isZipFile(const NativePath& path);
    static int isFutureVersionZipFile(const CString& path);
    static int getZipFileType(const CString& path);

private:
    // What a root shares with its children: the archive it owns (null once
    // the root is gone) and the file the archive works on.
    struct Shared {
        kvtArchive* archive = nullptr;
        CString zipFileName;
        kvtFileSystem* fileSystem = nullptr;
    };
    using PendingStreams = std::map<CString, std::unique_ptr<suStreamFile>>;

    ZipStorage(std::shared_ptr<Shared> shared, const CString& nodeName, suFileLockBytes* lockBytes);
    bool isRoot() const { return m_nodeName.IsEmpty(); }
    kvtArchive* archive() const { return m_shared->archive; }
    ZipStorage* enterChild(const CString& fullName);
    void setPending(const CString& fullName, suStreamFile* file);
    void collectPendingStreams(PendingStreams& all);
    errorcode writeStreams(PendingStreams& all);
    errorcode copyToRealPath();
    void trace(const wchar_t* format);

    CString m_nodeName;
    std::shared_ptr<Shared> m_shared;
    int m_destroyed = 0;
    int m_openedForWrite = 0;
    PendingStreams m_pendingStreams;
    std::map<CString, ZipStorage*> m_openChildren;
    suFileLockBytes* m_lockBytes = nullptr;
    suFileLockBytes* m_realLockBytes = nullptr;
    CString m_realPath;
    int m_refCount = 0;
};

// Cleans the node cache at construction (modes 0 and 2) and at destruction
// (modes 1 and 2): one path's table, every table (no path or an empty one),
// or with deleteAll the cache itself.
class CZipStorageNodesBoosterCleaner_c {
public:
    enum cleanMode { atConstruction = 0, atDestruction = 1, atBoth = 2 };

    CZipStorageNodesBoosterCleaner_c() : CZipStorageNodesBoosterCleaner_c(atBoth, nullptr, 0) {}
    CZipStorageNodesBoosterCleaner_c(cleanMode mode, const CString* path, int deleteAll);
    ~CZipStorageNodesBoosterCleaner_c();
    CZipStorageNodesBoosterCleaner_c(const CZipStorageNodesBoosterCleaner_c&) = delete;
    CZipStorageNodesBoosterCleaner_c& operator=(const CZipStorageNodesBoosterCleaner_c&) = delete;

private:
    void clean();

    cleanMode m_mode;
    CString m_path;
    int m_deleteAll;
};

}  // namespace qmdl
