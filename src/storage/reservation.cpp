// Reservation lock files: a small file beside a document, named "~$" + the
// document's file name, holding the reserving user's name in the ANSI code
// page and a NUL. The name is one that anyone can predict, so the file is
// opened only as a regular file and never through a link planted under it.
#include <algorithm>
#include <string>
#include <string_view>

#include "platform/code_page.h"
#include "platform/kernel.h"
#include "platform/no_follow_file.h"
#include "platform/user_name.h"
#include "platform/win32_file.h"
#include "storage/file_storage.h"
#include "storage/native_path.h"

namespace qmdl {

namespace {

// The user name buffer in wide characters, and the lock file's content in
// bytes, each with the terminator.
constexpr DWORD kUserNameUnits = 56;
constexpr DWORD kLockContentBytes = 56;

CString CurrentUserName() {
    WCHAR buffer[kUserNameUnits] = {};
    DWORD size = kUserNameUnits;
    if (!GetUserNameW(buffer, &size)) return CString(u"NONAME");
    return CString(buffer);
}

// The bytes written for name: its first letter upper-cased, in the ANSI code
// page, and a NUL. A name whose ANSI form does not fit is written as
// "NONAME", like a name that cannot be had.
std::string LockContent(CString name) {
    if (!name.IsEmpty() && name[0] >= u'a' && name[0] <= u'z') name.SetAt(0, static_cast<char16_t>(name[0] - 0x20));
    std::string ansi = Utf16ToAnsi(name.view());
    if (ansi.size() + 1 > kLockContentBytes || ansi.find('\0') != std::string::npos) ansi = "NONAME";
    ansi.push_back('\0');
    return ansi;
}

// A name as it comes back from a lock file: through the ANSI code page, so
// that a name the code page cannot hold still matches its own reservation.
CString StoredForm(const CString& name) { return CString(AnsiToUtf16(Utf16ToAnsi(name.view()))); }

bool ReadHolder(NoFollowFile& file, CString& holder) {
    char bytes[kLockContentBytes];
    DWORD got = 0;
    if (!file.ReadAt(0, bytes, sizeof bytes, &got)) return false;
    const std::string_view content(bytes, got);
    holder = CString(AnsiToUtf16(content.substr(0, content.find('\0'))));
    return true;
}

CString LockPath(const CString& path) { return suNativePath(suFileStorage::iGetReservationName(path)); }

[[noreturn]] void ThrowLastError(const CString& path) {
    const auto error = static_cast<LONG>(GetLastError());
    AfxThrowFileException(CFileException::OsErrorToException(error), error, path);
}

}  // namespace

CString suFileStorage::iGetReservationName(const CString& path) {
    WriteStreamStatusLog(L"suFileStorage::iGetReservationName(), storageName : %s", path);
    // Drive and folder stay; the file name gets the "~$" in front.
    const int cut = std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
    int split = cut + 1;
    if (cut < 0 && path.GetLength() >= 2 && path[1] == u':') split = 2;
    return path.Left(split) + u"~$" + path.Mid(split);
}

int suFileStorage::reserve(IStorage* storage) {
    WriteStreamStatusLog(L"suFileStorage::reserve(), storage : %p", static_cast<const void*>(storage));
    return 1;
}

// Answers 0, leaving the lock file as it is, when another user holds the
// reservation (whoIsUsing tells who).
int suFileStorage::reserve(const CString& path) {
    const CString lock = LockPath(path);
    NoFollowFile file;
    if (!file.Open(lock.view(), true, NoFollowFile::Disposition::openAlways)) return 0;
    const CString user = CurrentUserName();
    CString holder;
    if (!ReadHolder(file, holder)) return 0;
    if (!holder.IsEmpty() && holder.CompareNoCase(StoredForm(user)) != 0) return 0;
    const std::string content = LockContent(user);
    if (!file.WriteAt(0, content.data(), static_cast<DWORD>(content.size()))) ThrowLastError(lock);
    if (!file.Close()) ThrowLastError(lock);
    if (!SetFileAttributesW(lock, FILE_ATTRIBUTE_HIDDEN)) ThrowLastError(lock);
    return 1;
}

int suFileStorage::whoIsUsing(const CString& path, CString* user) {
    NoFollowFile file;
    if (!file.Open(LockPath(path).view(), false, NoFollowFile::Disposition::openExisting)) return 0;
    CString holder;
    if (!ReadHolder(file, holder)) return 0;
    if (user) *user = holder;
    return 1;
}

int suFileStorage::unreserve(const CString& path) {
    const CString user = CurrentUserName();
    CString holder;
    if (!whoIsUsing(path, &holder) || holder.IsEmpty()) return 1;
    if (holder.CompareNoCase(StoredForm(user)) != 0) return 0;
    const CString lock = LockPath(path);
    if (!DeleteFileW(lock)) ThrowLastError(lock);
    return 1;
}

}  // namespace qmdl
