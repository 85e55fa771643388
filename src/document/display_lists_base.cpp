#include "document/display_lists_base.h"

#include "appearance/visual_properties.h"
#include "display/items/dyn_list.h"
#include "display/layer_mgr.h"
#include "display/styles/line_font_mgr.h"
#include "scene/scene.h"

namespace qmdl {

CDisplayListsBase::CDisplayListsBase(CDispListsDoc* document) : m_document(document) {}

CDisplayListsBase::~CDisplayListsBase() {
    // The visual properties go last: the objects above may still point at
    // them.
    suCollectedObjects visProps;
    try {
        collectOwnVisProps(visProps);
    } catch (...) {
        // Out of memory while collecting: what was collected is freed.
    }
    if (m_objectArray) m_objectArray->DeleteAll();
    m_objectArray.reset();
    m_lineFontMgr.reset();
    m_setObjects.DeleteAll();
    m_displayItemLists.DeleteAll();
    m_scene.reset();
    visProps.deleteAll();
}

suDynList* CDisplayListsBase::getDisplayItemList(int i) const {
    if (i < 0 || i >= m_displayItemLists.GetSize()) return nullptr;
    return static_cast<suDynList*>(m_displayItemLists.GetAt(i));
}

void CDisplayListsBase::collectOwnVisProps(suCollectedObjects& collected) {
    collected.add(m_visualProperties);
    m_visualProperties = nullptr;
    collected.addAll(m_readVisProps);
    m_readVisProps.clear();
}

}  // namespace qmdl
