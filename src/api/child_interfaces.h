// The interfaces of the drawing and the annotation tree that a document
// hands out on demand. Their operations come with the drawing's readers;
// until then a document answers null for each.
#pragma once

#include "platform/export.h"

namespace qmdl {

class QMDL_EXPORT QMXIDLDrawing {
public:
    virtual ~QMXIDLDrawing() = default;
};

}  // namespace qmdl
