/*
 * Joins the application object to the framework, passing start-up, shutdown and message lookup on
 * to CWinApp.
 */
#include "api/reader_app.h"

namespace qmdl {

namespace {

// The all-zero entry ends the table, so lookup continues in CWinApp's map.
const AFX_MSGMAP_ENTRY kMessageEntries[] = {{0, 0, 0, 0, nullptr}};
const AFX_MSGMAP kMessageMap = {&CWinApp::GetThisMessageMap, kMessageEntries};

}  // namespace

BOOL QMDLReaderApp::InitInstance() { return CWinApp::InitInstance(); }

int QMDLReaderApp::ExitInstance() { return CWinApp::ExitInstance(); }

const AFX_MSGMAP* QMDLReaderApp::GetThisMessageMap() { return &kMessageMap; }

const AFX_MSGMAP* QMDLReaderApp::GetMessageMap() const { return GetThisMessageMap(); }

}  // namespace qmdl
