/*
 * Extends the base container's emptiness test and visual-property collection to the shaded model.
 */
#include "document/part_display_lists.h"

namespace qmdl {

CPartDisplayLists::CPartDisplayLists(CDispListsDoc* document) : CDisplayListsBase(document) {}

CPartDisplayLists::~CPartDisplayLists() {
    try {
        // Done in the body because m_modelData is destroyed before the base destructor runs, too
        // late to collect from it.
        m_modelData.getVisPropsForDelete(m_readVisProps);
    } catch (...) {
        // Out of memory while collecting: what was collected is freed.
    }
}

bool CPartDisplayLists::IsEmpty() const {
    return m_modelData.GetSize() == 0 && m_setObjects.GetSize() == 0 && m_displayItemLists.GetSize() == 0;
}

void CPartDisplayLists::getVisPropsForDelete(suCollectedObjects& collected) {
    m_modelData.getVisPropsForDelete(collected);
    collectOwnVisProps(collected);
}

}  // namespace qmdl
