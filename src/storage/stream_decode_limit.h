// The most bytes that the library decodes from any one stream of a
// document (a texture, a zip entry, a compressed node stream, a picture's
// pixels): a small file that claims or decodes to more is refused
// as a broken stream, so that no document makes an open hold memory far
// beyond what a real one needs. Process-wide, set by the host before it
// opens documents or between opens; safe from any thread.
#pragma once

#include "platform/export.h"
#include "platform/types.h"

namespace qmdl {

// 1 GiB: no real document has a stream near it.
inline constexpr ULONGLONG kDefaultStreamDecodeLimit = ULONGLONG{1} << 30;

// The code of the suCompressedStreamException that a compressed node stream
// raises from Read, once the bytes before it are taken, and from Close when
// it decodes to more than the limit.
inline constexpr int kStreamDecodeLimitPassed = 8;

QMDL_EXPORT ULONGLONG suGetStreamDecodeLimit();
// 0 restores the default.
QMDL_EXPORT void suSetStreamDecodeLimit(ULONGLONG bytes);

}  // namespace qmdl
