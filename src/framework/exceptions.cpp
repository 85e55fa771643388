/*
 * Gives the exceptions their texts, translates system error numbers into file causes and throws on
 * behalf of the framework code. A message is fetched from the top down: GetErrorMessage calls the
 * virtual Describe, which either has its own text or builds on the virtual what(). The archive and
 * file classes choose what() by their cause and let Describe add the file name.
 */
#include "framework/exceptions.h"

#include <cerrno>

namespace qmdl {

// message is overwritten in either case; the result only tells whether the text is non-empty.
bool CException::GetErrorMessage(CString& message) const {
    message = Describe();
    return !message.IsEmpty();
}

// what() is virtual, so a class that overrides nothing else still gets its own text:
// CUserException yields "CUserException".
CString CException::Describe() const { return CString(what()); }
CString CMemoryException::Describe() const { return u"Out of memory."; }
CString CNotSupportedException::Describe() const { return u"An unsupported operation was attempted."; }
CString CInvalidArgException::Describe() const { return u"Invalid argument."; }
CString CResourceException::Describe() const { return u"A required resource was unavailable."; }

// Returns literals only, so it allocates nothing and can keep its noexcept promise; Describe
// builds a CString and can run out of memory.
const char* CArchiveException::what() const noexcept {
    switch (m_cause) {
    case genericException: return "archive: generic error";
    case readOnly: return "archive: write to an archive opened for loading";
    case endOfFile: return "archive: unexpected end of file";
    case writeOnly: return "archive: read from an archive opened for storing";
    case badIndex: return "archive: bad object index";
    case badClass: return "archive: bad class";
    case badSchema: return "archive: bad schema";
    // Takes none and also any number outside the enum, since the cause is a plain int.
    default: return "archive: no error";
    }
}

CString CArchiveException::Describe() const {
    CString text(what());
    // For cause 3 and the name "a.bin" the text is "archive: unexpected end of file (a.bin)";
    // without a name the brackets are left out.
    if (!m_strFileName.IsEmpty()) text += u" (" + m_strFileName + u")";
    return text;
}

const char* CFileException::what() const noexcept {
    switch (m_cause) {
    case genericException: return "file: generic error";
    case fileNotFound: return "file: not found";
    case badPath: return "file: bad path";
    case tooManyOpenFiles: return "file: too many open files";
    case accessDenied: return "file: access denied";
    case invalidFile: return "file: invalid file";
    case removeCurrentDir: return "file: cannot remove the current folder";
    case directoryFull: return "file: folder full";
    case badSeek: return "file: bad seek";
    case hardIO: return "file: hardware input/output error";
    case sharingViolation: return "file: sharing violation";
    case lockViolation: return "file: lock violation";
    case diskFull: return "file: disk full";
    case endOfFile: return "file: unexpected end of file";
    default: return "file: no error";
    }
}

CString CFileException::Describe() const {
    CString text(what());
    if (!m_strFileName.IsEmpty()) text += u" (" + m_strFileName + u")";
    return text;
}

int CFileException::OsErrorToException(LONG osError) {
    // The cast matches the unsigned error constants; -1 becomes 0xFFFFFFFF and ends as
    // genericException.
    switch (static_cast<DWORD>(osError)) {
    case ERROR_SUCCESS: return none;
    case ERROR_FILE_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED: return accessDenied;
    case ERROR_INVALID_HANDLE: return invalidFile;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_LOCK_VIOLATION: return lockViolation;
    case ERROR_DISK_FULL: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    default: return genericException;
    }
}

// Expects an errno value, saved before another call can change it. Several values share a cause,
// so the mapping cannot be reversed: EACCES and EISDIR both become accessDenied.
int CFileException::ErrnoToException(int error) {
    switch (error) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return accessDenied;
    case EBADF: return invalidFile;
    case ESPIPE:
    case EINVAL: return badSeek;
    case EIO: return hardIO;
    // A non-blocking fcntl lock request can report EAGAIN when another process holds the lock.
    case EAGAIN: return lockViolation;
    case ENOSPC:
    case EDQUOT: return diskFull;
    default: return genericException;
    }
}

CString COleException::Describe() const {
    CString text;
    // The cast keeps the bits and makes the signed code suit %X: E_FAIL shows as "OLE error
    // 0x80004005".
    text.Format(u"OLE error 0x%08X", static_cast<DWORD>(m_sc));
    return text;
}

// The helpers throw the concrete type by value, so a handler may catch that type or CException by
// reference.
void AfxThrowMemoryException() { throw CMemoryException(); }
void AfxThrowNotSupportedException() { throw CNotSupportedException(); }
void AfxThrowInvalidArgException() { throw CInvalidArgException(); }
void AfxThrowResourceException() { throw CResourceException(); }
void AfxThrowArchiveException(int cause, const CString& fileName) { throw CArchiveException(cause, fileName); }
void AfxThrowFileException(int cause, LONG osError, const CString& fileName) {
    throw CFileException(cause, osError, fileName);
}
void AfxThrowOleException(SCODE sc) { throw COleException(sc); }

}  // namespace qmdl
