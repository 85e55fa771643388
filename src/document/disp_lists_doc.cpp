#include "document/disp_lists_doc.h"

#include <new>
#include <vector>

#include "document/assm_display_lists.h"
#include "document/config_mgr_header.h"
#include "document/drwg_display_lists.h"
#include "document/host_callbacks.h"
#include "document/part_display_lists.h"
#include "foundation/version_registry.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "platform/cfb/storage_interfaces.h"
#include "storage/file_storage.h"
#include "storage/open_storage_manager.h"

namespace qmdl {

namespace {

// The oldest display-list version that is read.
constexpr DWORD kOldestDLVersion = 629;
// From this file version the document keeps a save history.
constexpr DWORD kFirstHistoryVersion = 376;
// Below this file version the configuration header is "CMgrHdr".
constexpr DWORD kFirstCMgrHdr2Version = 2070;
// "Texture_N" streams are read in pieces of this size: a compressed stream
// cannot tell its decoded length beforehand.
constexpr UINT kTexturePiece = 64 * 1024;

bool EndsWithNoCase(const CString& name, const char16_t* const* tests, int length) {
    CString tail = name.GetLength() > length ? name.Right(length) : name;
    tail.MakeLower();
    for (; *tests; ++tests)
        if (tail == *tests) return true;
    return false;
}

// Attaches a child storage for reading. A compound file reports a missing
// child as an OLE exception; here it is the storage's answer 0, as in the
// zip kind, so that a missing optional storage is no error.
bool AttachChildStorage(suFileStorage& storage, const CString& name) {
    try {
        return storage.attachToNode(0, name, 0, suCompressionNone) != 0;
    } catch (const COleException& e) {
        if (e.m_sc == STG_E_FILENOTFOUND) return false;
        throw;
    }
}

bool AttachStream(suFileStorage& storage, const CString& name) {
    return storage.attachToNode(0, name, 1, suCompressionNone) != 0;
}

// Closes the document's storage in the open-storage manager whatever way
// ReadFile ends, so that a later open of the path starts clean (and a parked
// compressed stream lets the pool's worker go).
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

// The whole attached stream, read from the file under its archive (not
// through the archive's buffer) until it ends. False when it is empty, or
// does not fit in 32 bits or in memory.
bool ReadWholeStream(CFile& file, CDispListsDoc::UserTexture& out) {
    try {
        std::vector<BYTE> bytes;
        for (;;) {
            const std::size_t used = bytes.size();
            if (used + kTexturePiece > 0xFFFFFFFFull) return false;
            bytes.resize(used + kTexturePiece);
            const UINT got = file.Read(bytes.data() + used, kTexturePiece);
            bytes.resize(used + got);
            if (got == 0) break;
        }
        if (bytes.empty()) return false;
        bytes.shrink_to_fit();
        out.size = static_cast<DWORD>(bytes.size());
        out.bytes = std::move(bytes);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const CMemoryException&) {
        return false;
    }
}

}  // namespace

bool isDocumentType(const CString& name, int kind) {
    static const char16_t* const kParts7[] = {u".kvtprt", u".prtdot", nullptr};
    static const char16_t* const kAssemblies7[] = {u".kvtasm", u".asmdot", nullptr};
    static const char16_t* const kDrawings7[] = {u".kvtdrw", u".drwdot", nullptr};
    static const char16_t* const kFeatures7[] = {u".kvtlfp", nullptr};
    static const char16_t* const kParts4[] = {u".prt", nullptr};
    static const char16_t* const kAssemblies4[] = {u".asm", nullptr};
    static const char16_t* const kDrawings4[] = {u".drw", nullptr};
    static const char16_t* const kFeatures4[] = {u".lfp", nullptr};
    switch (kind) {
        case kPartDocument:
            return EndsWithNoCase(name, kParts7, 7) || EndsWithNoCase(name, kParts4, 4);
        case kAssemblyDocument:
            return EndsWithNoCase(name, kAssemblies7, 7) || EndsWithNoCase(name, kAssemblies4, 4);
        case kDrawingDocument:
            return EndsWithNoCase(name, kDrawings7, 7) || EndsWithNoCase(name, kDrawings4, 4);
        case kLibraryFeatureDocument:
            return EndsWithNoCase(name, kFeatures7, 7) || EndsWithNoCase(name, kFeatures4, 4);
        default:
            return false;
    }
}

CDispListsDoc::CDispListsDoc() = default;

CDispListsDoc::~CDispListsDoc() = default;

int CDispListsDoc::GetLatestSupportedVersion() { return kLatestSupportedVersion; }

bool CDispListsDoc::isEmpty() const {
    if (m_partLists) return m_partLists->IsEmpty();
    if (m_assyLists) return m_assyLists->IsEmpty();
    if (m_drawingLists) return m_drawingLists->IsEmpty();
    return true;
}

QMXDLReader_FileLoadResult CDispListsDoc::ReadFile(const CString& path, DWORD& version) {
    version = 0;
    m_fileName = path;
    QMDLSTGOpenManger* manager = QMDLSTGOpenManger::Get();
    if (!manager) return QMXDLReader_FileLoad_CannotOpenStorage;
    // Closed on every result, not only after a complete read: a storage left
    // registered would keep whatever was attached (a parked compressed stream
    // holds the pool's worker) and be handed to the next open of the path.
    const CloseInManager closeAtEnd(*manager, path);
    if (!manager->open(path)) return QMXDLReader_FileLoad_CannotOpenStorage;
    suFileStorage* storage = manager->GetFile(path);
    if (!storage || !storage->isValid()) return QMXDLReader_FileLoad_CannotOpenStorage;
    return iReadFile(*storage, version);
}

QMXDLReader_FileLoadResult CDispListsDoc::iReadFile(suFileStorage& storage, DWORD& version) {
    version = storage.loadVersion();
    if (version > static_cast<DWORD>(kLatestSupportedVersion) &&
        !GetQMDL_Callbacks().FutureVersion_OpenAnyway(static_cast<int>(version), kLatestSupportedVersion)) {
        return QMXDLReader_FileLoad_FutureVersionRefused;
    }
    DWORD dlVersion = storage.loadDLVersion();
    if (dlVersion == 0) dlVersion = version;
    if (dlVersion < kOldestDLVersion) return QMXDLReader_FileLoad_VersionTooOld;

    // Neither failure stops the read.
    iRestoreVersionHistory(storage);
    iRestoreConfigManager(storage);

    try {
        const QMXDLReader_FileLoadResult restored = iRestoreDisplayLists(storage, dlVersion);
        if (restored != QMXDLReader_FileLoad_OK) return restored;
        iRestoreUserTextures(storage);
        GetQMDL_Callbacks().LoadExtraDataFromStorage(storage);
    } catch (const CException&) {
        return QMXDLReader_FileLoad_ReadError;
    } catch (const std::bad_alloc&) {
        return QMXDLReader_FileLoad_ReadError;
    }
    return isEmpty() ? QMXDLReader_FileLoad_EmptyDocument : QMXDLReader_FileLoad_OK;
}

QMXDLReader_FileLoadResult CDispListsDoc::iRestoreDisplayLists(suFileStorage& storage, DWORD dlVersion) {
    // Released on every way out, exceptions included.
    const suFileStorage::EnsureCleanupStreamAndChildStorage release(&storage);
    AttachChildStorage(storage, u"Contents");
    if (!AttachStream(storage, u"DisplayLists")) return QMXDLReader_FileLoad_NoDisplayLists;
    {
        // Everything inside the stream is read under the display-list
        // version, registered for this archive only.
        moArchiveHelperObject_c helper(storage.getArchive());
        helper.setVersion(static_cast<int>(dlVersion));
        if (isDocumentType(m_fileName, kPartDocument) || isDocumentType(m_fileName, kLibraryFeatureDocument)) {
            // Stored before the restore, so that a partly restored container
            // stays owned by the document.
            m_partLists = std::make_unique<CPartDisplayLists>(this);
            iRestorePartDisplayLists(storage);
        } else if (isDocumentType(m_fileName, kAssemblyDocument)) {
            m_assyLists = std::make_unique<CAssmDisplayLists>(this);
            iRestoreAssemblyDisplayLists(storage);
        } else if (isDocumentType(m_fileName, kDrawingDocument)) {
            m_drawingLists = std::make_unique<CDrwgDisplayLists>(this);
            const QMXDLReader_FileLoadResult r = iRestoreDrawingDisplayLists(storage);
            if (r != QMXDLReader_FileLoad_OK) return r;
        } else {
            return QMXDLReader_FileLoad_UnknownDocumentType;
        }
    }
    storage.releaseStream();
    storage.releaseChildStorage();
    return QMXDLReader_FileLoad_OK;
}

void CDispListsDoc::iRestoreUserTextures(suFileStorage& storage) {
    std::vector<CString> names;
    {
        const suFileStorage::EnsureCleanupStreamAndChildStorage release(&storage);
        AttachChildStorage(storage, u"UserTextures");
        if (AttachStream(storage, u"TextureNameMap")) {
            CArchive& ar = *storage.getArchive();
            DWORD n = 0;
            ar >> n;
            // Every name takes at least one byte: a count beyond the data
            // ends in the archive's end-of-file exception, not in a table.
            for (DWORD i = 0; i < n; ++i) {
                CString name;
                ar >> name;
                names.push_back(std::move(name));
            }
        }
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        const suFileStorage::EnsureCleanupStreamAndChildStorage release(&storage);
        AttachChildStorage(storage, u"UserTextures");
        CString streamName;
        streamName.Format(u"Texture_%u", static_cast<DWORD>(i));
        if (!AttachStream(storage, streamName)) continue;
        CFile* file = storage.getArchive()->GetFile();
        UserTexture texture;
        if (!file || !ReadWholeStream(*file, texture)) continue;
        m_userTextures[names[i]] = std::move(texture);
    }
}

bool CDispListsDoc::iRestoreVersionHistory(suFileStorage& storage) {
    if (!storage.isValid()) return false;
    const DWORD fileVersion = storage.loadVersion();
    if (fileVersion < kFirstHistoryVersion) return true;
    try {
        {
            const suFileStorage::EnsureCleanupStreamAndChildStorage release(&storage);
            CString node;
            node.Format(u"_MO_VERSION_%u", fileVersion);
            if (!AttachChildStorage(storage, node)) return false;
            if (!AttachStream(storage, u"History")) return false;
            // The save-history record is read by the save history's own
            // classes; until they exist nothing is restored from the stream.
        }
        if (AttachStream(storage, u"AuxiliaryHeader")) storage.releaseStream();
    } catch (...) {
        // Whatever the history step raises, the read goes on without it.
    }
    return false;
}

bool CDispListsDoc::iRestoreConfigManager(suFileStorage& storage) {
    if (!storage.isValid()) return false;
    try {
        const suFileStorage::EnsureCleanupStreamAndChildStorage release(&storage);
        if (!AttachChildStorage(storage, u"Contents")) return false;
        const DWORD fileVersion = storage.loadVersion();
        if (!AttachStream(storage, fileVersion < kFirstCMgrHdr2Version ? u"CMgrHdr" : u"CMgrHdr2")) return false;
        CArchive& ar = *storage.getArchive();
        // Read under the file version, not the display-list version.
        moArchiveHelperObject_c helper(&ar);
        helper.setVersion(static_cast<int>(fileVersion));
        const std::unique_ptr<dmConfigMgrHeader_c> header(
            static_cast<dmConfigMgrHeader_c*>(ar.ReadObject(RUNTIME_CLASS(dmConfigMgrHeader_c))));
        if (const dmConfigHeader_c* active = header ? header->getActiveHeader() : nullptr)
            m_activeConfigName = active->getName();
        return true;
    } catch (...) {
        // As in the history step: the read goes on.
    }
    return false;
}

// The records of the containers come with the display-list records. Until
// then each restore reads the container's first DWORD (0: nothing stored)
// and keeps the container empty.
void CDispListsDoc::iRestorePartDisplayLists(suFileStorage& storage) {
    DWORD present = 0;
    *storage.getArchive() >> present;
}

void CDispListsDoc::iRestoreAssemblyDisplayLists(suFileStorage& storage) {
    DWORD present = 0;
    *storage.getArchive() >> present;
}

QMXDLReader_FileLoadResult CDispListsDoc::iRestoreDrawingDisplayLists(suFileStorage& storage) {
    DWORD present = 0;
    *storage.getArchive() >> present;
    return QMXDLReader_FileLoad_OK;
}

}  // namespace qmdl
