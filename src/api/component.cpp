#include "api/component.h"

#include <cmath>

#include "api/component_tree.h"
#include "api/part.h"
#include "api/visual_properties.h"
#include "display/assembly/assembly_shd_data.h"

namespace qmdl {
namespace {

const moViewerComponentData_c& HeaderOf(const uoTempAssemblySHDData_c* record) { return record->getHeader(); }

}  // namespace

QMXDLComponent::QMXDLComponent(QMXDLDocument* document, QMXDLComponentTree* tree, uoTempAssemblySHDData_c* record)
    : m_document(document), m_tree(tree), m_record(record) {
    if (uoTempPartTessData_c* part = record->getPartTessData())
        m_part = std::make_unique<QMXDLPart>(document, part, EString(HeaderOf(record).getModelString()));
}

QMXDLComponent::~QMXDLComponent() = default;

CString QMXDLComponent::shortName(const CString& name) {
    const CString own = name.Mid(name.ReverseFind(u'/') + 1);
    const int at = own.Find(u'@');
    return at < 0 ? own : own.Left(at);
}

QMXDLAPIString QMXDLComponent::GetName() { return QMXDLAPIString(EString(shortName(HeaderOf(m_record).getName()))); }

QMXDLAPIString QMXDLComponent::GetConfigurationName() {
    return QMXDLAPIString(EString(HeaderOf(m_record).getModelString()));
}

QMXDLAPIString QMXDLComponent::GetFullName() { return QMXDLAPIString(EString(HeaderOf(m_record).getName())); }

int QMXDLComponent::GetChildCount() { return static_cast<int>(m_children.size()); }

QMXIDLComponent* QMXDLComponent::GetChild(int index) {
    if (index < 0 || index >= static_cast<int>(m_children.size())) return nullptr;
    return m_children[static_cast<std::size_t>(index)];
}

QMXIDLComponent* QMXDLComponent::GetParent() { return m_parent; }

QMXIDLPart* QMXDLComponent::GetPart() { return m_part.get(); }

// Relative to the parent of the tree (the component whose children list
// this one), whatever the record's own parent reference says. A stored
// scale of 0 was read as 1, so the parent's inverse always exists.
void QMXDLComponent::GetTransform(float* matrix, bool toMillimetres) {
    if (!matrix) return;
    mgXform_c T = HeaderOf(m_record).getTransform();
    if (m_parent) T = T * HeaderOf(m_parent->m_record).getTransform().inverse();
    T.getGLData(matrix);
    if (toMillimetres)
        for (int i = 12; i < 15; ++i) matrix[i] *= 1000.0f;
}

bool QMXDLComponent::IsFlagSet() { return HeaderOf(m_record).getComponentFlag() != 0; }

QMXIDLVisualProperties* QMXDLComponent::GetVisualProperties() {
    return QMXDLVisualProperties::wrapOnce(m_visualProperties, HeaderOf(m_record).getVisualProperties());
}

int QMXDLComponent::GetStateValue() { return m_record->getDisplayStateKey(); }

}  // namespace qmdl
