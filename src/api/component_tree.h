// The model structure of a part or an assembly document as the host walks
// it: a part document yields one part, an assembly its components.
#pragma once

#include <memory>

#include "platform/export.h"

namespace qmdl {

class CDisplayListsBase;
class QMXDLDocument;
class QMXDLPart;
class QMXIDLComponent;
class QMXIDLPart;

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
    QMXDLComponentTree(const QMXDLComponentTree&) = delete;
    QMXDLComponentTree& operator=(const QMXDLComponentTree&) = delete;
    ~QMXDLComponentTree() override;

    QMXIDLPart* GetPart() override;
    QMXIDLComponent* GetRootComponent() override;

private:
    QMXDLDocument* m_document;
    std::unique_ptr<QMXDLPart> m_part;
};

}  // namespace qmdl
