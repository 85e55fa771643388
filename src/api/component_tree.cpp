#include "api/component_tree.h"

#include "api/document.h"
#include "api/part.h"
#include "document/part_display_lists.h"

namespace qmdl {

QMXDLComponentTree::QMXDLComponentTree(QMXDLDocument* document, CDisplayListsBase* lists) : m_document(document) {
    if (!lists) return;
    if (lists->GetType() == CDisplayListsBase::PartDisplayList) {
        auto* part = static_cast<CPartDisplayLists*>(lists);
        const EString name = document ? static_cast<const EString&>(document->GetName()) : EString();
        m_part = std::make_unique<QMXDLPart>(document, &part->getPartTessData(), name);
    }
}

QMXDLComponentTree::~QMXDLComponentTree() = default;

QMXIDLPart* QMXDLComponentTree::GetPart() { return m_part.get(); }

QMXIDLComponent* QMXDLComponentTree::GetRootComponent() { return nullptr; }

}  // namespace qmdl
