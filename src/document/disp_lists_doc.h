// The document: reads one display-list file (part, library feature,
// assembly or drawing) through the open-storage manager and owns everything
// restored from it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "document/file_load_result.h"
#include "document/named_transform_record.h"
#include "foundation/geometry/xform.h"
#include "framework/cstring.h"
#include "framework/string_array.h"
#include "platform/export.h"
#include "platform/types.h"

namespace qmdl {

class CArchive;
class CAssmDisplayLists;
class CDisplayListsBase;
class CDrwgDisplayLists;
class CPartDisplayLists;
class apLineStyleMgr_c;
class moSketchBitmap_c;
class moVersionHistory_c;
class suFileStorage;

// Document kinds of isDocumentType.
enum DocumentKind : int { kPartDocument = 0, kAssemblyDocument = 1, kDrawingDocument = 2, kLibraryFeatureDocument = 3 };

// True when the file name's extension names the kind: the last 7 characters,
// lower-cased, are ".kvtprt"/".prtdot" (part), ".kvtasm"/".asmdot"
// (assembly), ".kvtdrw"/".drwdot" (drawing) or ".kvtlfp" (library feature);
// else the last 4 are ".prt", ".asm", ".drw" or ".lfp". A name shorter than
// the test is compared whole. Only the characters count, not the contents.
bool isDocumentType(const CString& name, int kind);

class QMDL_EXPORT CDispListsDoc {
public:
    // One user texture: the bytes of a "Texture_N" stream.
    struct UserTexture {
        DWORD size = 0;  // bytes read
        std::vector<BYTE> bytes;
    };

    using SketchBitmapList = std::vector<moSketchBitmap_c*>;
    // Model path -> the paths it references (not owned by the copy).
    using RefModelsMap = std::map<CString, std::set<CString>*>;

    // The line-style manager is created with its built-in styles.
    CDispListsDoc();
    CDispListsDoc(const CDispListsDoc&) = delete;
    CDispListsDoc& operator=(const CDispListsDoc&) = delete;
    // Deletes, in order: the version history, the display lists (a
    // drawing's layer manager first), the line-style manager, the sketch
    // pictures, the user textures, the named-transform records and the
    // referenced-model sets.
    virtual ~CDispListsDoc();

    // Reads the file at path; version receives its file version (0 until it
    // is known). The storage is closed in the open-storage manager again on
    // every result, so a later open of the path starts clean.
    QMXDLReader_FileLoadResult ReadFile(const CString& path, DWORD& version);

    static int GetLatestSupportedVersion();

    CPartDisplayLists* getPartDisplayLists() const { return m_partLists.get(); }
    CAssmDisplayLists* getAssyDisplayLists() const { return m_assyLists.get(); }
    CDrwgDisplayLists* getDrawingDisplayLists() const { return m_drawingLists.get(); }
    CString getFileName() const { return m_fileName; }
    const CString& getActiveConfigName() const { return m_activeConfigName; }
    // Texture name -> bytes, from "UserTextures".
    const std::map<CString, UserTexture>& getUserTextures() const { return m_userTextures; }
    // The save history; null until restored.
    moVersionHistory_c* getVersionHistory() const { return m_versionHistory.get(); }
    // The pictures placed in the model or drawing, in reading order.
    const SketchBitmapList& getSketchBitmaps() const { return m_sketchBitmaps; }
    apLineStyleMgr_c* getLineStyleMgr() const { return m_lineStyleMgr.get(); }
    // The display-list version the display lists were read under; 0 until
    // it is known.
    DWORD getDLVersion() const { return m_dlVersion; }

    // A copy; the sets stay the document's.
    virtual RefModelsMap getRefModelsMap() const;
    // The entry for path takes models (replacing, and freeing, an entry that
    // was there); the document owns the set from then on. An empty path is
    // ignored, and the set is freed.
    void addExtModelPaths(CString path, std::set<CString>* models);

    // The strings a drawing stores from display-list version 6191.
    const CStringArray& getStringArray() const { return m_stringArray; }

