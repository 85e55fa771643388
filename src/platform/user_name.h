// The name of the user running the process, in the manner of GetUserNameW.
#pragma once

#include "platform/types.h"

namespace qmdl {

inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_NONE_MAPPED = 1332;

// The login name of the effective user (from the user database, else the
// login name of the terminal session). size holds the buffer's size in
// units with the terminator; on success it becomes the units written with
// the terminator. A buffer too small fails with ERROR_INSUFFICIENT_BUFFER
// and size becomes what is needed; no name at all fails with
// ERROR_NONE_MAPPED.
BOOL GetUserNameW(WCHAR* buffer, DWORD* size);

}  // namespace qmdl
