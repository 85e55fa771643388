// The container of a drawing document. It holds no records yet: they come
// with the restore of the drawing's records, and until then it stays empty.
#pragma once

#include "document/display_lists_base.h"
#include "platform/export.h"

namespace qmdl {

class QMDL_EXPORT CDrwgDisplayLists : public CDisplayListsBase {
public:
    explicit CDrwgDisplayLists(CDispListsDoc* document) : CDisplayListsBase(document) {}

    bool IsEmpty() const override { return true; }
    CDisplayListType GetType() const override { return DrawingDisplayList; }
    void getVisPropsForDelete(suCollectedObjects& collected) override { collectOwnVisProps(collected); }
};

}  // namespace qmdl
