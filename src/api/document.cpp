#include "api/document.h"

#include <algorithm>

#include "api/document_camera.h"
#include "api/element_cast.h"
#include "display/assembly/view_bucket.h"
#include "display/buckets/bucket.h"
#include "display/items/dyn_list.h"
#include "document/assm_display_lists.h"
#include "document/disp_lists_doc.h"
#include "document/drwg_display_lists.h"
#include "document/part_display_lists.h"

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

// Each child is built on the first call that can build it; a call that
// cannot (a drawing's component tree, a model without a box's camera) is
// tried again on the next call.
QMXIDLComponentTree* QMXDLDocument::GetComponentTree() {
    if (!m_componentTree && m_document && !IsDrawing()) {
        CDisplayListsBase* lists = IsPart() ? static_cast<CDisplayListsBase*>(m_document->getPartDisplayLists())
                                            : static_cast<CDisplayListsBase*>(m_document->getAssyDisplayLists());
        m_componentTree = std::make_unique<QMXDLComponentTree>(this, lists);
    }
    return m_componentTree.get();
}

QMXIDLAnnotationNode* QMXDLDocument::GetAnnotations() {
    BuildAnnotationRoot();
    return m_annotations.get();
}

namespace {

// A new node under root holding the annotations of list.
void addListNode(QMXDLAnnotationNode& root, const suDynList* list) {
    auto node = std::make_unique<QMXDLAnnotationNode>();
    QMXDLAnnotationNode* parent = node.get();
    root.addChild(std::move(node));
    QMXDLDocument::BuildAnnotations(list, parent);
}

// A node for the items of a sheet's or view's bucket, only when it has any.
void addBucketNode(QMXDLAnnotationNode& root, const uiViewBucket_c* bucket) {
    const gcBucket_c* graphics = bucket ? bucket->getBucket() : nullptr;
    if (graphics && !graphics->getItems().IsEmpty()) addListNode(root, &graphics->getItems());
}

}  // namespace

void QMXDLDocument::BuildAnnotationRoot() {
    if (m_annotations || !m_document) return;
    auto root = std::make_unique<QMXDLAnnotationNode>();
    const CDisplayListsBase* lists = m_document->getPartDisplayLists();
    if (!lists) lists = m_document->getAssyDisplayLists();
    if (lists) {
        // A node for every list, an empty one too.
        const suObArray& itemLists = lists->getDisplayItemLists();
        for (int i = 0; i < itemLists.GetSize(); ++i) addListNode(*root, uoElementAs<suDynList>(itemLists, i));
    } else if (const CDrwgDisplayLists* drawing = m_document->getDrawingDisplayLists()) {
        for (int i = 0; i < drawing->getNumSheets(); ++i)
            if (const CDrwgDisplayLists::Sheet* sheet = drawing->getSheet(i)) addBucketNode(*root, sheet->bucket.get());
        for (int i = 0; i < drawing->getNumViews(); ++i)
            if (const CDrwgDisplayLists::uiView_c* view = drawing->getView(i)) addBucketNode(*root, view->getBucket());
    }
    m_annotations = std::move(root);
}

QMXIDLDrawing* QMXDLDocument::GetDrawing() {
    if (!m_drawing && IsDrawing()) m_drawing = std::make_unique<QMXDLDrawing>(this);
    return m_drawing.get();
}

QMXDLAPICamera* QMXDLDocument::GetCamera() {
    if (m_camera) return m_camera.get();
    if (IsDrawing()) {
        m_camera = std::make_unique<QMXDLAPICamera>(MakeDrawingCamera());
        return m_camera.get();
    }
    const CDisplayListsBase* lists =
        IsAssembly() ? static_cast<const CDisplayListsBase*>(m_document->getAssyDisplayLists())
                     : static_cast<const CDisplayListsBase*>(m_document ? m_document->getPartDisplayLists() : nullptr);
    if (!lists || !lists->getBBox().isSet()) return nullptr;
    m_camera = std::make_unique<QMXDLAPICamera>(MakeModelCamera(lists->getXform1(), lists->getXform2(), lists->getBBox()));
    return m_camera.get();
}

}  // namespace qmdl