    // Identity until a part or assembly restore reads it.
    const mgXform_c& getXform() const { return m_xform; }
    // Of the last display-list set record read: its value (3 by default)
    // and its flag.
    int getSetValue() const { return m_setValue; }
    bool getSetFlag() const { return m_setFlag; }
    const moNamedTransformList& getNamedTransforms(moNamedTransformRecord::List list) const {
        return m_namedTransforms[list];
    }

protected:
    // True when the restored display lists are empty (or none exists).
    bool isEmpty() const;

    bool iRestoreVersionHistory(suFileStorage& storage);
    bool iRestoreConfigManager(suFileStorage& storage);
    void iRestorePartDisplayLists(suFileStorage& storage);
    void iRestoreAssemblyDisplayLists(suFileStorage& storage);
    // The pictures of textured planes, appended to the sketch pictures.
    void iRestoreTexturedPlanes(CArchive& ar);
    // The pixels of every sketch picture, each from its own stream.
    void iRestoreSketchBitmapData(suFileStorage& storage);
    QMXDLReader_FileLoadResult iRestoreDrawingDisplayLists(suFileStorage& storage);
    // The referenced-model section of a drawing: the per-view tables for
    // count views and the models. Models that the drawing says are external
    // are opened after the drawing's own records are read (see
    // iOpenReferencedModels).
    void iRestoreShadedDisplayList(CArchive& ar, int version, int count);

private:
    // The restore of part and assembly containers, with the container's
    // own reading of its model data.
    void iRestoreModelDisplayLists(suFileStorage& storage, CDisplayListsBase& lists,
                                   const std::function<void(CArchive&)>& readModelData);
    void iRestoreDisplayListSet(CArchive& ar, int version, CDisplayListsBase& lists);
    void iRestoreDisplayItemList(CArchive& ar, CDisplayListsBase& lists);

    QMXDLReader_FileLoadResult iReadFile(suFileStorage& storage, DWORD& version);
    QMXDLReader_FileLoadResult iRestoreVBLists(suFileStorage& storage, int version);
    void iRestoreSheet(CArchive& ar, int version);
    QMXDLReader_FileLoadResult iRestoreView(CArchive& ar, int version, std::size_t index);
    void iRestoreReferencedModel(CArchive& ar, int version);
    // The sheet whose name ends in "-Active" (the last such) loses the suffix
    // and becomes the active one.
    static void iFindActiveSheet(CDrwgDisplayLists& lists);
    // Opens each external model of the drawing through a nested read of its
    // own document and adopts its display lists. Runs once the drawing's
    // streams are released, so that a nested read meets none of the outer
    // read's state.
    void iOpenReferencedModels();
    CDisplayListsBase* iReadReferencedModel(const CString& storedPath);
    QMXDLReader_FileLoadResult iRestoreDisplayLists(suFileStorage& storage, DWORD dlVersion);
    void iRestoreUserTextures(suFileStorage& storage);

    SketchBitmapList m_sketchBitmaps;  // owned
    std::unique_ptr<moVersionHistory_c> m_versionHistory;
    std::unique_ptr<CPartDisplayLists> m_partLists;
    std::unique_ptr<CAssmDisplayLists> m_assyLists;
    std::unique_ptr<CDrwgDisplayLists> m_drawingLists;
    std::unique_ptr<apLineStyleMgr_c> m_lineStyleMgr;
    std::map<CString, std::unique_ptr<std::set<CString>>> m_refModels;
    mgXform_c m_xform;
    int m_setValue = 3;
    bool m_setFlag = false;
    CString m_activeConfigName;
    CString m_fileName;
    std::map<CString, UserTexture> m_userTextures;
    moNamedTransformList m_namedTransforms[3];
    DWORD m_dlVersion = 0;
    CStringArray m_stringArray;
    // 0 for a document the host opened; 1 for one a drawing opened, which
    // opens no further documents.
    int m_nestingDepth = 0;
};

}  // namespace qmdl
