#include "foundation/paths.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/library_global.h"
#include "platform/module_path.h"
#include "platform/win32_file.h"

namespace qmdl {

namespace {

// The buffers of the executable-path queries, in characters with the
// terminating zero.
constexpr DWORD kInstallPathChars = 260;
constexpr DWORD kFallbackPathChars = 512;

// Filled by the first successful search and never cleared.
// The data-folder cache: empty until the folder is first asked for. Readers
// on several threads may ask at once.
struct DataFolderCache {
    std::mutex lock;
    CString folder;
};
constinit suLibraryGlobal<DataFolderCache> g_dataFolder;

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

CString ToNative(CString path) {
    path.Replace(u'\\', u'/');
    return path;
}

DWORD Attributes(const CString& nativePath) {
    return nativePath.IsEmpty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(nativePath.GetString());
}

bool IsFile(const CString& nativePath) {
    const DWORD a = Attributes(nativePath);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFolder(const CString& nativePath) {
    const DWORD a = Attributes(nativePath);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

int LastSeparator(const CString& path) {
    return std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
}

// The executable's path when it fits in size characters with its zero, else
// empty.
CString ModulePath(DWORD size) {
    std::vector<WCHAR> buffer(size);
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), size);
    if (n == 0 || n >= size) return {};
    return CString(buffer.data(), static_cast<int>(n));
}

// A stored path in backslash form with "." and empty components removed and
// ".." applied lexically. At a root (drive, leading separator or UNC) a ".."
// stays at the root; in a relative path the leading ".." are kept.
CString NormalisePath(const CString& stored) {
    CString path = stored;
    path.Replace(u'/', u'\\');
    CString prefix;
    int pos = 0;
    if (path.GetLength() >= 2 && path[1] == u':') {
        prefix = path.Left(2);
        pos = 2;
    }
    bool rooted = false;
    if (pos < path.GetLength() && path[pos] == u'\\') {
        rooted = true;
        if (pos == 0 && path.GetLength() >= 2 && path[1] == u'\\') {
            prefix = u"\\\\";  // UNC
        } else {
            prefix += u'\\';
        }
    }
    const bool absolute = rooted || !prefix.IsEmpty();
    std::vector<CString> parts;
    int start = pos;
    while (start <= path.GetLength()) {
        int end = path.Find(u'\\', start);
        if (end < 0) end = path.GetLength();
        const CString part = path.Mid(start, end - start);
        if (part.IsEmpty() || part == u".") {
            // dropped
        } else if (part == u"..") {
            if (!parts.empty() && !(parts.back() == u"..")) {
                parts.pop_back();
            } else if (!absolute) {
                parts.push_back(part);
            }
        } else {
            parts.push_back(part);
        }
        start = end + 1;
    }
    CString out = prefix;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += u'\\';
        out += parts[i];
    }
    return out;
}

// True when a path has a ".." component.
bool ClimbsUp(const CString& path) {
    int start = 0;
    while (start <= path.GetLength()) {
        int end = path.Find(u'\\', start);
        if (end < 0) end = path.GetLength();
        if (path.Mid(start, end - start) == u"..") return true;
        start = end + 1;
    }
    return false;
}

bool HasDrive(const CString& path) { return path.GetLength() >= 2 && path[1] == u':'; }

// True when a tail of a normalised stored path, joined to a folder, stays
// inside it: relative, no drive, no "..".
bool StaysInside(const CString& tail) {
    if (tail.IsEmpty() || IsSeparator(tail[0]) || HasDrive(tail)) return false;
    return !ClimbsUp(tail);
}

// folder (ending in its separator, or empty) + a tail, in native form, when
// the result names an existing file.
bool TryCandidate(const CString& folder, const CString& tail, CString& found) {
    if (!StaysInside(tail)) return false;
    const CString candidate = ToNative(folder + tail);
    if (!IsFile(candidate)) return false;
    found = candidate;
    return true;
}

}  // namespace

suPathParts::suPathParts(const EString& path) : m_path(path) {
    const CString text = path.ToCString();
    if (text.IsEmpty()) return;
    int pos = 0;
    if (text.GetLength() >= 2 && text[1] == u':') {
        m_drive = EString(text.Left(2));
        pos = 2;
    }
    const int lastSeparator = LastSeparator(text);
    if (lastSeparator >= pos) {
        m_folder = EString(text.Mid(pos, lastSeparator + 1 - pos));
        pos = lastSeparator + 1;
    }
    const CString name = text.Mid(pos);
    const int dot = name.ReverseFind(u'.');
    if (dot >= 0) {
        m_title = EString(name.Left(dot));
        m_extension = EString(name.Mid(dot));
    } else {
        m_title = EString(name);
    }
}

