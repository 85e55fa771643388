// The most bytes that the library decodes from any one stream of a
// document (a texture, a zip entry, a compressed node read whole, a
// picture's pixels): a small file that claims or decodes to more is refused
// as a broken stream, so that no document makes an open hold memory far
// beyond what a real one needs. Process-wide, set by the host before it
// opens documents or between opens; safe from any thread.
#pragma once

#include "platform/export.h"
#include "platform/types.h"

namespace qmdl {

// 1 GiB: no real document has a stream near it.
inline constexpr ULONGLONG kDefaultStreamDecodeLimit = ULONGLONG{1} << 30;

QMDL_EXPORT ULONGLONG suGetStreamDecodeLimit();
// 0 restores the default.
QMDL_EXPORT void suSetStreamDecodeLimit(ULONGLONG bytes);

}  // namespace qmdl
