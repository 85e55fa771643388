// The container of a part or library-feature document. It holds no records
// yet: they come with the restore of the display-list records, and until then
// it stays empty.
#pragma once

#include "document/display_lists_base.h"
#include "platform/export.h"

namespace qmdl {

class QMDL_EXPORT CPartDisplayLists : public CDisplayListsBase {
public:
    explicit CPartDisplayLists(CDispListsDoc* document) : CDisplayListsBase(document) {}

    bool IsEmpty() const override { return true; }
    CDisplayListType GetType() const override { return PartDisplayList; }
    void getVisPropsForDelete(suObArray&) override {}
};

}  // namespace qmdl
