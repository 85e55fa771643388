#include "storage/open_storage_manager.h"

#include <atomic>
#include <new>

#include "storage/compression/decompression_pool.h"
#include "storage/file_storage.h"
#include "storage/native_path.h"

namespace qmdl {

namespace {

std::atomic<QMDLSTGOpenManger*> g_singleton{nullptr};

}  // namespace

// At unload the manager closes what is still open before the decompression
// pool shuts down, since an open storage may still read through a pool job:
// objects of one file are destroyed in the reverse order of their making.
namespace {
struct ShutDownPoolAtUnload {
    ~ShutDownPoolAtUnload() { DecompressThreadPoolMgr::shutDownDecompressThreadPool(); }
} g_shutDownPoolAtUnload;
}  // namespace

// The library's one manager, built when the library loads and closing what
// is still open when it unloads.
static QMDLSTGOpenManger g_openStorageManager;

QMDLSTGOpenManger::QMDLSTGOpenManger() : m_previous(g_singleton.exchange(this)) {}

// A manager that goes hands the singleton back to the one it replaced, so
// that Get never answers a destroyed object.
QMDLSTGOpenManger::~QMDLSTGOpenManger() {
    closeall();
    QMDLSTGOpenManger* self = this;
    g_singleton.compare_exchange_strong(self, m_previous);
}

QMDLSTGOpenManger* QMDLSTGOpenManger::Get() { return g_singleton; }

namespace {

// Which file the path names; none for an empty path or a missing file.
std::optional<FileIdentity> IdentityOf(const NativePath& path) {
    FileIdentity identity;
    if (path.empty() || !GetFileIdentityW(path.c_str(), &identity)) return std::nullopt;
    return identity;
}

}  // namespace

QMDLSTGOpenManger::Map::const_iterator QMDLSTGOpenManger::find(const CString& path) const {
    const auto exact = m_storages.find(path);
    if (exact != m_storages.end()) return exact;
    return findByIdentity(IdentityOf(NativePath(path)));
}

QMDLSTGOpenManger::Map::const_iterator QMDLSTGOpenManger::findByIdentity(
    const std::optional<FileIdentity>& identity) const {
    if (!identity) return m_storages.end();
    for (auto it = m_storages.begin(); it != m_storages.end(); ++it)
        if (it->second.identified && it->second.identity == *identity) return it;
    return m_storages.end();
}

void QMDLSTGOpenManger::registerStorage(const CString& path, suFileStorage* storage,
                                        const std::optional<FileIdentity>& identity) {
    Entry entry;
    entry.storage = storage;
    entry.identified = identity.has_value();
    if (identity) entry.identity = *identity;
    m_storages[path] = entry;
}

suFileStorage* QMDLSTGOpenManger::GetFile(const CString& path) const {
    const suCriticalSectionLocker_c lock(&m_lock);
    const auto found = find(path);
    return found == m_storages.end() ? nullptr : found->second.storage;
}

// The path is made native here, once, and the file's identity asked once:
// both serve the lookup, the new storage and its registration.
suFileStorage* QMDLSTGOpenManger::open(const CString& path) {
    const suCriticalSectionLocker_c lock(&m_lock);
    suFileStorage* created = nullptr;
    try {
        const NativePath native(path);
        std::optional<FileIdentity> identity;
        bool identityAsked = false;
        Map::const_iterator found = m_storages.find(path);
        if (found == m_storages.end()) {
            identity = IdentityOf(native);
            identityAsked = true;
            found = findByIdentity(identity);
        }
        if (found != m_storages.end() && found->second.storage && found->second.storage->isValid())
            return found->second.storage;
        created = suFileStorage::createStorage(path, native, 0, nullptr, nullptr, 0, 1, nullptr, nullptr);
        if (found != m_storages.end()) {
            // The invalid storage it replaces is reachable no more.
            delete found->second.storage;
            m_storages.erase(found);
        }
        if (!identityAsked) identity = IdentityOf(native);
        registerStorage(path, created, identity);
    } catch (...) {
        // A storage made here and not registered goes again.
        if (created && GetFile(path) != created) delete created;
        return nullptr;
    }
    return created->isValid() ? created : nullptr;
}

void QMDLSTGOpenManger::add(const CString& path, suFileStorage* storage) {
    const suCriticalSectionLocker_c lock(&m_lock);
    if (!storage || !storage->isValid()) return;
    const auto found = m_storages.find(path);
    if (found != m_storages.end() && found->second.storage != storage) delete found->second.storage;
    registerStorage(path, storage, IdentityOf(NativePath(path)));
}

void QMDLSTGOpenManger::close(const CString& path) {
    const suCriticalSectionLocker_c lock(&m_lock);
    const auto found = find(path);
    if (found == m_storages.end()) return;
    delete found->second.storage;
    m_storages.erase(found);
}

void QMDLSTGOpenManger::closeall() {
    const suCriticalSectionLocker_c lock(&m_lock);
    Map storages;
    storages.swap(m_storages);
    for (auto& [path, entry] : storages) delete entry.storage;
}

bool QMDLSTGOpenManger::is_ostrel_embedded(const CString& path) const {
    suFileStorage* storage = GetFile(path);
    if (!storage || !storage->isValid()) return false;
    if (!storage->attachToNode(0, CString(u"Contents"), 0, suCompressionNone)) return false;
    const int attached = storage->attachToNode(0, CString(u"Ostrel"), 1, suCompressionNone);
    DWORD size = 0;
    {
        // Released also when the size query throws.
        suFileStorage::EnsureCleanupStream cleanup(storage);
        if (attached) size = storage->getUncompressedStreamSize();
        storage->releaseStream();
    }
    return attached && size != 0;
}

}  // namespace qmdl
