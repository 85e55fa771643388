// The document object that the reader hands to the host: kind, name and
// file version of one opened file, and the objects through which the host
// walks the rest, built on first use and owned by the document.
#pragma once

#include <memory>
#include <unordered_set>

#include "api/annotation_node.h"
#include "api/api_string.h"
#include "api/api_values.h"
#include "api/component_tree.h"
#include "api/drawing.h"
#include "platform/export.h"
#include "platform/types.h"

namespace qmdl {

class CDispListsDoc;
class suDynList;

class QMDL_EXPORT QMXIDLDocument {
public:
    virtual ~QMXIDLDocument() = default;
    virtual DWORD GetVersion() = 0;
    virtual bool IsPart() = 0;
    virtual bool IsAssembly() = 0;
    virtual bool IsDrawing() = 0;
    virtual QMXDLAPIString GetName() = 0;
    virtual QMXIDLComponentTree* GetComponentTree() = 0;
    virtual QMXIDLAnnotationNode* GetAnnotations() = 0;
    virtual QMXIDLDrawing* GetDrawing() = 0;
    virtual QMXDLAPICamera* GetCamera() = 0;
};

class QMDL_EXPORT QMXDLDocument final : public QMXIDLDocument {
public:
    // Takes the document.
    QMXDLDocument(std::unique_ptr<CDispListsDoc> document, DWORD version);
    QMXDLDocument(const QMXDLDocument&) = delete;
    QMXDLDocument& operator=(const QMXDLDocument&) = delete;
    // Frees the camera, the component tree, the drawing, the document and
    // last the annotation tree.
    ~QMXDLDocument() override;

    DWORD GetVersion() override { return m_version; }
    bool IsPart() override;
    bool IsAssembly() override;
    bool IsDrawing() override;
    QMXDLAPIString GetName() override;
    QMXIDLComponentTree* GetComponentTree() override;
    QMXIDLAnnotationNode* GetAnnotations() override;
    QMXIDLDrawing* GetDrawing() override;
    QMXDLAPICamera* GetCamera() override;

    // Builds the annotation root once: a node per display-item list of a
    // part or assembly, holding the list's annotations; for a drawing a node
    // per sheet, then per view, whose bucket holds items. Nothing without a
    // document.
    void BuildAnnotationRoot();
    // Adds the annotations of the list under parent; nothing for a null list
    // or parent. The list is walked once, without recursion however deeply
    // the file nests its groups.
    static void BuildAnnotations(const suDynList* list, QMXDLAnnotationNode* parent);

    CDispListsDoc* getDispListsDoc() const { return m_document.get(); }
    // Records the face record as scaled to millimetres; false when it was
    // already (records are shared between the components showing a part).
    bool markScaled(const void* record) { return m_scaledRecords.insert(record).second; }

private:
    std::unique_ptr<CDispListsDoc> m_document;
    DWORD m_version;
    std::unique_ptr<QMXIDLComponentTree> m_componentTree;
    std::unique_ptr<QMXIDLAnnotationNode> m_annotations;
    std::unique_ptr<QMXIDLDrawing> m_drawing;
    std::unique_ptr<QMXDLAPICamera> m_camera;
    std::unordered_set<const void*> m_scaledRecords;
};

// The base name of a document path: the text between the last folder
// separator and the last full stop after it. C:\work\bracket.rev.kvtprt gives
// bracket.rev; a name whose only full stop comes first (.kvtprt) is kept whole.
CString DocumentBaseName(const CString& path);

}  // namespace qmdl
