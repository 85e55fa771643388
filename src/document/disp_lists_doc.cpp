#include "document/disp_lists_doc.h"

#include <algorithm>
#include <new>
#include <vector>

#include "appearance/visual_properties.h"
#include "display/items/dyn_list.h"
#include "display/layer_mgr.h"
#include "display/styles/line_font_mgr.h"
#include "display/styles/line_style_mgr.h"
#include "display/shared_visual_properties.h"
#include "display/sketch_bitmap.h"
#include "display/user_model_env.h"
#include "document/assm_display_lists.h"
#include "document/config_mgr_header.h"
#include "document/drwg_display_lists.h"
#include "document/host_callbacks.h"
#include "document/part_display_lists.h"
#include "document/component_property.h"
#include "document/version_history.h"
#include "foundation/archive_containers.h"
#include "foundation/dword_array.h"
#include "foundation/estring.h"
#include "foundation/paths.h"
#include "foundation/version_registry.h"
#include "framework/archive.h"
#include "framework/exceptions.h"
#include "display/assembly/view_bucket.h"
#include "platform/cfb/storage_interfaces.h"
#include "platform/file_identity.h"
#include "storage/compression/compressed_stream_exception.h"
#include "storage/native_path.h"
#include "storage/file_storage.h"
#include "scene/scene.h"
#include "storage/open_storage_manager.h"
#include "storage/stream_decode_limit.h"

