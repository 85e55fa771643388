/*
 * Reads a pen's style and name straight from the display item's record, which the constructor
 * accepts only after checking the item's kind and data.
 */
#include "api/pen.h"

#include "api/annotation_values.h"
#include "display/items/display_item.h"
#include "display/items/line_attribute_items.h"

namespace qmdl {

QMXDLPen::QMXDLPen(const uoDisplayItem_c* item) {
    if (item && item->type == kPenKind && item->data) {
        m_item = item;
        m_record = item->record<uoDisplayUserPen_c>();
    }
}

int QMXDLPen::GetStyle(int* style) {
    // A null style pointer also answers 0.
    if (!m_record || !style) return 0;
    *style = static_cast<int>(m_record->style);
    return 1;
}

int QMXDLPen::GetName(QMXDLAPIString& name) { return uoAnnotationText(m_record, name, &uoDisplayUserPen_c::getName); }

}  // namespace qmdl
