/*
 * Loads a node reference as one string, with no version gate of its own.
 */
#include "display/node_name.h"

#include "framework/archive.h"

namespace qmdl {

IMPLEMENT_SERIAL_RECORD(moNodeName_c, CObject, VERSIONABLE_SCHEMA | 1)

void moNodeName_c::Serialize(CArchive& ar) {
    if (ar.IsLoading()) ar >> m_name;
}

}  // namespace qmdl
