// The host's hooks into three decisions of the library: whether a file newer
// than the library is opened anyway, which font name stands in for an empty
// one, and what extra data the host reads from a document's storage.
#pragma once

#include "platform/export.h"

namespace qmdl {

class suFileStorage;

class QMDL_EXPORT QMDL_Callbacks {
public:
    QMDL_Callbacks() = default;
    QMDL_Callbacks(const QMDL_Callbacks&) = default;
    QMDL_Callbacks& operator=(const QMDL_Callbacks&) = default;

    // Asked when a document's file version is above the latest supported one;
    // false refuses the file.
    virtual bool FutureVersion_OpenAnyway(int fileVersion, int latestSupportedVersion);
    // The font used where a record names none.
    virtual const wchar_t* GetJapaneseFontName();
    // Called after the library has read a document, while its storage is
    // still open and attached at its root.
    virtual void LoadExtraDataFromStorage(suFileStorage& storage);
    // Declared after the three hooks so that they keep the first slots.
    virtual ~QMDL_Callbacks() = default;
    // Asked when a drawing names a model file that lies neither beside it nor
    // below its folder, and the stored path itself (absolute, a network path,
    // or relative to the working folder) names an existing file: true opens
    // it. By default nothing outside the drawing's folder is opened.
    virtual bool OpenReferencedFileAnywhere(const wchar_t* drawingPath, const wchar_t* modelPath);
};

// The current callbacks: the host's object, or the library's default one.
QMDL_EXPORT QMDL_Callbacks& GetQMDL_Callbacks();
// Makes callbacks current (null: the default again). Not taken over: the
// host's object must outlive its use.
QMDL_EXPORT void SetQMDL_Callbacks(QMDL_Callbacks* callbacks);

// Lets the display layer's font items ask the installed callbacks for the
// stand-in font name; the start-up unit calls it at load.
void InstallHostFontNameSource();

}  // namespace qmdl