EString suPathParts::getFileName() const { return EString(m_title.ToCString() + m_extension.ToCString()); }

EString suPathParts::getFolder() const { return EString(m_drive.ToCString() + m_folder.ToCString()); }

bool fileExists(const EString& path) { return IsFile(ToNative(path.ToCString())); }

bool dirExists(const CString& path) { return IsFolder(ToNative(path)); }

EString popPathComponent(EString& path, bool fromStart, wchar_t separator) {
    const CString text = path.ToCString();
    const char16_t sep = static_cast<char16_t>(separator);
    const int pos = fromStart ? text.Find(sep) : text.ReverseFind(sep);
    if (pos < 0) return path;
    if (fromStart) {
        const EString result(text.Left(pos));
        path = EString(text.Mid(pos + 1));
        return result;
    }
    const EString result(text.Mid(pos + 1));
    path = EString(text.Left(pos));
    return result;
}

bool resolveReferencedFilePath(const EString& referencingPath, EString& referencedPath) {
    return resolveReferencedFilePath(referencingPath, referencedPath, [](const CString&) { return true; });
}

bool resolveReferencedFilePath(const EString& referencingPath, EString& referencedPath,
                               const std::function<bool(const CString& nativePath)>& allowStoredPath) {
    if (referencingPath.IsEmpty() || referencedPath.IsEmpty()) return false;
    const CString folder = suPathParts(referencingPath).getFolder().ToCString();
    const CString stored = NormalisePath(referencedPath.ToCString());
    if (stored.IsEmpty()) return false;
    CString found;

    // Beside the referencing document.
    if (TryCandidate(folder, suPathParts(EString(stored)).getFileName().ToCString(), found)) {
        referencedPath = EString(found);
        return true;
    }

    // The stored path's tails below the referencing document's folder, the
    // longest first: C:\a\b\m tries <folder>\a\b\m, <folder>\b\m, <folder>\m.
    EString remaining(stored);
    while (!remaining.IsEmpty()) {
        const bool more = remaining.ToCString().Find(u'\\') >= 0;
        popPathComponent(remaining, true, L'\\');
        if (TryCandidate(folder, remaining.ToCString(), found)) {
            referencedPath = EString(found);
            return true;
        }
        if (!more) break;
    }

    // The stored path itself, unless it still climbs with "..". A drive has
    // no meaning on this host: such a path would name a folder "C:" below the
    // working directory.
    if (ClimbsUp(stored) || HasDrive(stored)) return false;
    const CString native = ToNative(stored);
    if (!IsFile(native) || !allowStoredPath(native)) return false;
    referencedPath = EString(native);
    return true;
}

CString getParentFolder(const CString& path) {
    const int pos = LastSeparator(path);
    return pos < 0 ? path : path.Left(pos);
}

CString getInstallFolder() {
    const CString executable = ModulePath(kInstallPathChars);
    if (executable.IsEmpty()) return {};
    return getParentFolder(getParentFolder(executable));
}

CString findDataFolder(const CString& executablePath) {
    if (executablePath.IsEmpty()) return {};
    const CString install = executablePath.GetLength() < static_cast<int>(kInstallPathChars)
                                ? getParentFolder(getParentFolder(executablePath))
                                : CString();
    CString base;
    if (!install.IsEmpty()) {
        const CString data = install + u"/Data";
        if (dirExists(data)) return data;
        base = getParentFolder(getParentFolder(install));
    } else {
        if (executablePath.GetLength() >= static_cast<int>(kFallbackPathChars)) return {};
        base = executablePath;
        for (int i = 0; i < 4; ++i) base = getParentFolder(base);
    }
    const CString data = base + u"/telmor/DATA";
    return dirExists(data) ? data : CString();
}

CString getDataFolder() {
    DataFolderCache& cache = g_dataFolder.get();
    std::lock_guard guard(cache.lock);
    if (cache.folder.IsEmpty()) cache.folder = findDataFolder(ModulePath(kFallbackPathChars));
    return cache.folder;
}

suOrderedGlobal& DataFolderCacheGlobal() { return g_dataFolder; }

}  // namespace qmdl
