// Path services: finding a file that a document references when its stored
// path no longer fits, and the installation's data folder. Stored paths are
// Windows paths; the algorithms accept the backslash and the slash alike and
// hand the file system the host's native form.
#pragma once

#include <functional>

#include "foundation/estring.h"
#include "framework/cstring.h"

namespace qmdl {

class suOrderedGlobal;

// A path split like the run-time's _wsplitpath: drive (letter and colon),
// folder (with its trailing separator), file title and extension (with its
// full stop). Either separator splits.
class suPathParts {
public:
    explicit suPathParts(const EString& path);

    // Title + extension.
    EString getFileName() const;
    // Drive + folder.
    EString getFolder() const;

    EString m_path;
    EString m_drive;
    EString m_folder;
    EString m_title;
    EString m_extension;
};

// True when path names an existing file that is not a directory.
bool fileExists(const EString& path);
// True when path names an existing directory.
bool dirExists(const CString& path);

// Cuts the first (fromStart) or last component off path at separator and
// answers it; without a separator the answer is the whole path, which stays.
EString popPathComponent(EString& path, bool fromStart, wchar_t separator);

// Looks for the file that referencedPath (stored in a document) names, first
// beside referencingPath, then in the folders below it that the tail of the
// stored path names, last at the stored path itself. True with
// referencedPath set to the file found (native form); false and
// referencedPath unchanged when there is none. The stored path is normalised
// first; no candidate built from it reaches outside the referencing
// document's folder, whatever ".." or root it holds.
bool resolveReferencedFilePath(const EString& referencingPath, EString& referencedPath);
// The same, with the last candidate (the stored path as it stands, which may
// name any place on the host) taken only when allowStoredPath answers true
// for its native form.
bool resolveReferencedFilePath(const EString& referencingPath, EString& referencedPath,
                               const std::function<bool(const CString& nativePath)>& allowStoredPath);

// The text before the last backslash or slash; the path itself when it has
// neither.
CString getParentFolder(const CString& path);

// The host executable's folder, two levels up: /opt/P/V/bin/host gives /opt/P/V.
// Empty when the executable's path is longer than 260 characters.
CString getInstallFolder();

// The data folder of the installation, found once and then cached; empty
// (and searched again on the next call) while no candidate exists.
CString getDataFolder();
// The cache behind getDataFolder, for the start-up unit.
suOrderedGlobal& DataFolderCacheGlobal();

// The data-folder search for a given executable path, without the cache:
// install folder + "/Data", else four levels above the executable +
// "/telmor/DATA" (three above the install folder).
CString findDataFolder(const CString& executablePath);

}  // namespace qmdl
