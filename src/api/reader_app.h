// The library's application object: the framework's application with
// nothing of its own.
#pragma once

#include "framework/win_app.h"

namespace qmdl {

class QMDLReaderApp : public CWinApp {
public:
    QMDLReaderApp() = default;

    BOOL InitInstance() override;
    int ExitInstance() override;
    const AFX_MSGMAP* GetMessageMap() const override;

    static const AFX_MSGMAP* GetThisMessageMap();
};

// The one instance, which the start-up unit builds after every other global.
QMDLReaderApp& theApp();

}  // namespace qmdl
