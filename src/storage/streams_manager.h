// The table of stream and storage names that documents of the family hold,
// with a description for messages and a flag for the streams a document
// cannot do without. The table is process-wide and filled once, by the first
// manager constructed; lookups through any manager read it.
#pragma once

#include "framework/cstring.h"

namespace qmdl {

class suOrderedGlobal;

class suStreamsMgr_c {
public:
    // Fills the table when it is empty. Storages may be created on several
    // threads at once: one fills it, the others wait for the fill; after it,
    // lookups only read.
    suStreamsMgr_c();
    virtual ~suStreamsMgr_c() = default;
    suStreamsMgr_c(const suStreamsMgr_c&) = delete;
    suStreamsMgr_c& operator=(const suStreamsMgr_c&) = delete;

    // Names compare case-sensitively and literally ("XXX" is no pattern).
    static int isCritical(const CString& name);
    // "Unknown Varnok Data Stream" for a name that is not in the table.
    static CString description(const CString& name);
    static int isKnown(const CString& name);
    // Rows in the table (0 before the first manager is constructed).
    static int rowCount();
    // The table's storage, which the start-up unit builds and destroys.
    static suOrderedGlobal& tableGlobal();
};

}  // namespace qmdl
