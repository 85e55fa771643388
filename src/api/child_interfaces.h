// The interfaces of the objects that a document hands out on demand. Their
// operations come with the component tree, the drawing and the annotation
// tree; until then a document answers null for each.
#pragma once

namespace qmdl {

class QMXIDLComponentTree {
public:
    virtual ~QMXIDLComponentTree() = default;
};

class QMXIDLAnnotationNode {
public:
    virtual ~QMXIDLAnnotationNode() = default;
};

class QMXIDLDrawing {
public:
    virtual ~QMXIDLDrawing() = default;
};

}  // namespace qmdl
