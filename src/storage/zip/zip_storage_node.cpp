/*
 * Presents a zip container as a tree of storages and streams, with changes held in memory until
 * commit. The nodes of a container share one archive through m_shared; each keeps its writable
 * children and its changed or destroyed streams in maps keyed by full name. Existence is looked up
 * in a name table that a global cache keeps per container and that is rebuilt once the file's
 * times or size differ. commit gathers the pending streams of the whole tree, has the archive
 * update the unlocked file, and may then put the result in the real document's place.
 */
#include "storage/zip/zip_storage_node.h"

#include <algorithm>
#include <new>

#include "foundation/sync_wrappers.h"
#include "framework/string_array.h"
#include "platform/library_global.h"
#include "platform/cfb/memory_stream.h"
#include "storage/file_lock_bytes.h"
#include "storage/file_storage.h"
#include "storage/native_path.h"

namespace qmdl {

namespace {

// Stream reads take a UINT count, so long streams are read in pieces of at most 1 GiB.
constexpr UINT kStreamPiece = 0x40000000;

bool IsHandleError(HRESULT hr) { return hr == STG_E_INVALIDHANDLE || hr == E_HANDLE; }

bool EndsWithSlash(const CString& name) { return !name.IsEmpty() && name[name.GetLength() - 1] == u'/'; }

CString WithoutSlash(const CString& name) { return EndsWithSlash(name) ? name.Left(name.GetLength() - 1) : name; }

// The node cache and its lock, built on first use. The start-up unit
// destroys them at unload after the storages it closes there, which may
// still release their nodes.
struct CacheState {
    suCriticalSection_c lock;
    std::shared_ptr<suZipNodesCache> cache;
};
constinit suLibraryGlobal<CacheState> g_cacheState;

// Takes the cache's lock for a scope.
class CacheLock {
public:
    // The lock must let its own thread enter again: clean() holds it while getCache, remove,
    // removeAll or destroy take it once more.
    CacheLock() : m_locker(&g_cacheState.get().lock) {}

private:
    suCriticalSectionLocker_c m_locker;
};

std::shared_ptr<suZipNodesCache>& CacheInstance() { return g_cacheState.get().cache; }

}  // namespace

// ===========================================================================
// suStreamFile

suStreamFile::suStreamFile(int create) {
    if (create) CreateMemoryStream();
    suFileStorage::WriteStreamStatusLog(L"suStreamFile Create, 0x%08X ", static_cast<const void*>(this));
}

suStreamFile::~suStreamFile() {
    suFileStorage::WriteStreamStatusLog(L"suStreamFile delete, 0x%08X  ", static_cast<const void*>(this));
}

// ===========================================================================
// The name table

void suZipNodesMap::build(const std::vector<std::u16string>& names, suFileLockBytes* lockBytes) {
    suCriticalSectionLocker_c locker(&m_lock);
    // A stale table is rebuilt in place, so whoever already holds it sees the new names too.
    RemoveAll();
    // Without a stamp isUpToDate answers false, so a table built while Stat failed is built again
    // at the next use.
    m_hasStamp = false;
    STATSTG st;
    HRESULT hr = lockBytes->Stat(&st, STATFLAG_NONAME);
    // When the handle is no longer good, the lock bytes are switched to the file at this path and
    // asked once more.
    if (IsHandleError(hr)) {
        lockBytes->SwitchFileHandle(m_path);
        hr = lockBytes->Stat(&st, STATFLAG_NONAME);
    }
    if (hr == S_OK) {
        m_hasStamp = true;
        m_modified = st.mtime;
        m_created = st.ctime;
        m_sizeLow = st.cbSize.u.LowPart;
        m_sizeHigh = st.cbSize.u.HighPart;
    }
    for (const auto& entry : names) {
        const CString name(entry);
        const int slash = name.ReverseFind(u'/');
        // A value of 0 marks an entry and 1 a folder. A name without a slash has no folders to
        // add.
        if (slash < 0) {
            SetAt(name, 0);
            continue;
        }
        // Every folder of the name is a node; a name beginning with "/" adds nothing.
        CString folder = name.Left(slash);
        if (folder.IsEmpty()) continue;
        for (;;) {
            // For "a/b/c.txt" the loop adds "a/b" and then "a", and the full name follows after
            // it. A name already present keeps its value, so a folder does not overwrite an entry
            // of the same name.
            if (!PLookup(folder)) SetAt(folder, 1);
            const int up = folder.ReverseFind(u'/');
            // Stops at the top folder, and also at a leading slash, so that no folder with an
            // empty name is added.
            if (up <= 0) break;
            folder = folder.Left(up);
        }
        SetAt(name, 0);
    }
}

// The file is asked outside the lock: readers of one container on several
// threads then meet only for the comparison.
bool suZipNodesMap::isUpToDate(suFileLockBytes* lockBytes) {
    STATSTG st;
    if (lockBytes->Stat(&st, STATFLAG_NONAME) != S_OK) return false;
    suCriticalSectionLocker_c locker(&m_lock);
    if (!m_hasStamp) return false;
    // Times and size must all match; a single difference makes the table stale.
    return st.mtime == m_modified && st.ctime == m_created && st.cbSize.u.LowPart == m_sizeLow &&
           st.cbSize.u.HighPart == m_sizeHigh;
}

bool suZipNodesMap::lookup(const CString& name, int* value) {
    suCriticalSectionLocker_c locker(&m_lock);
    const int* found = PLookup(name);
    if (!found) return false;
    if (value) *value = *found;
    return true;
}

std::vector<CString> suZipNodesMap::nodeNames() {
    suCriticalSectionLocker_c locker(&m_lock);
    std::vector<CString> out;
    for (const auto& [name, value] : *this)
        if (value == 1) out.push_back(name);
    return out;
}

// ===========================================================================
// The node cache

std::shared_ptr<suZipNodesCache> suZipNodesCache::getCache(bool create) {
    CacheLock lock;
    std::shared_ptr<suZipNodesCache>& cache = CacheInstance();
    if (!cache && create) cache = std::make_shared<suZipNodesCache>();
    // Returned as a shared pointer, so a caller can finish its work even if destroy() drops the
    // cache meanwhile.
    return cache;
}

std::shared_ptr<suZipNodesMap> suZipNodesCache::lookup(const CString& path) {
    CacheLock lock;
    const auto found = m_tables.find(path);
    return found == m_tables.end() ? nullptr : found->second;
}

std::shared_ptr<suZipNodesMap> suZipNodesCache::insert(const CString& path, std::shared_ptr<suZipNodesMap> table) {
    CacheLock lock;
    // emplace keeps a table that is already there, so when two threads build one for the same
    // path, both go on with the first. Callers must use the returned table, not the one they
    // passed.
    const auto [entry, inserted] = m_tables.emplace(path, std::move(table));
    std::shared_ptr<suZipNodesMap> kept = entry->second;
    if (inserted) {
        // m_inserted lists each cached path once, in order of insertion. Eviction therefore takes
        // the table that was added first, however recently it was used.
        m_inserted.push_back(path);
        // Whoever still uses an evicted table keeps it alive.
        while (m_tables.size() > kMaxTables) {
            m_tables.erase(m_inserted.front());
            m_inserted.pop_front();
        }
    }
    return kept;
}

void suZipNodesCache::removeAll() {
    CacheLock lock;
    m_tables.clear();
    m_inserted.clear();
}

void suZipNodesCache::remove(const CString& path) {
    CacheLock lock;
    // The path is looked for only if a table was erased; then it must be in m_inserted as well.
    // Erasing at end() would be undefined, so both containers have to change together.
    if (m_tables.erase(path)) m_inserted.erase(std::find(m_inserted.begin(), m_inserted.end(), path));
}

suOrderedGlobal& suZipNodesCache::cacheGlobal() { return g_cacheState; }

void suZipNodesCache::destroy() {
    CacheLock lock;
    CacheInstance().reset();
}

CZipStorageNodesBoosterCleaner_c::CZipStorageNodesBoosterCleaner_c(cleanMode mode, const CString* path,
                                                                   int deleteAll)
    : m_mode(mode), m_path(path ? *path : CString()), m_deleteAll(deleteAll) {
    // With atBoth the cleaning runs again at destruction, which also removes a table cached during
    // the scope.
    if (m_mode == atConstruction || m_mode == atBoth) clean();
}

CZipStorageNodesBoosterCleaner_c::~CZipStorageNodesBoosterCleaner_c() {
    if (m_mode == atDestruction || m_mode == atBoth) clean();
}

void CZipStorageNodesBoosterCleaner_c::clean() {
    CacheLock lock;
    // Asks without creating, so cleaning does not build a cache just to empty it.
    const std::shared_ptr<suZipNodesCache> cache = suZipNodesCache::getCache(false);
    if (!cache) return;
    // deleteAll goes before the path. Without it, an empty path clears each table and any other
    // path removes only its own.
    if (m_deleteAll) suZipNodesCache::destroy();
    else if (m_path.IsEmpty()) cache->removeAll();
    else cache->remove(m_path);
}

// ===========================================================================
// ZipStorage

ZipStorage::ZipStorage(const CString& path, suFileLockBytes* lockBytes, kvtFileSystem* fileSystem)
    : ZipStorage(path, NativePath(path), lockBytes, fileSystem) {}

// Builds the root: the archive is opened under the native path, while the path as given stays the
// container's name and the key of its cached table.
ZipStorage::ZipStorage(const CString& path, const NativePath& native, suFileLockBytes* lockBytes,
                       kvtFileSystem* fileSystem)
    : m_shared(std::make_shared<Shared>()), m_lockBytes(lockBytes) {
    m_lockBytes->AddRef();
    m_shared->zipFileName = path;
    m_shared->fileSystem = fileSystem;
    m_shared->archive = createZlibArchive(native.str().str(), m_lockBytes, std::u16string(kvtContainerAccessKey), fileSystem);
    m_shared->archive->open(kvtModeRead);
    trace(L"ZipStorage Create, 0x%08X,  node name : %s                   zip file name %s");
}

// A child opens no archive of its own; it shares the root's and takes its own reference to the
// lock bytes.
ZipStorage::ZipStorage(std::shared_ptr<Shared> shared, const CString& nodeName, suFileLockBytes* lockBytes)
    : m_nodeName(nodeName), m_shared(std::move(shared)), m_lockBytes(lockBytes) {
    m_lockBytes->AddRef();
    trace(L"ZipStorage Create, 0x%08X,  node name : %s                   zip file name %s");
}

ZipStorage::~ZipStorage() {
    trace(L"ZipStorage Delete, 0x%08X,  node name : %s                   zip file name %s");
    // Releases the reference that the map holds; a child with further references outlives this
    // node.
    for (auto& [name, child] : m_openChildren) child->Release();
    m_openChildren.clear();
    m_pendingStreams.clear();
    if (isRoot() && m_shared->archive) {
        // An exception that left a destructor would end the program, so a failing close is
        // swallowed and the archive is still released.
        try {
            m_shared->archive->close();
        } catch (...) {
        }
        releaseArchive(m_shared->archive);
        // Shared is visible to nodes that outlive the root, and the null tells them that the
        // archive is gone.
        m_shared->archive = nullptr;
    }
    m_lockBytes->Release();
    if (m_realLockBytes) m_realLockBytes->Release();
}

void ZipStorage::trace(const wchar_t* format) {
    const CString zipFileName = getZipFileName();
    suFileStorage::WriteStreamStatusLog(format, static_cast<const void*>(this), m_nodeName, zipFileName);
}

int ZipStorage::AddRef() { return ++m_refCount; }

int ZipStorage::Release() {
    // The count holds only the references beyond the last one. At 1, Release returns 0 and the
    // object lives on; at 0, it deletes the object and returns 0 too, so the result does not tell
    // whether the node still exists.
    if (m_refCount > 0) return --m_refCount;
    delete this;
    return 0;
}

CString ZipStorage::getZipFileName() const { return m_shared->zipFileName; }

void ZipStorage::setRealZipLockBytes(suFileLockBytes* lockBytes) {
    // Takes over the caller's reference: nothing is added here, yet the destructor releases it.
    // Passing the same pointer again must not release it.
    if (m_realLockBytes && m_realLockBytes != lockBytes) m_realLockBytes->Release();
    m_realLockBytes = lockBytes;
}

void ZipStorage::getFullNodeName(const CString& name, CString& out) const {
    // For "x" the root gives "x" and node "a" gives "a/x".
    out = isRoot() ? name : m_nodeName + u"/" + name;
}

std::shared_ptr<suZipNodesMap> ZipStorage::nodesTable() {
    // Only the root creates the cache; a child finds no table when there is none, and nodeExists
    // then goes by the open nodes and pending streams alone.
    const std::shared_ptr<suZipNodesCache> cache = suZipNodesCache::getCache(isRoot());
    if (!cache || !archive()) return nullptr;
    const CString path = getZipFileName();
    std::shared_ptr<suZipNodesMap> table = cache->lookup(path);
    if (table && table->isUpToDate(m_lockBytes)) return table;
    if (!table) table = std::make_shared<suZipNodesMap>(path);
    std::vector<std::u16string> names;
    // The names are read and the table is built without the cache lock, so other containers are
    // not held up.
    archive()->enumEntries(names);
    table->build(names, m_lockBytes);
    return cache->insert(path, table);
}

bool ZipStorage::nodeExists(const CString& name, CString* fullName, int mode) {
    if (const std::shared_ptr<suZipNodesMap> table = nodesTable()) {
        auto find = [&](const CString& candidate) {
            int value = 0;
            if (!table->lookup(candidate, &value)) return false;
            if (fullName) *fullName = value == 1 ? candidate + u"/" : candidate;
            return true;
        };
        // The name is tried as a full name first and then as one below this node. A folder is
        // reported with a trailing "/", which destroyElement relies on.
        if (find(name) || (!isRoot() && find(m_nodeName + u"/" + name))) return true;
    }
    // Mode 0 asks only about what the container already holds; other modes also count children and
    // streams that exist in memory until commit.
    if (mode == 0) return false;
    CString full;
    getFullNodeName(name, full);
    for (const CString& candidate : {name, full}) {
        if (m_openChildren.count(candidate)) {
            if (fullName) *fullName = candidate + u"/";
            return true;
        }
        if (m_pendingStreams.count(candidate)) {
            if (fullName) *fullName = candidate;
            return true;
        }
    }
    return false;
}

ZipStorage* ZipStorage::enterChild(const CString& fullName) {
    ZipStorage* child = new ZipStorage(m_shared, fullName, m_lockBytes);
    // Plain assignment would lose the reference to a child already under this name, so callers
    // look in the map first.
    m_openChildren[fullName] = child;  // the map holds the creation's reference
    return child;
}

ZipStorage::errorcode ZipStorage::openZipNode(const CString& name, openMode mode, ZipStorage** node) {
    CString full;
    getFullNodeName(name, full);
    if (!nodeExists(full, nullptr, mode)) return notFound;
    switch (mode) {
    // A read node is a new object outside the map, and the caller must release it. A write node
    // belongs to the map and gets no extra reference, so without an AddRef the caller's pointer
    // ends at the next commit or with this node.
    case read:
        *node = new ZipStorage(m_shared, full, m_lockBytes);
        return done;
    case write: {
        const auto found = m_openChildren.find(full);
        ZipStorage* child = nullptr;
        if (found != m_openChildren.end()) {
            child = found->second;
            // A destroyed child stays hidden until createZipNode marks it open for writing again.
            if (child->m_destroyed && !child->m_openedForWrite) return notFound;
        } else {
            child = enterChild(full);
        }
        child->m_openedForWrite = 1;
        *node = child;
        return done;
    }
    default:
        return badMode;
    }
}

ZipStorage::errorcode ZipStorage::createZipNode(const CString& name, ZipStorage** node) {
    CString full;
    getFullNodeName(name, full);
    const auto found = m_openChildren.find(full);
    ZipStorage* child = found != m_openChildren.end() ? found->second : enterChild(full);
    // Reviving a destroyed child leaves its m_destroyed mark set, so commit still drops the old
    // entries before the new streams are written.
    child->m_openedForWrite = 1;
    *node = child;
    return done;
}

void ZipStorage::setPending(const CString& fullName, suStreamFile* file) {
    auto& slot = m_pendingStreams[fullName];
    // Resetting the slot to the pointer it already holds would delete the stream that is being
    // registered.
    if (slot.get() == file) return;
    // From here on the node owns file, and a stream registered earlier under the name is deleted.
    slot.reset(file);
}

ZipStorage::errorcode ZipStorage::openZipStream(const CString& name, suStreamFile* file, openMode mode) {
    CString full;
    getFullNodeName(name, full);
    if (mode != read && !nodeExists(full, nullptr, mode)) return notFound;
    switch (mode) {
    case read: {
        if (!archive()) return entryReadFailed;
        std::vector<BYTE> bytes;
        if (archive()->readEntry(full.str(), bytes) != kvtOK) return entryReadFailed;
        if (!bytes.empty()) {
            // The decoded entry becomes the stream's bytes: never a second
            // whole copy of it.
            IStream* stream = CreateMemStreamTaking(std::move(bytes));
            if (!stream) return entryReadFailed;
            // The stream that file held is detached and released before the new one goes in, or
            // its reference would leak. For an empty entry file is left as it was.
            if (IStream* empty = file->Detach()) empty->Release();
            file->Attach(stream);
        }
        return done;
    }
    case write:
        // Nothing is loaded from the archive: at commit the whole content of file becomes the
        // entry. Ownership passes to the node here, while a stream opened for reading stays the
        // caller's.
        setPending(full, file);
        return done;
    default:
        return badMode;
    }
}

ZipStorage::errorcode ZipStorage::createZipStream(const CString& name, suStreamFile* file) {
    CString full;
    getFullNodeName(name, full);
    setPending(full, file);
    return done;
}

ZipStorage::errorcode ZipStorage::destroyElement(const CString& name) {
    CString fullName;
    if (!nodeExists(name, &fullName, 1)) return notFound;
    // The full name says what the element is: a node's ends in "/".
    if (!EndsWithSlash(fullName)) {
        auto& slot = m_pendingStreams[fullName];
        // The destroyed mark needs a stream to carry it until commit, also when none was pending.
        // It is made with a memory stream because writeStreams seeks each stream before it looks
        // at the mark.
        if (!slot) slot = std::make_unique<suStreamFile>(1);
        slot->setDestroyed(1);
        return done;
    }
    const CString nodeName = WithoutSlash(fullName);
    ZipStorage* node = nullptr;
    const auto found = m_openChildren.find(nodeName);
    if (found != m_openChildren.end()) node = found->second;
    else if (nodeName == m_nodeName) node = this;
    else node = enterChild(nodeName);
    node->m_destroyed = 1;
    // Streams written before the destruction are forgotten; those added afterwards are still
    // stored by commit.
    node->m_pendingStreams.clear();
    node->m_openedForWrite = 0;
    return done;
}

ZipStorage::errorcode ZipStorage::renameElement(const CString&, const CString&) { return notSupported; }
ZipStorage::errorcode ZipStorage::copyTo(ZipStorage*) { return notSupported; }
ZipStorage::errorcode ZipStorage::revert() { return notSupported; }

ZipStorage::errorcode ZipStorage::enumElements(CStringArray& names) {
    if (!archive()) return done;
    std::vector<std::u16string> entries;
    archive()->enumEntries(entries);
    const CString prefix = m_nodeName + u"/";
    for (const auto& entry : entries) {
        const CString name(entry);
        // The slash in the prefix keeps "ab/x" out of node "a". The names added are full ones and
        // include entries of deeper folders; changes not yet committed are not listed.
        if (isRoot() || name.view().substr(0, static_cast<std::size_t>(prefix.GetLength())) == prefix.view())
            names.Add(name);
    }
    return done;
}

ZipStorage::errorcode ZipStorage::stat(zipFileStat* out) {
    // Points into the shared state, so the text changes when commit moves the node to the real
    // document.
    out->zipFileName = &m_shared->zipFileName;
    out->readOnly = m_lockBytes->isReadOnly() ? 1 : 0;
    return done;
}

ZipStorage* ZipStorage::getChildNode(const CString& nodeName) {
    const auto found = m_openChildren.find(nodeName);
    // No reference is added; the pointer is valid only while the map holds the child or the caller
    // adds its own.
    return found == m_openChildren.end() ? nullptr : found->second;
}

// Every stream to write or destroy, of this node and its open children, in
// one map by full name; the children are released.
void ZipStorage::collectPendingStreams(PendingStreams& all) {
    // A destroyed folder loses its old entries; what was written into it
    // since is still written.
    if (m_destroyed && archive()) archive()->dropEntry((m_nodeName + u"/*").str());
    // Keys are full names, so if a child holds a stream under the same name, it is collected later
    // and replaces this one.
    for (auto& [name, stream] : m_pendingStreams) all[name] = std::move(stream);
    m_pendingStreams.clear();
    for (auto& [name, child] : m_openChildren) {
        child->collectPendingStreams(all);
        // The child's maps are empty by now, so deleting it here loses no stream.
        child->Release();
    }
    m_openChildren.clear();
}

ZipStorage::errorcode ZipStorage::writeStreams(PendingStreams& all) {
    for (auto& [name, stream] : all) {
        // The writer may have left the position anywhere, and the whole content is wanted.
        stream->SeekToBegin();
        if (stream->isDestroyed()) {
            archive()->dropEntry(name.str());
        } else {
            const ULONGLONG length = stream->GetLength();
            std::vector<BYTE> bytes(static_cast<std::size_t>(length));
            std::size_t got = 0;
            while (got < bytes.size()) {
                const UINT piece = static_cast<UINT>(std::min<std::size_t>(bytes.size() - got, kStreamPiece));
                const UINT n = stream->Read(bytes.data() + got, piece);
                // A read of 0 bytes ends the loop, which would otherwise not finish on a stream
                // shorter than its stated length. The check below then turns the shortfall into a
                // failure before anything is stored for this name.
                if (n == 0) break;
                got += n;
            }
            if (got != bytes.size()) return entryReadFailed;
            if (archive()->writeEntry(name.str(), bytes) != kvtOK) return notOpenedForUpdate;
        }
        stream->Close();
        // Frees each stream as soon as it is dealt with, so the memory held falls while the rest
        // are written.
        stream.reset();
    }
    return done;
}

ZipStorage::errorcode ZipStorage::commit() {
    if (!archive()) return notOpenedForUpdate;
    PendingStreams all;
    // After this the nodes hold no pending streams or open children, whatever the outcome of the
    // commit.
    collectPendingStreams(all);

    // The archive gets the file to itself for the update.
    m_lockBytes->UnLock();
    archive()->close();
    if (archive()->open(kvtModeUpdate) != kvtOK) {
        m_lockBytes->Lock();
        return notOpenedForUpdate;
    }
    // A failure at any step ends the update with the file as it was.
    errorcode result = done;
    try {
        result = writeStreams(all);
    } catch (...) {
        // The update has to be given up before the exception goes on, so that the archive does not
        // stay in the middle of it.
        archive()->abandonUpdate();
        m_lockBytes->Lock();
        throw;
    }
    if (result != done) {
        archive()->abandonUpdate();
        m_lockBytes->Lock();
        return result;
    }
    // The outcome of close decides the commit: streams that were all accepted do not count if it
    // fails.
    const int closed = archive()->close();
    m_lockBytes->Lock();
    if (closed != kvtOK) return notOpenedForUpdate;
    if (!m_realPath.IsEmpty()) return copyToRealPath();
    return done;
}

// The node worked on a copy of the real document: the committed copy
// replaces it, and the node moves over to the real document.
ZipStorage::errorcode ZipStorage::copyToRealPath() {
    kvtFileSystem& files = m_shared->fileSystem ? *m_shared->fileSystem : kvtWin32FileSystem();
    const CString workingCopy = getZipFileName();
    // Both files are unlocked first, since the copy is read through a handle of its own and the
    // real document is replaced.
    if (m_realLockBytes) m_realLockBytes->UnLock();
    m_lockBytes->UnLock();
    bool copied = false;
    const CString nativeCopy = suNativePath(workingCopy);
    // source lives only for this statement, so it is gone before the copy is removed below.
    if (const auto source = files.open(nativeCopy.str(), kvtOpenMode::read))
        copied = files.replace(suNativePath(m_realPath).str(), *source);
    if (!copied) {
        // The real document stays as it was; the node stays on the working copy.
        m_lockBytes->Lock();
        if (m_realLockBytes) m_realLockBytes->Lock();
        return notOpenedForUpdate;
    }
    files.remove(nativeCopy.str());
    // The order matters: the lock bytes and the shared name must refer to the real document before
    // the new archive is created from them. Nodes sharing m_shared move over with it.
    m_lockBytes->SwitchFileHandle(m_realPath);
    releaseArchive(m_shared->archive);
    m_shared->archive = nullptr;
    m_shared->zipFileName = m_realPath;
    // An empty real path makes the next commit work on the document directly, without this step.
    m_realPath.Empty();
    m_shared->archive = createZlibArchive(suNativePath(m_shared->zipFileName).str(), m_lockBytes,
                                          std::u16string(kvtContainerAccessKey), m_shared->fileSystem);
    return done;
}

// Callers that already hold a NativePath use the other overload and save the conversion.
int ZipStorage::isZipFile(const CString& path) { return isZipFile(NativePath(path)); }
int ZipStorage::isZipFile(const NativePath& path) { return archiveIsContainer(path.str().view()) ? 1 : 0; }
int ZipStorage::isFutureVersionZipFile(const CString& path) {
    return archiveIsFutureVersion(suNativePath(path).view()) ? 1 : 0;
}
// The type is passed on as archiveFileType gives it, not reduced to 0 or 1 as in the tests above.
int ZipStorage::getZipFileType(const CString& path) { return archiveFileType(suNativePath(path).view()); }

}  // namespace qmdl
