// The annotation tree that a document hands out: containers (nodes) and
// leaves (items) over the document's display items. The kinds are in
// annotation_geometry.h, annotation_texts.h and annotation_containers.h;
// annotation_builder.h turns display-item lists into the tree.
//
// Each kind interface derives virtually from the item or node interface, and
// each implementation from its interface and from the item or node
// implementation, so that one base object answers the type and the
// children.
#pragma once

#include <memory>
#include <vector>

#include "platform/export.h"

namespace qmdl {

class QMDL_EXPORT QMXIDLAnnotationNodeBase {
public:
    virtual ~QMXIDLAnnotationNodeBase() = default;
    // The kind's display-item type (see each kind), -1 for a generic node.
    virtual int GetType() = 0;
    virtual bool IsNode() = 0;
    virtual bool IsItem() = 0;
};

// A leaf.
class QMDL_EXPORT QMXIDLAnnotationItem : public QMXIDLAnnotationNodeBase {};

// A container.
class QMDL_EXPORT QMXIDLAnnotationNode : public QMXIDLAnnotationNodeBase {
public:
    virtual int GetChildCount() = 0;
    // Null when index < 0 or index >= GetChildCount().
    virtual QMXIDLAnnotationNodeBase* GetChild(int index) = 0;
};

// The base of the leaf kinds.
class QMDL_EXPORT QMXDLAnnotationItem : public virtual QMXIDLAnnotationItem {
public:
    bool IsNode() override { return false; }
    bool IsItem() override { return true; }
};

// The generic container, and the base of the container kinds. It owns its
// children, and deleting it deletes everything below it.
class QMDL_EXPORT QMXDLAnnotationNode : public virtual QMXIDLAnnotationNode {
public:
    QMXDLAnnotationNode() = default;
    QMXDLAnnotationNode(const QMXDLAnnotationNode&) = delete;
    QMXDLAnnotationNode& operator=(const QMXDLAnnotationNode&) = delete;
    // Nesting comes from the file, so the tree below is taken apart level by
    // level without recursion.
    ~QMXDLAnnotationNode() override;

    int GetType() override { return -1; }
    bool IsNode() override { return true; }
    bool IsItem() override { return false; }
    int GetChildCount() override { return static_cast<int>(m_children.size()); }
    QMXIDLAnnotationNodeBase* GetChild(int index) override;

    // Appends the child (a QMXDLAnnotationItem or QMXDLAnnotationNode); the
    // child goes with the node even when appending fails.
    void addChild(std::unique_ptr<QMXIDLAnnotationNodeBase> child);

private:
    std::vector<QMXIDLAnnotationNodeBase*> m_children;
};

}  // namespace qmdl