namespace qmdl {

namespace {

// The oldest display-list version that is read.
constexpr DWORD kOldestDLVersion = 629;
// The history code of a file with a top-level "AuxiliaryHeader" stream.
constexpr DWORD kAuxiliaryHeaderHistoryCode = 999;

// Version gates of the part and assembly restore, in read order.
constexpr int kDroppedDoubleFrom = 4043;
constexpr int kItemListPerSetFrom = 773;
constexpr int kLineFontMgrFrom = 767;
constexpr int kDocumentXformFrom = 3229;
constexpr int kNamedTransformsAFrom = 7144;
constexpr int kNamedTransformsBFrom = 7191;
constexpr int kNamedTransformsCFrom = 7226;
constexpr int kTexturedPlanesFrom = 1900;
constexpr int kDroppedDwordFrom = 4590;
constexpr int kSceneFrom = 3935;
constexpr int kSketchBitmapDataFrom = 1900;
// Of a display-list set record.
constexpr int kSetNameFrom = 2999;
constexpr int kSetFlagFrom = 2375;
// Of a textured plane in a drawing.
constexpr int kPlaneModeFrom = 4262;

// Version gates of the drawing restore, in read order.
constexpr int kVBListsFrom = 3946;
constexpr int kDrawingXformsFrom = 777;
constexpr int kReferencedModelsFrom = 5171;
constexpr int kStringArrayFrom = 6191;
constexpr int kLineStylesFrom = 2608;
constexpr int kDrawingLineFontMgrFrom = 767;
constexpr int kLayerMgrFrom = 3160;
constexpr int kIdListFrom = 808;
// Of a sheet.
constexpr int kSheetValuesFrom = 767;
constexpr int kSheetNameFrom = 1331;
constexpr int kSheetValueAFrom = 3259;
constexpr int kSheetValueBFrom = 3288;
constexpr int kSheetXformFrom = 3983;
// Of a view.
constexpr int kViewMoreDoublesFrom = 2754;
constexpr int kViewValuesFrom = 767;
constexpr int kViewValues45From = 1861;
constexpr int kViewObjectsFrom = 777;
constexpr int kViewObjectsBelow = 2606;
constexpr int kViewObjectsAgainFrom = 2758;
constexpr int kViewPerspectiveFrom = 1337;
constexpr int kViewFlagPointFrom = 1882;
constexpr int kViewPointsFrom = 2283;
constexpr int kViewPointSetsFrom = 2366;
constexpr int kViewFlagByteFrom = 2607;
constexpr int kViewDword1From = 2755;
constexpr int kViewDword2From = 3292;
constexpr int kViewDword3From = 3668;
constexpr int kViewRawXformFrom = 3954;
constexpr int kViewHolderPairsFrom = 4298;
constexpr int kViewComponentPropertiesFrom = 4304;
constexpr int kViewIntMapFrom = 4533;
constexpr int kViewNameRecordFrom = 4606;
constexpr int kNameRecordDwordFrom = 2976;
// After the views.
constexpr int kAfterViewsDword1From = 4605;
constexpr int kAfterViewsDword2From = 4853;
constexpr int kAfterViewsDword3From = 5157;
constexpr int kDrawingPlanesFrom = 3605;
// Of the referenced-model section.
constexpr int kShadedSectionFrom = 1861;
constexpr int kViewValues2From = 1891;
constexpr int kViewNameSetsFrom = 2068;
constexpr int kDroppedViewStringsFrom = 2438;
constexpr int kExternalFlagFrom = 2346;
constexpr int kOldExternalFlagFrom = 2336;
constexpr int kViewIdListsFrom = 2319;
constexpr int kDroppedViewIds1From = 2470;
constexpr int kDroppedViewIds2From = 4528;
// Documents opened for a drawing open no documents of their own.
constexpr int kMaxNestingDepth = 1;

// The render mode of a textured plane that stores none.
constexpr int kDefaultPlaneMode = 1;
// Scene kinds.
constexpr DWORD kCubicalScene = 1;
constexpr DWORD kSphericalScene = 2;
// From this file version the document keeps a save history.
constexpr DWORD kFirstHistoryVersion = 376;
// Below this file version the configuration header is "CMgrHdr".
constexpr DWORD kFirstCMgrHdr2Version = 2070;
// "Texture_N" streams are read in pieces of this size.
constexpr UINT kTexturePiece = 64 * 1024;

int ReadInt(CArchive& ar) {
    DWORD v;
    ar >> v;
    return static_cast<int>(v);
}

void DropDoubles(CArchive& ar, int n) {
    for (double dropped; n > 0; --n) ar >> dropped;
}

// DWORD n, then n points, appended as they arrive.
void ReadPoints(CArchive& ar, std::vector<mgPoint_c>& out) {
    for (DWORD n = static_cast<DWORD>(ReadInt(ar)); n > 0; --n) {
        mgPoint_c p;
        ar >> p;
        out.push_back(p);
    }
}

void FreePairs(std::vector<std::pair<moComponentPropertyHolder*, su_CDWordArray*>>& pairs) {
    for (auto& [holder, words] : pairs) {
        delete holder;
        delete words;
    }
    pairs.clear();
}

// Whether two paths name one file (neither need exist).
bool SameFile(const CString& a, const CString& b) {
    FileIdentity ia, ib;
    if (!GetFileIdentityW(NativePath(a).c_str(), &ia) || !GetFileIdentityW(NativePath(b).c_str(), &ib)) return false;
    return ia == ib;
}

bool EndsWithNoCase(const CString& name, const char16_t* const* tests, int length) {
    CString tail = name.GetLength() > length ? name.Right(length) : name;
    tail.MakeLower();
    for (; *tests; ++tests)
        if (tail == *tests) return true;
    return false;
}

// Attaches a child storage for reading. Both kinds of storage answer 0 for a
// missing child (a compound file no longer raises an OLE exception for it),
// so a missing optional storage is no error.
bool AttachChildStorage(suFileStorage& storage, const CString& name) {
    return storage.attachToNode(0, name, 0, suCompressionNone) != 0;
}

bool AttachStream(suFileStorage& storage, const CString& name) {
    return storage.attachToNode(0, name, 1, suCompressionNone) != 0;
}

// The decoded length of the stream under an archive, when its file knows it
// (a compressed stream does not).
bool KnownLength(const CFile& file, ULONGLONG& length) {
    try {
        length = file.GetLength();
        return true;
    } catch (const CFileException&) {
        return false;
    }
}

// The bytes a stream decodes to, counted without keeping them; false once
// they pass `limit`, or the stream itself refuses to go past it.
bool CountStream(CFile& file, ULONGLONG limit, ULONGLONG& length) {
    std::vector<BYTE> piece(kTexturePiece);
    length = 0;
    try {
        for (;;) {
            const UINT got = file.Read(piece.data(), kTexturePiece);
            if (got == 0) return true;
            length += got;
            if (length > limit) return false;
        }
    } catch (const suCompressedStreamException& e) {
        if (e.m_code == kStreamDecodeLimitPassed) return false;
        throw;
    }
}

// Up to `length` bytes of the stream, read from the file under its archive
// (not through the archive's buffer) into one block of that size. False
// when none are there or the block cannot be had.
bool ReadStreamBytes(CFile& file, ULONGLONG length, CDispListsDoc::UserTexture& out) {
    try {
        std::vector<BYTE> bytes(static_cast<std::size_t>(length));
        std::size_t used = 0;
        while (used < bytes.size()) {
            const UINT want = static_cast<UINT>(std::min<std::size_t>(bytes.size() - used, kTexturePiece));
            const UINT got = file.Read(bytes.data() + used, want);
            if (got == 0) break;
            used += got;
        }
        if (used == 0) return false;
        out.size = static_cast<DWORD>(used);
        bytes.resize(used);  // a stream shorter than its length: the bytes read
        out.bytes = std::move(bytes);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const CMemoryException&) {
        return false;
    }
}

// One "Texture_N" stream of the child storage "UserTextures"; false when it
// is missing, empty or refused.
bool RestoreUserTexture(suFileStorage& storage, const CString& streamName, CDispListsDoc::UserTexture& texture) {
    // A texture is kept in one block of its decoded size, and never beside
    // a second whole copy: a stream that cannot tell its length is decoded
    // once to count its bytes and once more into the block. One beyond the
    // decode limit or 32 bits is missing, as a broken one is.
    const ULONGLONG limit = std::min<ULONGLONG>(suGetStreamDecodeLimit(), 0xFFFFFFFFull);
    ULONGLONG length = 0;
    {
        const suFileStorage::EnsureCleanupStreamAndChildStorage release(&storage);
        AttachChildStorage(storage, u"UserTextures");
        if (!AttachStream(storage, streamName)) return false;
        CFile* file = storage.getArchive()->GetFile();
        if (!file) return false;
        if (KnownLength(*file, length)) return length > 0 && length <= limit && ReadStreamBytes(*file, length, texture);
        if (!CountStream(*file, limit, length) || length == 0) return false;
    }
    const suFileStorage::EnsureCleanupStreamAndChildStorage release(&storage);
    AttachChildStorage(storage, u"UserTextures");
    if (!AttachStream(storage, streamName)) return false;
    CFile* file = storage.getArchive()->GetFile();
    return file && ReadStreamBytes(*file, length, texture);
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

CDispListsDoc::CDispListsDoc() : m_lineStyleMgr(std::make_unique<apLineStyleMgr_c>()) {
    m_lineStyleMgr->loadBuiltInStyles();
}

CDispListsDoc::~CDispListsDoc() {
    m_versionHistory.reset();
    m_partLists.reset();
    m_assyLists.reset();
    if (m_drawingLists) {
        // The container never deletes its layer manager.
        delete m_drawingLists->m_layerMgr;
        m_drawingLists->m_layerMgr = nullptr;
    }
    m_drawingLists.reset();
    m_lineStyleMgr.reset();
    for (moSketchBitmap_c* picture : m_sketchBitmaps) delete picture;
    m_sketchBitmaps.clear();
    m_userTextures.clear();
    for (moNamedTransformList& list : m_namedTransforms) list.records.clear();
    m_refModels.clear();
}

CDispListsDoc::RefModelsMap CDispListsDoc::getRefModelsMap() const {
    RefModelsMap copy;
    for (const auto& [path, models] : m_refModels) copy.emplace(path, models.get());
    return copy;
}

void CDispListsDoc::addExtModelPaths(CString path, std::set<CString>* models) {
    std::unique_ptr<std::set<CString>> taken(models);
    if (path.IsEmpty()) return;
    std::unique_ptr<std::set<CString>>& entry = m_refModels[path];
    // The same set given again stays; another one replaces (and frees) it.
    if (entry.get() == models) {
        taken.release();
        return;
    }
    entry = std::move(taken);
}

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
    m_dlVersion = dlVersion;
    if (dlVersion < kOldestDLVersion) return QMXDLReader_FileLoad_VersionTooOld;

    // Neither failure stops the read.
    iRestoreVersionHistory(storage);
    iRestoreConfigManager(storage);

    try {
        const QMXDLReader_FileLoadResult restored = iRestoreDisplayLists(storage, dlVersion);
        if (restored != QMXDLReader_FileLoad_OK) return restored;
        iOpenReferencedModels();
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
        CString streamName;
        streamName.Format(u"Texture_%u", static_cast<DWORD>(i));
        UserTexture texture;
        if (RestoreUserTexture(storage, streamName, texture)) m_userTextures[names[i]] = std::move(texture);
    }
}

bool CDispListsDoc::iRestoreVersionHistory(suFileStorage& storage) {
    if (!storage.isValid()) return false;
    const DWORD fileVersion = storage.loadVersion();
    if (fileVersion < kFirstHistoryVersion) return true;
    bool restored = false;
    try {
        {
            const suFileStorage::EnsureCleanupStreamAndChildStorage release(&storage);
            CString node;
            node.Format(u"_MO_VERSION_%u", fileVersion);
            if (!AttachChildStorage(storage, node)) return false;
            if (!AttachStream(storage, u"History")) return false;
            // Only a history is kept: an object of another class fails the
            // step, as any other read failure does.
            m_versionHistory.reset(static_cast<moVersionHistory_c*>(
                storage.getArchive()->ReadObject(RUNTIME_CLASS(moVersionHistory_c))));
            restored = true;
        }
    } catch (...) {
        // Whatever the history step raises, the read goes on without it.
        restored = false;
    }
    try {
        if (AttachStream(storage, u"AuxiliaryHeader")) {
            if (m_versionHistory) m_versionHistory->setHistoryCode(kAuxiliaryHeaderHistoryCode);
            storage.releaseStream();
        }
    } catch (...) {
        // As above: the read goes on.
    }
    return restored;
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

void CDispListsDoc::iRestorePartDisplayLists(suFileStorage& storage) {
    CPartDisplayLists& lists = *m_partLists;
    iRestoreModelDisplayLists(storage, lists, [&lists](CArchive& ar) { lists.m_modelData.Serialize(ar); });
}

void CDispListsDoc::iRestoreAssemblyDisplayLists(suFileStorage& storage) {
    CAssmDisplayLists& lists = *m_assyLists;
    iRestoreModelDisplayLists(storage, lists, [&lists](CArchive& ar) { lists.m_modelData.Serialize(ar); });
}

void CDispListsDoc::iRestoreModelDisplayLists(suFileStorage& storage, CDisplayListsBase& lists,
                                              const std::function<void(CArchive&)>& readModelData) {
    CArchive& ar = *storage.getArchive();
    const int version = getArchiveVersion(ar);
    // Every visual-properties object read below, by the container, its model
    // data or its set objects, is recorded once in the container.
    const uoVisPropsReadScope visProps(ar, &lists.m_readVisProps);

    DWORD present;
    ar >> present;
    if (!present) return;
    DWORD setCount;
    ar >> setCount;
    lists.m_box.restore(ar);
    if (version >= kDroppedDoubleFrom) {
        double dropped;
        ar >> dropped;
    }
    if (version < kItemListPerSetFrom) iRestoreDisplayItemList(ar, lists);
    // Looked at by nobody: the archive frees it.
    ar.ReadObject(RUNTIME_CLASS(uiUserModelEnv_c), CArchive::Take::none);
    if (version >= kLineFontMgrFrom)
        lists.m_lineFontMgr.reset(static_cast<uiLineFontMgr_c*>(ar.ReadObject(RUNTIME_CLASS(uiLineFontMgr_c))));
    if (version >= kDocumentXformFrom) m_xform.restore(ar);
    if (version >= kNamedTransformsAFrom) m_namedTransforms[moNamedTransformRecord::listA].restore(ar, moNamedTransformRecord::listA);
    if (version >= kNamedTransformsBFrom) m_namedTransforms[moNamedTransformRecord::listB].restore(ar, moNamedTransformRecord::listB);
    if (version >= kNamedTransformsCFrom) m_namedTransforms[moNamedTransformRecord::listC].restore(ar, moNamedTransformRecord::listC);
    // Each set reads bytes of its own: the count drives no allocation.
    for (DWORD i = 0; i < setCount; ++i) iRestoreDisplayListSet(ar, version, lists);

    DWORD hasModel;
    ar >> hasModel;
    if (!hasModel) return;
    suObArray* objects = nullptr;
    suObArray::su_loadObArray(ar, objects);
    lists.m_objectArray.reset(objects);
    lists.m_visualProperties = uoReadSharedVisProps(ar);
    readModelData(ar);
    if (version >= kTexturedPlanesFrom) iRestoreTexturedPlanes(ar);
    if (version >= kDroppedDwordFrom) {
        DWORD dropped;
        ar >> dropped;
    }
    if (version >= kSceneFrom) {
        DWORD kind;
        ar >> kind;
        // Stored before it reads itself, so that a scene that fails half-way
        // stays owned.
        if (kind == kCubicalScene) lists.m_scene = std::make_unique<qmCubicalScene_c>();
        else if (kind == kSphericalScene) lists.m_scene = std::make_unique<qmSphericalScene_c>();
        if (lists.m_scene) lists.m_scene->restore(ar);
    }
    if (version >= kSketchBitmapDataFrom) iRestoreSketchBitmapData(storage);
}

void CDispListsDoc::iRestoreDisplayListSet(CArchive& ar, int version, CDisplayListsBase& lists) {
    DWORD dropped;
    ar >> dropped;
    lists.m_xform1.restore(ar);
    lists.m_xform2.restore(ar);
    if (version >= kSetNameFrom) {
        CString name;
        ar >> name;
    }
    ar >> dropped;
    DWORD setValue;
    ar >> setValue;
    m_setValue = static_cast<int>(setValue);
    m_setFlag = false;
    if (version >= kSetFlagFrom) {
        DWORD flag;
        ar >> flag;
        m_setFlag = flag != 0;
    }
    std::unique_ptr<CObject> object(ar.ReadObject(nullptr));
    lists.m_setObjects.Add(object.get());
    object.release();
    if (version >= kItemListPerSetFrom) iRestoreDisplayItemList(ar, lists);
}

void CDispListsDoc::iRestoreDisplayItemList(CArchive& ar, CDisplayListsBase& lists) {
    // Appended before it reads itself: a list that fails half-way keeps its
    // items and stays owned.
    auto list = std::make_unique<suDynList>(suDynList::kLargeBlockSize);
    suDynList& items = *list;
    lists.m_displayItemLists.Add(list.get());
    list.release();
    items.Serialize(ar);
}

void CDispListsDoc::iRestoreTexturedPlanes(CArchive& ar) {
    const int version = getArchiveVersion(ar);
    DWORD count = 0;
    try {
        ar >> count;
    } catch (const CArchiveException&) {
        count = 0;
    } catch (const CFileException&) {
        count = 0;
    }
    const bool drawing = isDocumentType(m_fileName, kDrawingDocument);
    for (DWORD i = 0; i < count; ++i) {
        std::unique_ptr<moSketchBitmap_c> picture(
            static_cast<moSketchBitmap_c*>(ar.ReadObject(RUNTIME_CLASS(moSketchBitmap_c))));
        auto xform = std::make_unique<mgXform_c>();
        xform->restore(ar);
        if (!picture) continue;
        picture->setXform(std::move(xform));
        int mode = kDefaultPlaneMode;
        if (drawing && version >= kPlaneModeFrom) {
            DWORD stored;
            ar >> stored;
            mode = static_cast<int>(stored);
        }
        picture->setTextureRenderMode(mode);
        m_sketchBitmaps.push_back(picture.get());
        picture.release();
    }
}

void CDispListsDoc::iRestoreSketchBitmapData(suFileStorage& storage) {
    // The version of the archive attached now: the first picture's stream
    // replaces it.
    if (getArchiveVersion(*storage.getArchive()) < kSketchBitmapDataFrom) return;
    for (moSketchBitmap_c* picture : m_sketchBitmaps) {
        moSketchBitmapData_c* data = picture ? picture->iGetData() : nullptr;
        // A stream that cannot be attached leaves the picture without
        // pixels; the others are read all the same.
        if (data) data->readPixels(storage);
    }
}

QMXDLReader_FileLoadResult CDispListsDoc::iRestoreDrawingDisplayLists(suFileStorage& storage) {
    CDrwgDisplayLists& lists = *m_drawingLists;
    CArchive& ar = *storage.getArchive();
    const int version = getArchiveVersion(ar);
    // Every visual-properties object of the drawing's records (view
    // buckets, embedded model copies) is recorded once in the drawing.
    const uoVisPropsReadScope visProps(ar, &lists.m_readVisProps);

    if (version >= kVBListsFrom) {
        const QMXDLReader_FileLoadResult r = iRestoreVBLists(storage, version);
        if (r != QMXDLReader_FileLoad_OK) return r;
    }
    DWORD present;
    ar >> present;
    if (!present) return QMXDLReader_FileLoad_OK;
    if (version >= kDrawingXformsFrom) {
        mgXform_c dropped;
        dropped.restore(ar);
        dropped.restore(ar);
    }
    if (version >= kReferencedModelsFrom) {
        DWORD n;
        ar >> n;
        // Each path takes bytes of its own: the count drives no allocation.
        for (; n > 0; --n) {
            CString path;
            ar >> path;
            std::unique_ptr<std::set<CString>> models;
            su_restoreOptionalStringSet(ar, models);
            if (!models) models = std::make_unique<std::set<CString>>();
            addExtModelPaths(path, models.release());
        }
    }
    if (version >= kStringArrayFrom) {
        for (DWORD n = ar.ReadCount(); n > 0; --n) {
            CString text;
            ar >> text;
            m_stringArray.Add(text);
        }
    }
    if (!m_lineStyleMgr) m_lineStyleMgr = std::make_unique<apLineStyleMgr_c>();
    if (version >= kLineStylesFrom) m_lineStyleMgr->restore(ar);
    if (version >= kDrawingLineFontMgrFrom)
        lists.m_lineFontMgr.reset(static_cast<uiLineFontMgr_c*>(ar.ReadObject(RUNTIME_CLASS(uiLineFontMgr_c))));
    if (version >= kLayerMgrFrom) {
        lists.m_layerMgr = static_cast<uiLayerMgr_c*>(ar.ReadObject(RUNTIME_CLASS(uiLayerMgr_c)));
    } else {
        lists.m_layerMgr = new uiLayerMgr_c;
    }
    if (version >= kIdListFrom) {
        DWORD n;
        ar >> n;
        for (; n > 0; --n) {
            DWORD id;
            ar >> id;
            lists.m_idList.push_back(id);
        }
    }
    DWORD sheets;
    ar >> sheets;
    for (; sheets > 0; --sheets) iRestoreSheet(ar, version);
    DWORD views;
    ar >> views;
    for (std::size_t i = 0; views > 0; --views, ++i) {
        const QMXDLReader_FileLoadResult r = iRestoreView(ar, version, i);
        if (r != QMXDLReader_FileLoad_OK) return r;
    }
    for (const int from : {kAfterViewsDword1From, kAfterViewsDword2From, kAfterViewsDword3From}) {
        if (version < from) continue;
        DWORD dropped;
        ar >> dropped;
    }
    if (version < kVBListsFrom) iRestoreShadedDisplayList(ar, version, static_cast<int>(lists.m_views.size()));
    if (version >= kDrawingPlanesFrom) {
        iRestoreTexturedPlanes(ar);
        iRestoreSketchBitmapData(storage);
    }
    iFindActiveSheet(lists);
    return QMXDLReader_FileLoad_OK;
}

QMXDLReader_FileLoadResult CDispListsDoc::iRestoreVBLists(suFileStorage& storage, int version) {
    CDrwgDisplayLists& lists = *m_drawingLists;
    // A second storage object over "Contents", so that "VBLists" is open
    // beside "DisplayLists". A file without "Contents" gives none.
    suFileStorage* contents =
        suFileStorage::createStorage(storage.getChildStorage(), nullptr, storage.getChildZipStorage());
    const suStorageCleaner cleaner(contents);
    if (!contents || !contents->isValid()) return QMXDLReader_FileLoad_CannotOpenStorage;
    if (!AttachStream(*contents, u"VBLists")) return QMXDLReader_FileLoad_OK;
    const suFileStorage::EnsureCleanupStream release(contents);
    CArchive& ar = *contents->getArchive();
    moArchiveHelperObject_c helper(&ar);
    helper.setVersion(version);
    const uoVisPropsReadScope visProps(ar, &lists.m_readVisProps);
    DWORD n;
    ar >> n;
    // Each reference takes bytes of its own: the list grows as they arrive.
    for (; n > 0; --n) {
        lists.m_spareBuckets.emplace_back();
        lists.m_spareBuckets.back().reset(static_cast<uiViewBucket_c*>(ar.ReadObject(RUNTIME_CLASS(uiViewBucket_c))));
    }
    lists.m_vbListsBuckets = lists.m_spareBuckets.size();
    iRestoreShadedDisplayList(ar, version, static_cast<int>(lists.m_vbListsBuckets));
    return QMXDLReader_FileLoad_OK;
}

void CDispListsDoc::iRestoreSheet(CArchive& ar, int version) {
    CDrwgDisplayLists& lists = *m_drawingLists;
    // Appended before it reads itself, so that a sheet that fails half-way
    // stays owned.
    lists.m_sheets.push_back(std::make_unique<CDrwgDisplayLists::Sheet>());
    CDrwgDisplayLists::Sheet& sheet = *lists.m_sheets.back();
    sheet.bucket->getBucket()->getItems().Serialize(ar);
    if (version >= kSheetValuesFrom) ar >> sheet.valueX >> sheet.valueY;
    if (version >= kSheetNameFrom) ar >> sheet.name;
    if (version >= kSheetValueAFrom) sheet.valueA = ReadInt(ar);
    if (version >= kSheetValueBFrom) sheet.valueB = ReadInt(ar);
    if (version >= kSheetXformFrom) {
        mgXform_c dropped;
        dropped.restore(ar);
    }
}

QMXDLReader_FileLoadResult CDispListsDoc::iRestoreView(CArchive& ar, int version, std::size_t index) {
    CDrwgDisplayLists& lists = *m_drawingLists;
    lists.m_views.push_back(std::make_unique<CDrwgDisplayLists::uiView_c>());
    CDrwgDisplayLists::uiView_c& view = *lists.m_views.back();
    if (version >= kVBListsFrom) {
        // Bucket i of "VBLists"; a view beyond them has none.
        if (index < lists.m_vbListsBuckets) view.m_bucket = lists.m_spareBuckets[index].release();
        DWORD hasItems;
        ar >> hasItems;
        if ((hasItems != 0) != (view.m_bucket != nullptr)) return QMXDLReader_FileLoad_ReadError;
        if (hasItems) view.m_bucket->getBucket()->getItems().Serialize(ar);
    } else {
        view.m_bucket = static_cast<uiViewBucket_c*>(ar.ReadObject(RUNTIME_CLASS(uiViewBucket_c)));
    }
    view.m_viewXform.restore(ar);
    view.m_secondXform.restore(ar);
    view.m_value0 = ReadInt(ar);
    DropDoubles(ar, 4);
    if (version >= kViewMoreDoublesFrom) DropDoubles(ar, 4);
    view.m_value6 = ReadInt(ar);
    if (version >= kViewValuesFrom) {
        view.m_value1 = ReadInt(ar);
        view.m_value2 = ReadInt(ar);
        view.m_value3 = ReadInt(ar);
    }
    if (version >= kViewValues45From) {
        view.m_value4 = ReadInt(ar);
        view.m_value5 = ReadInt(ar);
    }
    if ((version >= kViewObjectsFrom && version < kViewObjectsBelow) || version >= kViewObjectsAgainFrom)
        view.m_objects.Serialize(ar);
    if (version >= kViewPerspectiveFrom) {
        ar >> view.m_perspectiveScale;
        view.m_box.restore(ar);
    }
    if (version >= kViewFlagPointFrom && ReadInt(ar) != 0) {
        mgPoint_c dropped;
        ar >> dropped;
    }
    if (version >= kViewPointsFrom) ReadPoints(ar, view.m_points);
    if (version >= kViewPointSetsFrom) {
        DWORD n;
        ar >> n;
        for (; n > 0; --n) {
            view.m_pointSets.emplace_back();
            ReadPoints(ar, view.m_pointSets.back());
        }
        DWORD k;
        ar >> k;
        for (; k > 0; --k) {
            mgVector_c v;
            v.restore(ar);
            view.m_vectors.push_back(v);
        }
    }
    if (version >= kViewFlagByteFrom) {
        DropDoubles(ar, 4);
        BYTE flag;
        ar >> flag;
        view.m_flagByte = flag;
        ReadInt(ar);
    }
    for (const int from : {kViewDword1From, kViewDword2From, kViewDword3From})
        if (version >= from) ReadInt(ar);
    if (version >= kViewRawXformFrom) {
        mgXform_c dropped;
        ar >> dropped;
    }
    if (version >= kViewHolderPairsFrom && version < kViewComponentPropertiesFrom) {
        std::vector<std::pair<moComponentPropertyHolder*, su_CDWordArray*>> dropped;
        try {
            su_restoreHolderArrayPairs(ar, dropped);
        } catch (...) {
            FreePairs(dropped);
            throw;
        }
        FreePairs(dropped);
    }
    if (version >= kViewComponentPropertiesFrom) su_restoreIntHolderMap(ar, view.m_componentProperties);
    if (version >= kViewIntMapFrom) {
        std::map<int, int> dropped;
        su_restoreIntIntMap(ar, dropped);
    }
    if (version >= kViewNameRecordFrom && ReadInt(ar) != 0) {
        CString dropped;
        ar >> dropped;
        if (version >= kNameRecordDwordFrom) ReadInt(ar);
    }
    return QMXDLReader_FileLoad_OK;
}

void CDispListsDoc::iRestoreShadedDisplayList(CArchive& ar, int version, int count) {
    CDrwgDisplayLists& lists = *m_drawingLists;
    if (version < kShadedSectionFrom) return;
    DWORD present;
    ar >> present;
    if (!present) return;
    // count is the number of objects read already (views or buckets), so
    // the tables below stay within the size of what arrived.
    const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
    lists.m_viewValues1.clear();
    for (std::size_t i = 0; i < n; ++i) lists.m_viewValues1.push_back(ReadInt(ar));
    lists.m_viewValues2.assign(n, -1);
    if (version >= kViewValues2From)
        for (std::size_t i = 0; i < n; ++i) lists.m_viewValues2[i] = ReadInt(ar);
    if (version >= kViewNameSetsFrom) {
        lists.m_viewNameSets.clear();
        for (std::size_t i = 0; i < n; ++i) {
            lists.m_viewNameSets.emplace_back();
            for (DWORD k = static_cast<DWORD>(ReadInt(ar)); k > 0; --k) {
                CString name;
                ar >> name;
                lists.m_viewNameSets.back().insert(name);
            }
        }
    }
    if (version >= kDroppedViewStringsFrom)
        for (std::size_t i = 0; i < n; ++i)
            for (DWORD k = static_cast<DWORD>(ReadInt(ar)); k > 0; --k) {
                CString dropped;
                ar >> dropped;
            }
    DWORD models;
    ar >> models;
    for (; models > 0; --models) iRestoreReferencedModel(ar, version);
    if (version >= kViewIdListsFrom) {
        lists.m_viewIdLists.clear();
        for (std::size_t i = 0; i < n; ++i) {
            lists.m_viewIdLists.emplace_back();
            for (DWORD k = static_cast<DWORD>(ReadInt(ar)); k > 0; --k) lists.m_viewIdLists.back().push_back(ReadInt(ar));
        }
    }
    for (const int from : {kDroppedViewIds1From, kDroppedViewIds2From}) {
        if (version < from) continue;
        for (std::size_t i = 0; i < n; ++i)
            for (DWORD k = static_cast<DWORD>(ReadInt(ar)); k > 0; --k) ReadInt(ar);
    }
}

void CDispListsDoc::iRestoreReferencedModel(CArchive& ar, int version) {
    CDrwgDisplayLists& lists = *m_drawingLists;
    const bool isPart = ReadInt(ar) != 0;
    CString path;
    ar >> path;
    WORD external = 0;
    if (version >= kExternalFlagFrom) ar >> external;
    suObArray* read = nullptr;
    suObArray::su_loadObArray(ar, read);
    std::unique_ptr<suObArray> objects(read);
    // Not kept: recorded in the drawing's collection.
    uoReadSharedVisProps(ar);
    if (version >= kOldExternalFlagFrom && version < kExternalFlagFrom) ar >> external;

    std::unique_ptr<CDisplayListsBase> copy;
    if (isPart) copy = std::make_unique<CPartDisplayLists>(this);
    else copy = std::make_unique<CAssmDisplayLists>(this);
    copy->m_objectArray = std::move(objects);
    CDisplayListsBase& embedded = *copy;
    // The entry (and the copy) before the copy reads itself: what a failure
    // leaves half read stays owned.
    lists.m_models.push_back(nullptr);
    lists.m_modelPaths.push_back(path);
    if (external) {
        if (!isDocumentType(path, kDrawingDocument))
            lists.m_pendingModels.push_back({lists.m_models.size() - 1, path});
        lists.m_skippedModels.push_back(std::move(copy));
    } else {
        lists.m_models.back() = copy.release();
    }
    if (isPart) static_cast<CPartDisplayLists&>(embedded).m_modelData.Serialize(ar);
    else static_cast<CAssmDisplayLists&>(embedded).m_modelData.Serialize(ar);
}

void CDispListsDoc::iFindActiveSheet(CDrwgDisplayLists& lists) {
    static const CString kActive(u"-Active");
    lists.m_activeSheet = -1;
    for (std::size_t i = 0; i < lists.m_sheets.size(); ++i) {
        CString& name = lists.m_sheets[i]->name;
        const int length = name.GetLength();
        if (length < kActive.GetLength() || name.Right(kActive.GetLength()) != kActive) continue;
        lists.m_activeSheet = static_cast<int>(i);
        name = name.Left(length - kActive.GetLength());
    }
}

void CDispListsDoc::iOpenReferencedModels() {
    if (!m_drawingLists) return;
    CDrwgDisplayLists& lists = *m_drawingLists;
    std::vector<CDrwgDisplayLists::PendingModel> pending;
    pending.swap(lists.m_pendingModels);
    for (const CDrwgDisplayLists::PendingModel& model : pending)
        lists.m_models[model.index] = iReadReferencedModel(model.path);
}

CDisplayListsBase* CDispListsDoc::iReadReferencedModel(const CString& storedPath) {
    // A document that a drawing opened opens no further ones: whatever the
    // files name, the nesting ends one level down.
    if (m_nestingDepth >= kMaxNestingDepth) return nullptr;
    EString resolved{storedPath};
    const std::wstring drawingPath = m_fileName.ToWide();
    const auto allowAnywhere = [&drawingPath](const CString& native) {
        return GetQMDL_Callbacks().OpenReferencedFileAnywhere(drawingPath.c_str(), native.ToWide().c_str());
    };
    if (!resolveReferencedFilePath(EString(m_fileName), resolved, allowAnywhere)) return nullptr;
    const CString path = resolved.ToCString();
    // The drawing's own file under another name would be read through the
    // drawing's own storage, which is open under the drawing's read.
    if (SameFile(path, m_fileName)) return nullptr;

    auto nested = std::make_unique<CDispListsDoc>();
    nested->m_nestingDepth = m_nestingDepth + 1;
    DWORD version = 0;
    // A failed read has closed the file's storage again; its contents go with
    // the nested document.
    if (nested->ReadFile(path, version) != QMXDLReader_FileLoad_OK) return nullptr;
    // Adopted by the kind the file has, whatever the drawing said it was.
    std::unique_ptr<CDisplayListsBase> adopted;
    if (nested->m_partLists) adopted = std::move(nested->m_partLists);
    else if (nested->m_assyLists) adopted = std::move(nested->m_assyLists);
    if (!adopted) return nullptr;
    adopted->setDisplayListDoc(this);
    return adopted.release();
}

}  // namespace qmdl
