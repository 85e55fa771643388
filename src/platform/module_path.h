// The path of the running executable, in the manner of GetModuleFileNameW.
#pragma once

#include "platform/types.h"

namespace qmdl {

using HMODULE = void*;

inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;

// Only the process's own executable is known here: module must be null.
// Copies the path and a terminating zero and answers its length. A path that
// does not fit is cut to size - 1 units, terminated, and answered as size
// with the last error ERROR_INSUFFICIENT_BUFFER. 0 on failure.
DWORD GetModuleFileNameW(HMODULE module, WCHAR* buffer, DWORD size);

}  // namespace qmdl
