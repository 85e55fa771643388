// Enhanced metafiles as the platform hands them out: a handle over the
// metafile's bytes. Nothing here draws: there is no metafile playback on this
// platform, so PlayEnhMetaFile answers that nothing was played.
#pragma once

#include "platform/export.h"
#include "platform/types.h"

namespace qmdl {

struct RECT {
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;

    friend bool operator==(const RECT&, const RECT&) = default;
};

// A device context's output handle; opaque.
struct HDC__;
using HDC = HDC__*;

struct ENHMETAFILE__;
using HENHMETAFILE = ENHMETAFILE__*;

// A new metafile holding a copy of size bytes; null when size is 0, bytes is
// null or memory runs out. The bytes are kept as they are, not parsed.
QMDL_EXPORT HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE* bytes);
// The metafile's size in bytes when buffer is null; else copies up to size
// bytes into buffer and answers how many. 0 for a null handle.
QMDL_EXPORT UINT GetEnhMetaFileBits(HENHMETAFILE metafile, UINT size, BYTE* buffer);
// A new metafile with the same bytes; null for a null handle. The file
// argument (a disk copy) is not supported: a non-null one answers null.
QMDL_EXPORT HENHMETAFILE CopyEnhMetaFile(HENHMETAFILE metafile, const WCHAR* file);
// Frees the metafile; FALSE for a null handle.
QMDL_EXPORT BOOL DeleteEnhMetaFile(HENHMETAFILE metafile);
// Always FALSE: nothing is played.
QMDL_EXPORT BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE metafile, const RECT* rect);

}  // namespace qmdl
