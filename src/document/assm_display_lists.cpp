/*
 * Adds the assembly's component records to the base container's emptiness test and to its
 * collection of visual properties for deletion.
 */
#include "document/assm_display_lists.h"

namespace qmdl {

CAssmDisplayLists::CAssmDisplayLists(CDispListsDoc* document) : CDisplayListsBase(document) {}

CAssmDisplayLists::~CAssmDisplayLists() {
    try {
        // Collected here because m_modelData is destroyed before the base destructor runs and
        // could not be asked there.
        m_modelData.getVisPropsForDelete(m_readVisProps);
    } catch (...) {
        // Out of memory while collecting: what was collected is freed.
    }
}

bool CAssmDisplayLists::IsEmpty() const {
    return m_modelData.GetSize() == 0 && m_setObjects.GetSize() == 0 && m_displayItemLists.GetSize() == 0;
}

void CAssmDisplayLists::getVisPropsForDelete(suCollectedObjects& collected) {
    m_modelData.getVisPropsForDelete(collected);
    collectOwnVisProps(collected);
}

}  // namespace qmdl
