#include "storage/native_path.h"

namespace qmdl {

CString suNativePath(const CString& path) {
    CString native = path;
    native.Replace(u'\\', u'/');
    return native;
}

}  // namespace qmdl
