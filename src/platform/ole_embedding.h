// The platform's OLE embedding services, as far as a container of embedded
// objects uses them: the data-object and OLE-object interfaces, the format
// and medium records, and OleRun, OleDuplicateData and ReleaseStgMedium.
//
// Every object here lives in the process that made it: nothing looks up or
// starts the program that a class id or a file names. OleRun therefore runs
// nothing; it answers for an object that is there.
#pragma once

#include "platform/cfb/storage_interfaces.h"
#include "platform/enh_metafile.h"
#include "platform/export.h"
#include "platform/types.h"

namespace qmdl {

using CLIPFORMAT = WORD;
inline constexpr CLIPFORMAT CF_ENHMETAFILE = 14;

enum DVASPECT : DWORD { DVASPECT_CONTENT = 1, DVASPECT_THUMBNAIL = 2, DVASPECT_ICON = 4, DVASPECT_DOCPRINT = 8 };
enum TYMED : DWORD { TYMED_NULL = 0, TYMED_HGLOBAL = 1, TYMED_ENHMF = 64 };
enum OLECLOSE : DWORD { OLECLOSE_SAVEIFDIRTY = 0, OLECLOSE_NOSAVE = 1, OLECLOSE_PROMPTSAVE = 2 };

// A target device; no call here uses one.
struct DVTARGETDEVICE;

struct FORMATETC {
    CLIPFORMAT cfFormat = 0;
    DVTARGETDEVICE* ptd = nullptr;
    DWORD dwAspect = DVASPECT_CONTENT;
    LONG lindex = -1;
    DWORD tymed = TYMED_NULL;
};

struct STGMEDIUM {
    DWORD tymed = TYMED_NULL;
    // The medium's handle; for TYMED_ENHMF an enhanced metafile.
    HENHMETAFILE hEnhMetaFile = nullptr;
    // When set, ReleaseStgMedium releases this instead of freeing the handle.
    IUnknown* pUnkForRelease = nullptr;
};

inline constexpr HRESULT DV_E_FORMATETC = static_cast<HRESULT>(0x80040064u);

inline constexpr IID IID_IDataObject{0x0000010E, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr IID IID_IOleObject{0x00000112, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The data an object offers in the formats it names.
class QMDL_EXPORT IDataObject : public IUnknown {
public:
    // Fills medium with the data in format; the caller releases the medium
    // (ReleaseStgMedium).
    virtual HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) = 0;
    // S_OK when GetData would succeed for format.
    virtual HRESULT QueryGetData(FORMATETC* format) = 0;

protected:
    ~IDataObject() = default;
};

// An embedded object as its container sees it.
class QMDL_EXPORT IOleObject : public IUnknown {
public:
    // Leaves the running state; OLECLOSE_SAVEIFDIRTY keeps changes.
    virtual HRESULT Close(DWORD saveOption) = 0;

protected:
    ~IOleObject() = default;
};

// Puts an object into the running state. Objects here run in this process
// already, so it answers S_OK for any object and E_INVALIDARG for null; it
// never starts a program.
QMDL_EXPORT HRESULT OleRun(IUnknown* object);
// A copy of the data behind a handle of the given format (CF_ENHMETAFILE:
// an enhanced metafile); null for any other format or when it cannot be
// copied. The flags are not used.
QMDL_EXPORT void* OleDuplicateData(void* source, CLIPFORMAT format, UINT flags);
// Frees what the medium holds and empties it.
QMDL_EXPORT void ReleaseStgMedium(STGMEDIUM* medium);

}  // namespace qmdl
