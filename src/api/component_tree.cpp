#include "api/component_tree.h"

#include <utility>

#include "api/component.h"
#include "api/document.h"
#include "api/element_cast.h"
#include "api/part.h"
#include "display/assembly/assembly_shd_data.h"
#include "document/assm_display_lists.h"
#include "document/part_display_lists.h"

namespace qmdl {

QMXDLComponentTree::QMXDLComponentTree(QMXDLDocument* document, CDisplayListsBase* lists)
    : QMXDLComponentTree(document, lists,
                         document ? static_cast<const EString&>(document->GetName()) : EString()) {}

QMXDLComponentTree::QMXDLComponentTree(QMXDLDocument* document, CDisplayListsBase* lists, const EString& name)
    : m_document(document) {
    if (!lists) return;
    if (lists->GetType() == CDisplayListsBase::PartDisplayList) {
        auto* part = static_cast<CPartDisplayLists*>(lists);
        m_part = std::make_unique<QMXDLPart>(document, &part->getPartTessData(), name);
    } else if (lists->GetType() == CDisplayListsBase::AssemblyDisplayList) {
        // Every record of the array is a root entry, nested ones included;
        // a null element is a null entry (the root when it comes first).
        const uoTempAssemblySHDDataArray_c& records = static_cast<CAssmDisplayLists*>(lists)->getAssemblyData();
        for (int i = 0; i < records.GetSize(); ++i)
            m_roots.push_back(enter(uoElementAs<uoTempAssemblySHDData_c>(records, i)));
    }
}

// The components go before the part (which none of them refers to).
QMXDLComponentTree::~QMXDLComponentTree() {
    m_components.clear();
    m_part.reset();
}

QMXIDLPart* QMXDLComponentTree::GetPart() { return m_part.get(); }

QMXIDLComponent* QMXDLComponentTree::GetRootComponent() { return m_roots.empty() ? nullptr : m_roots.front(); }

QMXDLComponent* QMXDLComponentTree::find(const uoTempAssemblySHDData_c* record) const {
    const auto found = m_components.find(record);
    return found != m_components.end() ? found->second.get() : nullptr;
}

// The component of a record, made with its whole subtree when it is new.
// The records come from the file, so the subtree is built without recursion
// and every component is entered before its children: a record met again
// among its own descendants (a back edge) or listed by a second parent
// adds no child; a null entry of a children list adds a null child. A
// component made earlier without a parent (a record that the array lists
// before the record whose child it is) is adopted.
QMXDLComponent* QMXDLComponentTree::enter(uoTempAssemblySHDData_c* record) {
    if (!record) return nullptr;
    if (QMXDLComponent* known = find(record)) return known;
    auto make = [this](uoTempAssemblySHDData_c* r) {
        auto& slot = m_components[r];
        slot = std::make_unique<QMXDLComponent>(m_document, this, r);
        return slot.get();
    };
    QMXDLComponent* const top = make(record);
    // The path from top to the component whose children are being entered,
    // with the index of the next child of each.
    std::vector<std::pair<QMXDLComponent*, int>> path{{top, 0}};
    while (!path.empty()) {
        QMXDLComponent* const component = path.back().first;
        const suObArray& children = component->m_record->getChildren();
        const int next = path.back().second++;
        if (next >= children.GetSize()) {
            path.pop_back();
            continue;
        }
        uoTempAssemblySHDData_c* childRecord = uoElementAs<uoTempAssemblySHDData_c>(children, next);
        if (!childRecord) {
            // A null entry is a child too: it is counted, and answers null.
            component->m_children.push_back(nullptr);
            continue;
        }
        QMXDLComponent* child = find(childRecord);
        if (!child) {
            child = make(childRecord);
            path.emplace_back(child, 0);
        } else if (child->m_parent || child == top) {
            continue;
        }
        child->m_parent = component;
        component->m_children.push_back(child);
    }
    return top;
}

}  // namespace qmdl
