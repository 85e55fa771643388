// Queries of the file system by path: what the path algorithms need to test
// candidates. Paths are UTF-16, handed to the system as UTF-8 exactly as
// given (no separator conversion).
#pragma once

#include "platform/cstring.h"

namespace qmdl {

// True when path names an existing file that is not a directory (symbolic
// links are followed).
bool FileExists(const CString& path);
// True when path names an existing directory.
bool DirExists(const CString& path);

}  // namespace qmdl
