// The framework's application object, as far as a library uses it: one
// instance, initialised when the library is attached and ended when it is
// detached, with a (possibly empty) message map.
#pragma once

#include "platform/types.h"

namespace qmdl {

struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode;
    UINT nID;
    UINT nLastID;
    void (*pfn)();
};

struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;  // ends with an entry whose pfn is null
};

class CWinApp {
public:
    // Becomes the process's application object (AfxGetApp).
    explicit CWinApp(const wchar_t* appName = nullptr);
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;
    virtual ~CWinApp();

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    virtual const AFX_MSGMAP* GetMessageMap() const;

    const wchar_t* m_pszAppName;

    static const AFX_MSGMAP* GetThisMessageMap();
};

// The application object, or null before it is constructed and after it is
// destroyed.
CWinApp* AfxGetApp();

// The library entry's part: calls InitInstance of the application object
// when constructed and ExitInstance when destroyed. Defined right after the
// application object, so that it runs after every other global of the library.
class AfxLibraryAttach {
public:
    explicit AfxLibraryAttach(CWinApp& app);
    ~AfxLibraryAttach();
    AfxLibraryAttach(const AfxLibraryAttach&) = delete;
    AfxLibraryAttach& operator=(const AfxLibraryAttach&) = delete;

    bool initialised() const { return m_initialised; }

private:
    CWinApp& m_app;
    bool m_initialised;
};

}  // namespace qmdl
