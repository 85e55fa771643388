// The container of an assembly document: the base's records and the shaded
// records of the assembly's components.
#pragma once

#include "display/assembly/assembly_shd_data.h"
#include "document/display_lists_base.h"
#include "platform/export.h"

namespace qmdl {

class QMDL_EXPORT CAssmDisplayLists : public CDisplayListsBase {
public:
    explicit CAssmDisplayLists(CDispListsDoc* document);
    // The records' visual properties join the base's, which deletes them
    // once after everything else.
    ~CAssmDisplayLists() override;

    // True when there are no component records, no set objects and no
    // display-item lists.
    bool IsEmpty() const override;
    CDisplayListType GetType() const override { return AssemblyDisplayList; }
    // The records' collection pass, then the container's own.
    void getVisPropsForDelete(suCollectedObjects& collected) override;

    uoTempAssemblySHDDataArray_c& getAssemblyData() { return m_modelData; }
    const uoTempAssemblySHDDataArray_c& getAssemblyData() const { return m_modelData; }

private:
    friend class CDispListsDoc;

    uoTempAssemblySHDDataArray_c m_modelData;
};

}  // namespace qmdl
