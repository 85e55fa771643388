// The interfaces that a document hands out on demand besides its component
// tree: the drawing (api/drawing.h) and the annotation tree, whose
// operations come with the annotation readers; until then a document
// answers null for it.
#pragma once

#include "api/drawing.h"
#include "platform/export.h"

namespace qmdl {

class QMDL_EXPORT QMXIDLAnnotationNode {
public:
    virtual ~QMXIDLAnnotationNode() = default;
};

}  // namespace qmdl
