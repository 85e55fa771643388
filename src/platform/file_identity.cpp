/*
 * Identifies a file by stat's device and inode numbers together, since an inode number is unique
 * only within its device.
 */
#include "platform/file_identity.h"

#include <cerrno>
#include <string>

#include <sys/stat.h>

#include "platform/kernel.h"
#include "platform/utf_conversion.h"
#include "platform/win32_file.h"

namespace qmdl {

BOOL GetFileIdentityW(const WCHAR* path, FileIdentity* identity) {
    if (!path || !*path || !identity) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::string native = Utf16ToUtf8(path);
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0) {
        // errno must be read before another call can overwrite it; identity stays untouched on
        // failure.
        SetLastError(Win32ErrorFromErrno(errno));
        return FALSE;
    }
    identity->device = static_cast<ULONGLONG>(st.st_dev);
    identity->index = static_cast<ULONGLONG>(st.st_ino);
    return TRUE;
}

}  // namespace qmdl
