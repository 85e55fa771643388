/*
 * Turns each backslash into a slash: a\b/c becomes a/b/c; repeating changes nothing.
 */
#include "storage/native_path.h"

namespace qmdl {

CString suNativePath(const CString& path) {
    CString native = path;
    native.Replace(u'\\', u'/');
    return native;
}

NativePath::NativePath(const CString& path) : m_path(suNativePath(path)) {}

}  // namespace qmdl
