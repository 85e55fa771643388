// The document storages that the library has open, one per file, so that a
// document reached by several readers (a drawing and the models it
// references) is opened once and closed in one place. A process-wide
// singleton; its table is locked, so that documents of different files may
// be read on several threads at once (one file is read by one document at a
// time: its storage keeps the attached nodes of one reader).
//
// A storage is found under the exact path it was registered with, or under
// any path that names the same file (the same device and file index): paths
// that differ only in letter case name different files here, and are never
// merged.
#pragma once

#include <map>
#include <optional>

#include "foundation/sync_wrappers.h"
#include "framework/cstring.h"
#include "platform/export.h"
#include "platform/file_identity.h"

namespace qmdl {

class suFileStorage;

class QMDL_EXPORT QMDLSTGOpenManger {
public:
    // Empty; becomes the singleton until it is destroyed.
    QMDLSTGOpenManger();
    // Closes every storage still registered.
    ~QMDLSTGOpenManger();
    // The map owns its storages: a copy would delete them twice.
    QMDLSTGOpenManger(const QMDLSTGOpenManger&) = delete;
    QMDLSTGOpenManger& operator=(const QMDLSTGOpenManger&) = delete;

    static QMDLSTGOpenManger* Get();

    suFileStorage* GetFile(const CString& path) const;
    // The valid storage registered for path's file, else a new one for
    // reading, registered under path (an invalid one registered there is
    // deleted). Null when it is not valid or cannot be made; never throws.
    suFileStorage* open(const CString& path);
    // Registers a valid storage under path; the manager then owns it.
    void add(const CString& path, suFileStorage* storage);
    void close(const CString& path);
    void closeall();
    // Whether the document holds a non-empty "Ostrel" stream in "Contents".
    bool is_ostrel_embedded(const CString& path) const;

private:
    struct Entry {
        suFileStorage* storage = nullptr;
        bool identified = false;
        FileIdentity identity;
    };
    using Map = std::map<CString, Entry>;

    // The entry registered under path, else the one of the same file.
    Map::const_iterator find(const CString& path) const;
    Map::const_iterator findByIdentity(const std::optional<FileIdentity>& identity) const;
    void registerStorage(const CString& path, suFileStorage* storage, const std::optional<FileIdentity>& identity);

    // Recursive: open and is_ostrel_embedded look entries up again.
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
