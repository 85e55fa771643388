#include "api/drawing.h"

#include "api/document.h"
#include "document/disp_lists_doc.h"
#include "document/drwg_display_lists.h"

namespace qmdl {

QMXDLDrawing::QMXDLDrawing(QMXDLDocument* document) : m_document(document) {
    const CDrwgDisplayLists* lists = GetDrawingDisplayLists();
    if (!lists) return;
    for (int i = 0; i < lists->getNumModels(); ++i) {
        CDisplayListsBase* model = lists->getModel(i);
        if (!model) continue;
        const CDisplayListsBase::CDisplayListType type = model->GetType();
        if (type != CDisplayListsBase::PartDisplayList && type != CDisplayListsBase::AssemblyDisplayList) continue;
        // The model's own name, not the drawing's: every model is adopted by
        // the drawing's document.
        const EString name(DocumentBaseName(lists->getModelPath(i)));
        m_modelTrees.push_back(std::make_unique<QMXDLComponentTree>(document, model, name));
    }
}

QMXDLDrawing::~QMXDLDrawing() { m_modelTrees.clear(); }

int QMXDLDrawing::GetSheetCount() {
    const CDrwgDisplayLists* lists = GetDrawingDisplayLists();
    return lists ? lists->getNumSheets() : 0;
}

int QMXDLDrawing::GetActiveSheetIndex() {
    const CDrwgDisplayLists* lists = GetDrawingDisplayLists();
    return lists ? lists->getActiveSheet() : -1;
}

int QMXDLDrawing::GetModelCount() { return static_cast<int>(m_modelTrees.size()); }

QMXIDLComponentTree* QMXDLDrawing::GetModel(int index) {
    if (index < 0 || index >= GetModelCount()) return nullptr;
    return m_modelTrees[static_cast<std::size_t>(index)].get();
}

CDrwgDisplayLists* QMXDLDrawing::GetDrawingDisplayLists() {
    const CDispListsDoc* document = m_document ? m_document->getDispListsDoc() : nullptr;
    return document ? document->getDrawingDisplayLists() : nullptr;
}

apLineStyleMgr_c* QMXDLDrawing::GetLineStyleManager() {
    const CDispListsDoc* document = m_document ? m_document->getDispListsDoc() : nullptr;
    return document ? document->getLineStyleMgr() : nullptr;
}

}  // namespace qmdl
