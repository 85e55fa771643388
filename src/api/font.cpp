#include "api/font.h"

#include "display/display_item.h"
#include "display/font_item.h"

namespace qmdl {

namespace {

constexpr int kFontKind = 10;
// A height of -1 gives the height by the point size: points of 1/72 inch,
// of 0.01905 metres (three quarters of an inch) per 72 points.
constexpr double kUnsetHeight = -1.0;
constexpr double kMetresPer72Points = 0.01905;
constexpr int kBit8 = 0x100;

}  // namespace

QMXDLFont::QMXDLFont(const uoDisplayItem_c* item) {
    if (!item || item->type != kFontKind) return;
    m_item = item;
    m_record = item->record<uoDisplayFont_c>();
}

int QMXDLFont::GetName(QMXDLAPIString& name) {
    if (!m_record) return 0;
    name = QMXDLAPIString(EString(m_record->getName()));
    return 1;
}

int QMXDLFont::GetHeight(double* height) {
    if (!m_record) return 0;
    *height = m_record->height == kUnsetHeight ? m_record->pointSize * kMetresPer72Points / 72.0 : m_record->height;
    return 1;
}

int QMXDLFont::flagBit(int bit, int* value) const {
    if (!m_record) return 0;
    *value = (m_record->flags >> bit) & 1;
    return 1;
}

int QMXDLFont::IsFlagBit8Clear(int* value) {
    if (!m_record) return 0;
    *value = (m_record->flags & kBit8) == 0 ? 1 : 0;
    return 1;
}

}  // namespace qmdl
