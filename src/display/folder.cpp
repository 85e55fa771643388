/*
 * Registers the folder record under schema 1; its body is empty.
 */
#include "display/folder.h"

#include "framework/archive.h"

namespace qmdl {

IMPLEMENT_SERIAL_RECORD(moFolder_c, CObject, VERSIONABLE_SCHEMA | 1)

void moFolder_c::Serialize(CArchive&) {}

}  // namespace qmdl
