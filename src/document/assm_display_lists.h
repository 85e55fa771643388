// The container of an assembly document: the base's records. Its model data
// (the component records) is not read yet: an assembly that stores a model
// fails its restore as not supported.
#pragma once

#include "document/display_lists_base.h"
#include "platform/export.h"

namespace qmdl {

class QMDL_EXPORT CAssmDisplayLists : public CDisplayListsBase {
public:
    explicit CAssmDisplayLists(CDispListsDoc* document) : CDisplayListsBase(document) {}

    bool IsEmpty() const override { return m_setObjects.GetSize() == 0 && m_displayItemLists.GetSize() == 0; }
    CDisplayListType GetType() const override { return AssemblyDisplayList; }
    void getVisPropsForDelete(suCollectedObjects& collected) override { collectOwnVisProps(collected); }
};

}  // namespace qmdl
