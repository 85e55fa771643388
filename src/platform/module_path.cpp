/*
 * Reads the link /proc/self/exe into a byte buffer that grows until the target fits, converts it
 * to UTF-16 and copies it out with a terminating zero, cut when the caller's buffer is too small.
 */
#include "platform/module_path.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/kernel.h"
#include "platform/utf_conversion.h"

namespace qmdl {

DWORD GetModuleFileNameW(HMODULE module, WCHAR* buffer, DWORD size) {
    if (module != nullptr || buffer == nullptr || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string target(4096, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", target.data(), target.size());
        if (n < 0) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return 0;
        }
        // readlink does not report truncation, so a completely filled buffer may hold a cut path:
        // 4096 bytes returned into 4096 lead to another try with 8192.
        if (static_cast<std::size_t>(n) < target.size()) {
            target.resize(static_cast<std::size_t>(n));
            break;
        }
        target.resize(target.size() * 2);
    }
    const std::u16string path = Utf8ToUtf16(target);
    if (path.size() >= size) {
        path.copy(buffer, size - 1);
        buffer[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    path.copy(buffer, path.size());
    buffer[path.size()] = 0;
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}

}  // namespace qmdl
