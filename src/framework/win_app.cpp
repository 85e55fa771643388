/*
 * Keeps the one pointer that AfxGetApp returns, set by the CWinApp constructor, and ties
 * InitInstance and ExitInstance to the construction and destruction of an AfxLibraryAttach.
 */
#include "framework/win_app.h"

namespace qmdl {

namespace {

CWinApp* g_app = nullptr;

const AFX_MSGMAP_ENTRY kNoEntries[] = {{0, 0, 0, 0, nullptr}};
const AFX_MSGMAP kBaseMap = {nullptr, kNoEntries};

}  // namespace

CWinApp::CWinApp(const wchar_t* appName) : m_pszAppName(appName) { g_app = this; }

CWinApp::~CWinApp() {
    // An object constructed later has taken the pointer over, and destroying this one must leave
    // it in place.
    if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return 0; }

const AFX_MSGMAP* CWinApp::GetThisMessageMap() { return &kBaseMap; }

const AFX_MSGMAP* CWinApp::GetMessageMap() const { return GetThisMessageMap(); }

CWinApp* AfxGetApp() { return g_app; }

AfxLibraryAttach::AfxLibraryAttach(CWinApp& app) : m_app(app), m_initialised(app.InitInstance() != FALSE) {}

AfxLibraryAttach::~AfxLibraryAttach() {
    try {
        m_app.ExitInstance();
    } catch (...) {
        // Unloading goes on whatever the application object does.
    }
}

}  // namespace qmdl
