// The drawing object that a drawing document hands its host: the number of
// sheets, the active sheet, one component tree per referenced part or
// assembly, the drawing display list and the document's line-style manager.
#pragma once

#include <memory>
#include <vector>

#include "api/component_tree.h"
#include "platform/export.h"

namespace qmdl {

class CDrwgDisplayLists;
class QMXDLDocument;
class apLineStyleMgr_c;

class QMDL_EXPORT QMXIDLDrawing {
public:
    virtual ~QMXIDLDrawing() = default;
    virtual int GetSheetCount() = 0;
    // -1 when reading found no active sheet.
    virtual int GetActiveSheetIndex() = 0;
    virtual int GetModelCount() = 0;
    // Null for an index out of range.
    virtual QMXIDLComponentTree* GetModel(int index) = 0;
    virtual CDrwgDisplayLists* GetDrawingDisplayLists() = 0;
    virtual apLineStyleMgr_c* GetLineStyleManager() = 0;
};

class QMDL_EXPORT QMXDLDrawing final : public QMXIDLDrawing {
public:
    // Builds a tree for every referenced part and assembly of the document's
    // drawing display list, in order, each named after its own file. The
    // document is not owned.
    explicit QMXDLDrawing(QMXDLDocument* document);
    QMXDLDrawing(const QMXDLDrawing&) = delete;
    QMXDLDrawing& operator=(const QMXDLDrawing&) = delete;
    ~QMXDLDrawing() override;

    int GetSheetCount() override;
    int GetActiveSheetIndex() override;
    int GetModelCount() override;
    QMXIDLComponentTree* GetModel(int index) override;
    CDrwgDisplayLists* GetDrawingDisplayLists() override;
    apLineStyleMgr_c* GetLineStyleManager() override;

private:
    QMXDLDocument* m_document;
    std::vector<std::unique_ptr<QMXDLComponentTree>> m_modelTrees;
};

}  // namespace qmdl
