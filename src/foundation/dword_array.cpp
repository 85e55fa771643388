/*
 * Gives su_CDWordArray its serialisation support over CDWordArray, with versionable schema 1.
 */
#include "foundation/dword_array.h"

namespace qmdl {

IMPLEMENT_SERIAL_RECORD(su_CDWordArray, CDWordArray, VERSIONABLE_SCHEMA | 1)

}  // namespace qmdl
