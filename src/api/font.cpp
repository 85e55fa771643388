#include "api/font.h"

#include "api/annotation_values.h"
#include "display/items/display_item.h"
#include "display/items/font_item.h"

namespace qmdl {

namespace {

constexpr int kFlagBit8 = 0x100;

}  // namespace

QMXDLFont::QMXDLFont(const uoDisplayItem_c* item) {
    if (item && item->type == kFontKind && item->data) {
        m_item = item;
        m_record = item->record<uoDisplayFont_c>();
    }
}

int QMXDLFont::GetName(QMXDLAPIString& name) { return uoAnnotationText(m_record, name, &uoDisplayFont_c::getName); }

int QMXDLFont::GetHeight(double* height) {
    if (!m_record || !height) return 0;
    // Exactly -1.0 marks a height given by the point size (in that order of
    // operations: 0.01905 per 72 points); anything else, a not-a-number too,
    // is the height.
    *height = m_record->height == -1.0 ? m_record->pointSize * 0.01905 / 72.0 : m_record->height;
    return 1;
}

int QMXDLFont::IsFlagBit8Clear(int* value) {
    if (!m_record || !value) return 0;
    *value = (m_record->flags & kFlagBit8) == 0 ? 1 : 0;
    return 1;
}

int QMXDLFont::flagBit(int bit, int* value) const {
    if (!m_record || !value) return 0;
    *value = (m_record->flags >> bit) & 1;
    return 1;
}

}  // namespace qmdl
