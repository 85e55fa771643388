/*
 * Reads each record's single value from the archive, whatever the version.
 */
#include "display/items/value_items.h"

#include "framework/archive.h"

namespace qmdl {

void uoDisplayWord_c::restore(CArchive& ar, int) { ar >> word; }

void uoDisplayFloat_c::restore(CArchive& ar, int) { ar >> value; }

}  // namespace qmdl
