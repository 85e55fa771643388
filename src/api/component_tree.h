// The model structure of a part or an assembly document as the host walks
// it: a part document yields one part, an assembly its components.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "foundation/estring.h"
#include "platform/export.h"

namespace qmdl {

class CDisplayListsBase;
class QMXDLComponent;
class QMXDLDocument;
class QMXDLPart;
class QMXIDLComponent;
class QMXIDLPart;
class uoTempAssemblySHDData_c;

class QMDL_EXPORT QMXIDLComponentTree {
public:
    virtual ~QMXIDLComponentTree() = default;
    // The part of a part document; null for an assembly.
    virtual QMXIDLPart* GetPart() = 0;
    // The first component of the assembly; null for a part.
    virtual QMXIDLComponent* GetRootComponent() = 0;
};

class QMDL_EXPORT QMXDLComponentTree final : public QMXIDLComponentTree {
public:
    // Over a part's or an assembly's display lists (null, or a drawing's,
    // gives an empty tree); the tree is built completely here. document is
    // not owned and may be null.
    QMXDLComponentTree(QMXDLDocument* document, CDisplayListsBase* lists);
    // The same, with the part of a part's lists named name (the tree of a
    // model that a drawing references, named after its own file).
    QMXDLComponentTree(QMXDLDocument* document, CDisplayListsBase* lists, const EString& name);
    QMXDLComponentTree(const QMXDLComponentTree&) = delete;
    QMXDLComponentTree& operator=(const QMXDLComponentTree&) = delete;
    ~QMXDLComponentTree() override;

    QMXIDLPart* GetPart() override;
    QMXIDLComponent* GetRootComponent() override;

    // Every record of the assembly's array, nested ones included, in array
    // order; null for a null element.
    const std::vector<QMXDLComponent*>& getRoots() const { return m_roots; }
    // The component of a record of this tree; null for another record.
    QMXDLComponent* find(const uoTempAssemblySHDData_c* record) const;

private:
    QMXDLComponent* enter(uoTempAssemblySHDData_c* record);

    QMXDLDocument* m_document;
    std::unique_ptr<QMXDLPart> m_part;
    std::vector<QMXDLComponent*> m_roots;
    std::map<const uoTempAssemblySHDData_c*, std::unique_ptr<QMXDLComponent>> m_components;
};

}  // namespace qmdl
