#include "storage/open_storage_manager.h"

#include <atomic>
#include <memory>
#include <new>

#include "platform/kernel.h"
#include "storage/file_storage.h"
#include "storage/native_path.h"

namespace qmdl {

namespace {

std::atomic<QMDLSTGOpenManger*> g_singleton{nullptr};

}  // namespace

QMDLSTGOpenManger::QMDLSTGOpenManger() : m_previous(g_singleton.exchange(this)) {}

// A manager that goes hands the singleton back to the one it replaced, so
// that Get never answers a destroyed object. Nothing reads any more: every
// thread's storages go.
QMDLSTGOpenManger::~QMDLSTGOpenManger() {
    Map storages;
    {
        const suCriticalSectionLocker_c lock(&m_lock);
        storages.swap(m_storages);
    }
    for (auto& [key, entry] : storages) delete entry.storage;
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

QMDLSTGOpenManger::Map::const_iterator QMDLSTGOpenManger::find(DWORD thread, const CString& path,
                                                               const std::optional<FileIdentity>& identity) const {
    const auto exact = m_storages.find(Key(thread, path));
    if (exact != m_storages.end() || !identity) return exact;
    // The thread's entries are one run of the map, ordered by thread first.
    for (auto it = m_storages.lower_bound(Key(thread, CString())); it != m_storages.end() && it->first.first == thread;
         ++it)
        if (it->second.identified && it->second.identity == *identity) return it;
    return m_storages.end();
}

suFileStorage* QMDLSTGOpenManger::take(const CString& path) {
    const DWORD thread = GetCurrentThreadId();
    const std::optional<FileIdentity> identity = IdentityOf(NativePath(path));
    const suCriticalSectionLocker_c lock(&m_lock);
    const auto found = find(thread, path, identity);
    if (found == m_storages.end()) return nullptr;
    suFileStorage* storage = found->second.storage;
    m_storages.erase(found);
    return storage;
}

void QMDLSTGOpenManger::registerStorage(DWORD thread, const CString& path, suFileStorage* storage,
                                        const std::optional<FileIdentity>& identity) {
    Entry entry;
    entry.storage = storage;
    entry.identified = identity.has_value();
    if (identity) entry.identity = *identity;
    const suCriticalSectionLocker_c lock(&m_lock);
    m_storages[Key(thread, path)] = entry;
}

suFileStorage* QMDLSTGOpenManger::GetFile(const CString& path) const {
    const DWORD thread = GetCurrentThreadId();
    const std::optional<FileIdentity> identity = IdentityOf(NativePath(path));
    const suCriticalSectionLocker_c lock(&m_lock);
    const auto found = find(thread, path, identity);
    return found == m_storages.end() ? nullptr : found->second.storage;
}

// The path is made native here, once, and the file's identity asked once:
// both serve the lookup, the new storage and its registration. The storage
// is made outside the lock: no other thread can reach this thread's entries.
suFileStorage* QMDLSTGOpenManger::open(const CString& path) {
    std::unique_ptr<suFileStorage> created;
    try {
        const DWORD thread = GetCurrentThreadId();
        const NativePath native(path);
        const std::optional<FileIdentity> identity = IdentityOf(native);
        std::unique_ptr<suFileStorage> replaced;
        {
            const suCriticalSectionLocker_c lock(&m_lock);
            const auto found = find(thread, path, identity);
            if (found != m_storages.end()) {
                if (found->second.storage && found->second.storage->isValid()) return found->second.storage;
                // The invalid storage it replaces is reachable no more.
                replaced.reset(found->second.storage);
                m_storages.erase(found);
            }
        }
        replaced.reset();
        created.reset(suFileStorage::createStorage(path, native, 0, nullptr, nullptr, 0, 1, nullptr, nullptr));
        registerStorage(thread, path, created.get(), identity);
    } catch (...) {
        // A storage made here and not registered goes again.
        return nullptr;
    }
    suFileStorage* storage = created.release();
    return storage->isValid() ? storage : nullptr;
}

void QMDLSTGOpenManger::add(const CString& path, suFileStorage* storage) {
    if (!storage || !storage->isValid()) return;
    const DWORD thread = GetCurrentThreadId();
    const std::optional<FileIdentity> identity = IdentityOf(NativePath(path));
    suFileStorage* replaced = nullptr;
    {
        const suCriticalSectionLocker_c lock(&m_lock);
        const auto found = m_storages.find(Key(thread, path));
        if (found != m_storages.end() && found->second.storage != storage) replaced = found->second.storage;
    }
    registerStorage(thread, path, storage, identity);
    delete replaced;
}

void QMDLSTGOpenManger::close(const CString& path) { delete take(path); }

std::size_t QMDLSTGOpenManger::storageCount() const {
    const suCriticalSectionLocker_c lock(&m_lock);
    return m_storages.size();
}

void QMDLSTGOpenManger::closeall() {
    const DWORD thread = GetCurrentThreadId();
    Map storages;
    {
        const suCriticalSectionLocker_c lock(&m_lock);
        auto first = m_storages.lower_bound(Key(thread, CString()));
        auto last = first;
        while (last != m_storages.end() && last->first.first == thread) ++last;
        while (first != last) storages.insert(m_storages.extract(first++));
    }
    for (auto& [key, entry] : storages) delete entry.storage;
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
