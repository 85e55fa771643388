#include "foundation/dword_array.h"

namespace qmdl {

IMPLEMENT_SERIAL(su_CDWordArray, CDWordArray, VERSIONABLE_SCHEMA | 1)

}  // namespace qmdl
