#include "api/pen.h"

#include "display/display_item.h"
#include "display/line_attribute_items.h"

namespace qmdl {

namespace {

constexpr int kPenKind = 12;

}  // namespace

QMXDLPen::QMXDLPen(const uoDisplayItem_c* item) {
    if (!item || item->type != kPenKind) return;
    m_item = item;
    m_record = item->record<uoDisplayUserPen_c>();
}

int QMXDLPen::GetStyle(int* style) {
    if (!m_record) return 0;
    *style = static_cast<int>(m_record->style);
    return 1;
}

int QMXDLPen::GetName(QMXDLAPIString& name) {
    if (!m_record) return 0;
    name = QMXDLAPIString(EString(m_record->getName()));
    return 1;
}

}  // namespace qmdl
