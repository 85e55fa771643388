// One component of an assembly: its name, its transform relative to its
// parent, its visual properties, its child components and, where it shows a
// part of its own, that part. Read in place from the component's shaded
// record and its header.
#pragma once

#include <memory>
#include <vector>

#include "api/api_string.h"
#include "platform/export.h"

namespace qmdl {

class QMXDLComponentTree;
class QMXDLDocument;
class QMXDLPart;
class QMXDLVisualProperties;
class QMXIDLPart;
class QMXIDLVisualProperties;
class uoTempAssemblySHDData_c;

class QMDL_EXPORT QMXIDLComponent {
public:
    virtual ~QMXIDLComponent() = default;
    // The component's own name: the header's name after its last "/" and
    // before the first "@" that follows.
    virtual QMXDLAPIString GetName() = 0;
    // The name of the component's part (its configuration).
    virtual QMXDLAPIString GetConfigurationName() = 0;
    virtual int GetChildCount() = 0;
    // Null when index is out of range.
    virtual QMXIDLComponent* GetChild(int index) = 0;
    // Null for a top-level component.
    virtual QMXIDLComponent* GetParent() = 0;
    // Null when the component shows no part of its own.
    virtual QMXIDLPart* GetPart() = 0;
    // The transform relative to the parent as 16 floats, column-major for
    // column vectors (a point p maps to M p); with toMillimetres the
    // translation is in millimetres. A null matrix is ignored.
    virtual void GetTransform(float* matrix, bool toMillimetres) = 0;
    virtual bool IsFlagSet() = 0;
    virtual QMXIDLVisualProperties* GetVisualProperties() = 0;
    // The record's display-state key.
    virtual int GetStateValue() = 0;
    // The header's name, whole.
    virtual QMXDLAPIString GetFullName() = 0;
};

class QMDL_EXPORT QMXDLComponent final : public QMXIDLComponent {
public:
    // Nothing is owned; record belongs to the document. The tree adds the
    // parent and the children.
    QMXDLComponent(QMXDLDocument* document, QMXDLComponentTree* tree, uoTempAssemblySHDData_c* record);
    QMXDLComponent(const QMXDLComponent&) = delete;
    QMXDLComponent& operator=(const QMXDLComponent&) = delete;
    // The part and the visual properties; the tree owns the children.
    ~QMXDLComponent() override;

    QMXDLAPIString GetName() override;
    QMXDLAPIString GetConfigurationName() override;
    int GetChildCount() override;
    QMXIDLComponent* GetChild(int index) override;
    QMXIDLComponent* GetParent() override;
    QMXIDLPart* GetPart() override;
    void GetTransform(float* matrix, bool toMillimetres) override;
    bool IsFlagSet() override;
    QMXIDLVisualProperties* GetVisualProperties() override;
    int GetStateValue() override;
    QMXDLAPIString GetFullName() override;

    uoTempAssemblySHDData_c* getRecord() const { return m_record; }
    QMXDLComponentTree* getTree() const { return m_tree; }

    // The name rule: the text after the last "/", cut before the first "@".
    static CString shortName(const CString& name);

private:
    friend class QMXDLComponentTree;

    QMXDLDocument* m_document;
    QMXDLComponentTree* m_tree;
    uoTempAssemblySHDData_c* m_record;
    // The component whose children list this one; it, not the record's own
    // parent reference, is the parent.
    QMXDLComponent* m_parent = nullptr;
    std::vector<QMXDLComponent*> m_children;
    std::unique_ptr<QMXDLPart> m_part;
    std::unique_ptr<QMXDLVisualProperties> m_visualProperties;
};

}  // namespace qmdl
