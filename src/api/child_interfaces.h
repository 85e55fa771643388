// The interfaces of the objects that a document hands out on demand. Their
// operations come with the component tree, the drawing and the annotation
// tree; until then a document answers null for each.
#pragma once

#include "platform/export.h"

namespace qmdl {

class QMDL_EXPORT QMXIDLComponentTree {
public:
    virtual ~QMXIDLComponentTree() = default;
};

class QMDL_EXPORT QMXIDLAnnotationNode {
public:
    virtual ~QMXIDLAnnotationNode() = default;
};

class QMDL_EXPORT QMXIDLDrawing {
public:
    virtual ~QMXIDLDrawing() = default;
};

}  // namespace qmdl
