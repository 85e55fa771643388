// The document storages that the library has open, one per file, so that a
// document reached by several readers (a drawing and the models it
// references) is opened once and closed in one place. A process-wide
// singleton.
//
// A storage keeps the attached nodes of one reader, so it can serve only
// one thread: each thread that opens a file gets a storage of its own, and
// sees, finds and closes only the storages it registered. Two threads that
// read one file at once therefore never share a storage, and one's close
// never frees what the other reads; on one thread, every open of a file
// answers the same storage until it is closed.
//
// A storage is found under the exact path it was registered with, or under
// any path that names the same file (the same device and file index): paths
// that differ only in letter case name different files here, and are never
// merged.
#pragma once

#include <map>
#include <optional>
#include <utility>

#include "foundation/sync_wrappers.h"
#include "framework/cstring.h"
#include "platform/export.h"
#include "platform/file_identity.h"
#include "platform/types.h"

namespace qmdl {

class suFileStorage;

class QMDL_EXPORT QMDLSTGOpenManger {
public:
    // Empty; becomes the singleton until it is destroyed.
    QMDLSTGOpenManger();
    // Closes every storage still registered, by any thread.
    ~QMDLSTGOpenManger();
    // The map owns its storages: a copy would delete them twice.
    QMDLSTGOpenManger(const QMDLSTGOpenManger&) = delete;
    QMDLSTGOpenManger& operator=(const QMDLSTGOpenManger&) = delete;

    static QMDLSTGOpenManger* Get();

    // The storage the calling thread registered for path's file, or null.
    suFileStorage* GetFile(const CString& path) const;
    // The calling thread's valid storage for path's file, else a new one for
    // reading, registered for the thread under path (an invalid one
    // registered there is deleted). Null when it is not valid or cannot be
    // made; never throws.
    suFileStorage* open(const CString& path);
    // Registers a valid storage under path for the calling thread; the
    // manager then owns it.
    void add(const CString& path, suFileStorage* storage);
    // Deletes the calling thread's storage for path's file.
    void close(const CString& path);
    // Deletes every storage of the calling thread.
    void closeall();
    // The storages registered now, by every thread.
    std::size_t storageCount() const;
    // Whether the document holds a non-empty "Ostrel" stream in "Contents".
    bool is_ostrel_embedded(const CString& path) const;

private:
    struct Entry {
        suFileStorage* storage = nullptr;
        bool identified = false;
        FileIdentity identity;
    };
    // Registrations are the thread's, by the thread's id.
    using Key = std::pair<DWORD, CString>;
    using Map = std::map<Key, Entry>;

    // The calling thread's entry registered under path, else the one of the
    // same file; under the lock.
    Map::const_iterator find(DWORD thread, const CString& path, const std::optional<FileIdentity>& identity) const;
    // Takes the calling thread's entry for path out of the map and answers
    // its storage, for the caller to delete outside the lock.
    suFileStorage* take(const CString& path);
    void registerStorage(DWORD thread, const CString& path, suFileStorage* storage,
                         const std::optional<FileIdentity>& identity);

    // Guards the map only: a thread's own entries are touched by that
    // thread alone, so their storages are made, used and deleted unlocked,
    // and threads opening files at once do not wait for each other.
    mutable suCriticalSection_c m_lock;
    Map m_storages;
    QMDLSTGOpenManger* m_previous;
};

// Closes a path in the manager when the scope ends, whatever way it ends
// (failures included), so that a later open of the path starts clean and a
// parked compressed stream lets the pool's worker go.
class CloseInManager {
public:
    CloseInManager(QMDLSTGOpenManger& manager, const CString& path) : m_manager(manager), m_path(path) {}
    ~CloseInManager() {
        try {
            m_manager.close(m_path);
        } catch (...) {
            // Destructors never throw; the manager drops the entry first.
        }
    }
    CloseInManager(const CloseInManager&) = delete;
    CloseInManager& operator=(const CloseInManager&) = delete;

private:
    QMDLSTGOpenManger& m_manager;
    CString m_path;
};

}  // namespace qmdl
