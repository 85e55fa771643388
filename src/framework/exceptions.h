// The framework's exception family. Thrown by value, caught by reference;
// where the system's design says an exception is "deleted", catching it is
// enough.
#pragma once

#include <exception>
#include <string>

#include "framework/cstring.h"
#include "platform/export.h"
#include "platform/types.h"

namespace qmdl {

// Root of the family, itself a std::exception, so a general handler catches these too. Catching by
// value as CException would slice off the cause and the overrides, leaving only the text
// "CException".
class QMDL_EXPORT CException : public std::exception {
public:
    CException() = default;
    ~CException() override = default;
    const char* what() const noexcept override { return "CException"; }
    // The framework's message text; false when the exception has none.
    virtual bool GetErrorMessage(CString& message) const;
    // What the framework's ReportError would show.
    virtual CString Describe() const;
};

class QMDL_EXPORT CMemoryException : public CException {
public:
    const char* what() const noexcept override { return "CMemoryException"; }
    CString Describe() const override;
};

class QMDL_EXPORT CNotSupportedException : public CException {
public:
    const char* what() const noexcept override { return "CNotSupportedException"; }
    CString Describe() const override;
};

class QMDL_EXPORT CInvalidArgException : public CException {
public:
    const char* what() const noexcept override { return "CInvalidArgException"; }
    CString Describe() const override;
};

class QMDL_EXPORT CResourceException : public CException {
public:
    const char* what() const noexcept override { return "CResourceException"; }
    CString Describe() const override;
};

// Has no Describe of its own; the inherited one falls back on what().
class QMDL_EXPORT CUserException : public CException {
public:
    const char* what() const noexcept override { return "CUserException"; }
};

class QMDL_EXPORT CArchiveException : public CException {
public:
    // These numbers are separate from those of CFileException: endOfFile is 3 here and 14 there,
    // so a cause must not be passed from one class to the other.
    enum {
        none = 0,
        genericException = 1,
        readOnly = 2,
        endOfFile = 3,
        writeOnly = 4,
        badIndex = 5,
        badClass = 6,
        badSchema = 7,
    };

    // explicit keeps a bare int from turning into an exception unnoticed. The name is taken by
    // value and moved into the member.
    explicit CArchiveException(int cause = none, CString fileName = {})
        : m_cause(cause), m_strFileName(std::move(fileName)) {}
    const char* what() const noexcept override;
    CString Describe() const override;

    // Not checked against the enum; what() answers an unknown value as it does none.
    int m_cause;
    CString m_strFileName;
};

class QMDL_EXPORT CFileException : public CException {
public:
    enum {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };

    // The cause is not worked out from osError. A caller that has only a system code passes it
    // through OsErrorToException or ErrnoToException first and gives the result as cause.
    explicit CFileException(int cause = none, LONG osError = -1, CString fileName = {})
        : m_cause(cause), m_lOsError(osError), m_strFileName(std::move(fileName)) {}
    const char* what() const noexcept override;
    CString Describe() const override;

    // The cause that an operating-system error stands for.
    static int OsErrorToException(LONG osError);
    // For errno values only, because the two number sets clash: on Linux 5 is EIO and gives hardIO
    // here, while OsErrorToException reads 5 as accessDenied.
    static int ErrnoToException(int error);

    int m_cause;
    // Kept for handlers; neither what() nor Describe shows it.
    LONG m_lOsError;
    CString m_strFileName;
};

class QMDL_EXPORT COleException : public CException {
public:
    // what() is the same for any code, so only Describe and m_sc tell one OLE failure from
    // another.
    explicit COleException(SCODE sc = E_FAIL) : m_sc(sc) {}
    const char* what() const noexcept override { return "COleException"; }
    CString Describe() const override;

    SCODE m_sc;
};

// Framework-style throw helpers, for the places that mirror AfxThrow* calls.
[[noreturn]] QMDL_EXPORT void AfxThrowMemoryException();
// [[noreturn]] lets a check such as the one in CObArray::RemoveAt call a helper without a return
// after it; a helper that did return would be undefined behaviour.
[[noreturn]] QMDL_EXPORT void AfxThrowNotSupportedException();
[[noreturn]] QMDL_EXPORT void AfxThrowInvalidArgException();
[[noreturn]] QMDL_EXPORT void AfxThrowResourceException();
[[noreturn]] QMDL_EXPORT void AfxThrowArchiveException(int cause, const CString& fileName = {});
[[noreturn]] QMDL_EXPORT void AfxThrowFileException(int cause, LONG osError = -1, const CString& fileName = {});
// The code must be given here, whereas the constructor falls back on E_FAIL.
[[noreturn]] QMDL_EXPORT void AfxThrowOleException(SCODE sc);

}  // namespace qmdl
