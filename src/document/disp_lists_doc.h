// The document: reads one display-list file (part, library feature,
// assembly or drawing) through the open-storage manager and owns everything
// restored from it.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "document/file_load_result.h"
#include "framework/cstring.h"
#include "platform/export.h"
#include "platform/types.h"

namespace qmdl {

class CAssmDisplayLists;
class CDisplayListsBase;
class CDrwgDisplayLists;
class CPartDisplayLists;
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

    CDispListsDoc();
    CDispListsDoc(const CDispListsDoc&) = delete;
    CDispListsDoc& operator=(const CDispListsDoc&) = delete;
    ~CDispListsDoc();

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

protected:
    // True when the restored display lists are empty (or none exists).
    bool isEmpty() const;

    bool iRestoreVersionHistory(suFileStorage& storage);
    bool iRestoreConfigManager(suFileStorage& storage);
    void iRestorePartDisplayLists(suFileStorage& storage);
    void iRestoreAssemblyDisplayLists(suFileStorage& storage);
    QMXDLReader_FileLoadResult iRestoreDrawingDisplayLists(suFileStorage& storage);

private:
    QMXDLReader_FileLoadResult iReadFile(suFileStorage& storage, DWORD& version);
    QMXDLReader_FileLoadResult iRestoreDisplayLists(suFileStorage& storage, DWORD dlVersion);
    void iRestoreUserTextures(suFileStorage& storage);

    std::unique_ptr<CPartDisplayLists> m_partLists;
    std::unique_ptr<CAssmDisplayLists> m_assyLists;
    std::unique_ptr<CDrwgDisplayLists> m_drawingLists;
    CString m_activeConfigName;
    CString m_fileName;
    std::map<CString, UserTexture> m_userTextures;
};

}  // namespace qmdl
