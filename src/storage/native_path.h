// Documents name files by Windows paths; the file system gets the host's
// form, with '/' for either separator.
#pragma once

#include "framework/cstring.h"

namespace qmdl {

CString suNativePath(const CString& path);

}  // namespace qmdl
