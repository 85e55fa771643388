#include "api/document.h"

#include <algorithm>

#include "document/disp_lists_doc.h"

namespace qmdl {

QMXDLDocument::QMXDLDocument(std::unique_ptr<CDispListsDoc> document, DWORD version)
    : m_document(std::move(document)), m_version(version) {}

QMXDLDocument::~QMXDLDocument() {
    m_camera.reset();
    m_componentTree.reset();
    m_drawing.reset();
    m_document.reset();
    m_annotations.reset();
}

bool QMXDLDocument::IsPart() { return m_document && m_document->getPartDisplayLists() != nullptr; }

bool QMXDLDocument::IsAssembly() { return m_document && m_document->getAssyDisplayLists() != nullptr; }

bool QMXDLDocument::IsDrawing() { return m_document && m_document->getDrawingDisplayLists() != nullptr; }

CString DocumentBaseName(const CString& name) {
    // Both separators end a folder: the host's paths here use the slash.
    const int s = std::max(name.ReverseFind(u'\\'), name.ReverseFind(u'/'));
    const int d = name.ReverseFind(u'.');
    if (s < 0) return d >= 1 ? name.Left(d) : name;
    if (d > s + 1) return name.Mid(s + 1, d - s - 1);
    return name.Mid(s + 1);
}

QMXDLAPIString QMXDLDocument::GetName() {
    const CString name = m_document ? m_document->getFileName() : CString();
    return QMXDLAPIString(EString(DocumentBaseName(name)));
}

// The component tree, the annotation tree, the drawing and the camera are
// built by their own readers; until those exist every call answers null and
// is tried again on the next call.
QMXIDLComponentTree* QMXDLDocument::GetComponentTree() { return m_componentTree.get(); }

QMXIDLAnnotationNode* QMXDLDocument::GetAnnotations() { return m_annotations.get(); }

QMXIDLDrawing* QMXDLDocument::GetDrawing() { return m_drawing.get(); }

QMXDLAPICamera* QMXDLDocument::GetCamera() { return m_camera.get(); }

}  // namespace qmdl
