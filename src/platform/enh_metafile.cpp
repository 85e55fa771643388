/*
 * Backs each metafile handle with a heap object that owns a byte vector, so a handle from a set or
 * copy call must go to DeleteEnhMetaFile exactly once.
 */
#include "platform/enh_metafile.h"

#include <algorithm>
#include <new>
#include <vector>

namespace qmdl {

struct ENHMETAFILE__ {
    std::vector<BYTE> bytes;
};

HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* bytes) {
    if (size == 0 || !bytes) return nullptr;
    try {
        return new ENHMETAFILE__{std::vector<BYTE>(bytes, bytes + size)};
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

UINT GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, BYTE* buffer) {
    if (!metafile) return 0;
    const auto whole = static_cast<UINT>(metafile->bytes.size());
    if (!buffer) return whole;
    // A short buffer gets a truncated prefix and no error: with 100 bytes held and size 40, n is
    // 40.
    const UINT n = std::min(size, whole);
    std::copy_n(metafile->bytes.data(), n, buffer);
    return n;
}

HENHMETAFILE CopyEnhMetaFile(HENHMETAFILE metafile, const WCHAR* file) {
    if (!metafile || file) return nullptr;
    // A stored metafile is never empty, so null from here means memory ran out.
    return SetEnhMetaFileBits(static_cast<UINT>(metafile->bytes.size()), metafile->bytes.data());
}

BOOL DeleteEnhMetaFile(HENHMETAFILE metafile) {
    if (!metafile) return FALSE;
    delete metafile;
    return TRUE;
}

BOOL PlayEnhMetaFile(HDC, HENHMETAFILE, const RECT*) { return FALSE; }

}  // namespace qmdl
