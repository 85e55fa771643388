// Which file a path names, so that two paths of one file (links, "./",
// another spelling of the same folder) can be told apart from two files.
#pragma once

#include "platform/types.h"

namespace qmdl {

struct FileIdentity {
    ULONGLONG device = 0;
    ULONGLONG index = 0;

    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of the file that path (UTF-16, handed to the file system as
// UTF-8) names, following links. FALSE with the last error set when there
// is no such file.
BOOL GetFileIdentityW(const WCHAR* path, FileIdentity* identity);

}  // namespace qmdl
