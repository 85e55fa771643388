#include "platform/file_system.h"

#include <sys/stat.h>

namespace qmdl {

namespace {

bool StatPath(const CString& path, struct stat& info) {
    if (path.IsEmpty()) return false;
    const std::string native = path.ToUtf8();
    // A path with an embedded zero would name another file.
    if (native.find('\0') != std::string::npos) return false;
    return ::stat(native.c_str(), &info) == 0;
}

}  // namespace

bool FileExists(const CString& path) {
    struct stat info {};
    return StatPath(path, info) && !S_ISDIR(info.st_mode);
}

bool DirExists(const CString& path) {
    struct stat info {};
    return StatPath(path, info) && S_ISDIR(info.st_mode);
}

}  // namespace qmdl
