// The container of a part or library-feature document: the base's records
// and the part's shaded model.
#pragma once

#include "display/tessellation/part_tess_data.h"
#include "document/display_lists_base.h"
#include "platform/export.h"

namespace qmdl {

class QMDL_EXPORT CPartDisplayLists : public CDisplayListsBase {
public:
    explicit CPartDisplayLists(CDispListsDoc* document);
    // The model's visual properties join the base's, which deletes them
    // once after everything else.
    ~CPartDisplayLists() override;

    // True when the model has no bodies and there are no set objects and no
    // display-item lists.
    bool IsEmpty() const override;
    CDisplayListType GetType() const override { return PartDisplayList; }
    // The model's collection pass, then the container's own.
    void getVisPropsForDelete(suCollectedObjects& collected) override;

    uoTempPartTessData_c& getPartTessData() { return m_modelData; }
    const uoTempPartTessData_c& getPartTessData() const { return m_modelData; }

private:
    friend class CDispListsDoc;

    uoTempPartTessData_c m_modelData;
};

}  // namespace qmdl
