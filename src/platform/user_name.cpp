/*
 * Looks up the effective user in the user database, falls back to the terminal's login name, and
 * copies the result out as zero-terminated UTF-16. Both helpers answer an empty string on failure,
 * which GetUserNameW tests to move on to the next source or give up.
 */
#include "platform/user_name.h"

#include <cerrno>
#include <string>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include "platform/kernel.h"
#include "platform/utf_conversion.h"

namespace qmdl {

namespace {

std::string NameFromUserDatabase() {
    long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> scratch(hint > 0 ? static_cast<std::size_t>(hint) : 1024);
    // Each ERANGE doubles the scratch space, so from 1024 bytes the eighth and last attempt has
    // 131072; after that the lookup counts as failed.
    for (int attempt = 0; attempt < 8; ++attempt) {
        struct passwd entry {};
        struct passwd* found = nullptr;
        const int error = ::getpwuid_r(::geteuid(), &entry, scratch.data(), scratch.size(), &found);
        if (error == ERANGE) {
            scratch.resize(scratch.size() * 2);
            continue;
        }
        if (error != 0 || !found || !found->pw_name) return {};
        // pw_name points into scratch, so the name is copied into the returned string before
        // scratch goes away.
        return found->pw_name;
    }
    return {};
}

std::string LoginName() {
    char name[256] = {};
    return ::getlogin_r(name, sizeof name) == 0 ? std::string(name) : std::string();
}

}  // namespace

BOOL GetUserNameW(WCHAR* buffer, DWORD* size) {
    if (!size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string name = NameFromUserDatabase();
    if (name.empty()) name = LoginName();
    if (name.empty()) {
        SetLastError(ERROR_NONE_MAPPED);
        return FALSE;
    }
    const std::u16string wide = Utf8ToUtf16(name);
    const auto needed = static_cast<DWORD>(wide.size() + 1);
    if (!buffer || *size < needed) {
        *size = needed;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    wide.copy(buffer, wide.size());
    buffer[wide.size()] = 0;
    *size = needed;
    return TRUE;
}

}  // namespace qmdl
