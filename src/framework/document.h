// The framework's document, as far as the storage layer needs one: the
// object a storage serves, and the path it was read from or saved to.
#pragma once

#include "framework/cstring.h"
#include "framework/object.h"
#include "platform/export.h"

namespace qmdl {

class QMDL_EXPORT CDocument : public CObject {
public:
    CDocument() = default;
    ~CDocument() override = default;

    const CString& GetPathName() const { return m_strPathName; }
    virtual void SetPathName(const CString& path) { m_strPathName = path; }

protected:
    CString m_strPathName;
};

}  // namespace qmdl
