#include "api/annotation_node.h"

namespace qmdl {

QMXDLAnnotationNode::~QMXDLAnnotationNode() {
    // Each node met gives its children to the pending list before it is
    // deleted, so no destructor below this one has children left to delete.
    std::vector<QMXIDLAnnotationNodeBase*> pending = std::move(m_children);
    while (!pending.empty()) {
        QMXIDLAnnotationNodeBase* child = pending.back();
        pending.pop_back();
        if (child->IsNode()) {
            if (auto* node = dynamic_cast<QMXDLAnnotationNode*>(child)) {
                try {
                    pending.insert(pending.end(), node->m_children.begin(), node->m_children.end());
                    node->m_children.clear();
                } catch (...) {
                    // Without memory for the list the node takes its own
                    // children apart, one level deeper.
                }
            }
        }
        delete child;
    }
}

QMXIDLAnnotationNodeBase* QMXDLAnnotationNode::GetChild(int index) {
    if (index < 0 || index >= GetChildCount() || index >= static_cast<int>(m_children.size())) return nullptr;
    return m_children[static_cast<std::size_t>(index)];
}

void QMXDLAnnotationNode::addChild(std::unique_ptr<QMXIDLAnnotationNodeBase> child) {
    m_children.push_back(child.get());
    child.release();
}

}  // namespace qmdl
