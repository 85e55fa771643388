// Documents name files by Windows paths; the file system gets the host's
// form, with '/' for either separator.
//
// A document's path is made native once, where the document is opened (the
// open-storage manager, the factory's public entry, a kind's public
// constructor), and handed down as a NativePath to the factory, the storage
// kinds, their lock bytes and zip nodes, which use it as it is.
#pragma once

#include "framework/cstring.h"

namespace qmdl {

CString suNativePath(const CString& path);

class NativePath {
public:
    NativePath() = default;
    // The host's form of path, given in either form.
    explicit NativePath(const CString& path);

    const CString& str() const { return m_path; }
    const char16_t* c_str() const { return m_path.GetString(); }
    bool empty() const { return m_path.IsEmpty(); }

private:
    CString m_path;
};

}  // namespace qmdl
