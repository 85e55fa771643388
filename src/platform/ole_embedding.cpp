/*
 * Answers a few OLE calls within the process, with enhanced metafiles as the one format that is
 * copied or freed.
 */
#include "platform/ole_embedding.h"

namespace qmdl {

HRESULT OleRun(IUnknown* object) { return object ? S_OK : E_INVALIDARG; }

void* OleDuplicateData(void* source, CLIPFORMAT format, UINT) {
    if (!source || format != CF_ENHMETAFILE) return nullptr;
    return CopyEnhMetaFile(static_cast<HENHMETAFILE>(source), nullptr);
}

// The reset at the end clears the pointers and tymed, so a second call on the same medium releases
// nothing.
void ReleaseStgMedium(STGMEDIUM* medium) {
    if (!medium) return;
    if (medium->pUnkForRelease) {
        medium->pUnkForRelease->Release();
    } else if (medium->tymed == TYMED_ENHMF) {
        DeleteEnhMetaFile(medium->hEnhMetaFile);
    }
    *medium = STGMEDIUM{};
}

}  // namespace qmdl
