/*
 * Gives read access to display items of three kinds. Each constructor checks its item's kind once
 * and keeps the item and its record, or null for both when the kind differs. The getters then pass
 * that record to shared helpers, together with the field or member function to read, so the null
 * checks sit in one place. Items and records are borrowed and must outlive the annotation. The
 * third kind also carries neighbouring items, one of which is attached after construction.
 */
#include "api/annotation_texts.h"

#include "api/annotation_values.h"
#include "api/font.h"
#include "display/items/line_attribute_items.h"
#include "display/items/text_items.h"

namespace qmdl {

// Sketch text.

QMXDLAnnotationSketchText::QMXDLAnnotationSketchText(const uoDisplayItem_c* item)
    : m_item(uoAnnotationItem(item, kSketchTextKind)),
      m_record(uoAnnotationRecord<uoDisplaySketchText_c>(item, kSketchTextKind)) {}

// A constant that doesn't depend on the record, so an annotation made from an item of another kind
// still answers 8 while its other getters answer 0.
int QMXDLAnnotationSketchText::GetType() { return kSketchTextKind; }

int QMXDLAnnotationSketchText::GetPosition(double position[3]) {
    return uoAnnotationPoint(m_record, position, &uoDisplaySketchText_c::position);
}

int QMXDLAnnotationSketchText::GetValue1(double* value) {
    return uoAnnotationValue(m_record, value, &uoDisplaySketchText_c::value1);
}

int QMXDLAnnotationSketchText::GetText(QMXDLAPIString& text) {
    // The text is taken by reference, so a missing record is the sole cause of a 0 here, and the
    // caller's string then keeps its old content.
    return uoAnnotationText(m_record, text, &uoDisplaySketchText_c::getText);
}

// Symbol.

QMXDLAnnotationSymbol::QMXDLAnnotationSymbol(const uoDisplayItem_c* item)
    : m_item(uoAnnotationItem(item, kSymbolKind)), m_record(uoAnnotationRecord<uoDisplaySymbol_c>(item, kSymbolKind)) {}

int QMXDLAnnotationSymbol::GetType() { return kSymbolKind; }

int QMXDLAnnotationSymbol::GetPosition(double position[3]) {
    return uoAnnotationPoint(m_record, position, &uoDisplaySymbol_c::position);
}

int QMXDLAnnotationSymbol::GetHasTransform(int* value) {
    // The helper casts the stored field to the type of the out-parameter, here int.
    return uoAnnotationValue(m_record, value, &uoDisplaySymbol_c::hasTransform);
}

int QMXDLAnnotationSymbol::GetValue1(double* value) {
    return uoAnnotationValue(m_record, value, &uoDisplaySymbol_c::value1);
}

int QMXDLAnnotationSymbol::GetValue2(double* value) {
    return uoAnnotationValue(m_record, value, &uoDisplaySymbol_c::value2);
}

int QMXDLAnnotationSymbol::GetCharCount1(int* count) {
    return uoAnnotationValue(m_record, count, &uoDisplaySymbol_c::charCount1);
}

int QMXDLAnnotationSymbol::GetCharCount2(int* count) {
    return uoAnnotationValue(m_record, count, &uoDisplaySymbol_c::charCount2);
}

int QMXDLAnnotationSymbol::GetValue3(double* value) {
    return uoAnnotationValue(m_record, value, &uoDisplaySymbol_c::value3);
}

int QMXDLAnnotationSymbol::GetText1(QMXDLAPIString& text) {
    return uoAnnotationText(m_record, text, &uoDisplaySymbol_c::getText1);
}

int QMXDLAnnotationSymbol::GetText2(QMXDLAPIString& text) {
    return uoAnnotationText(m_record, text, &uoDisplaySymbol_c::getText2);
}

// Text.

QMXDLAnnotationText::QMXDLAnnotationText(const uoDisplayItem_c* item, const uoDisplayItem_c* font,
                                         const uoDisplayItem_c* lineAttributes, int textFlag)
    : m_item(uoAnnotationItem(item, kTextKind)),
      m_record(uoAnnotationRecord<uoDisplayText_c>(item, kTextKind)),
      m_fontItem(uoAnnotationItem(font, kFontKind)),
      m_lineAttributesItem(uoAnnotationItem(lineAttributes, kLineAttributesKind)),
      m_textFlag(textFlag) {}

// Defined here, where font.h is included: the header only forward-declares QMXDLFont, and
// unique_ptr needs the complete type to delete it.
QMXDLAnnotationText::~QMXDLAnnotationText() = default;

int QMXDLAnnotationText::GetType() { return kTextKind; }

int QMXDLAnnotationText::GetText(QMXDLAPIString& text) {
    return uoAnnotationText(m_record, text, &uoDisplayText_c::getText);
}

int QMXDLAnnotationText::GetPosition(double position[3]) {
    return uoAnnotationPoint(m_record, position, &uoDisplayText_c::position);
}

int QMXDLAnnotationText::GetTextFlag(int* flag) {
    // The flag is held by the annotation and the lambda ignores the record. Going through the
    // helper still makes a text without a record answer 0, like the other getters.
    return uoAnnotationValue(m_record, flag, [this](const uoDisplayText_c&) { return m_textFlag; });
}

int QMXDLAnnotationText::GetSecondText(int* present, QMXDLAPIString& text) {
    // Tested by hand because two outputs are written. An answer of 1 means that present was set,
    // not that a string exists.
    if (!m_record || !present) return 0;
    *present = m_string ? 1 : 0;
    // Without a string the caller's text is left as it was, so present has to be read before the
    // text is used.
    if (m_string) text = QMXDLAPIString(EString(m_string->getText()));
    return 1;
}

int QMXDLAnnotationText::GetFont(QMXIDLFont** font) {
    if (!m_record || !font) return 0;
    // Made on the first request and kept, so later calls hand out the same pointer, which dies
    // with this text. A null m_fontItem still yields a font object.
    if (!m_font) m_font = std::make_unique<QMXDLFont>(m_fontItem);
    *font = m_font.get();
    return 1;
}

int QMXDLAnnotationText::GetLineAttributeValue(int* value) {
    // Resolved at each call, since only the item is stored. Null attributes give the value 0 with
    // the answer 1; the answer 0 is left for a missing text record or a null value.
    const auto* attributes = uoAnnotationRecord<uoDisplayLineAttributes_c>(m_lineAttributesItem, kLineAttributesKind);
    return uoAnnotationValue(m_record, value, [attributes](const uoDisplayText_c&) {
        return attributes ? static_cast<int>(attributes->word1) : 0;
    });
}

void QMXDLAnnotationText::attachString(const uoDisplayItem_c* item, const uoDisplayItem_c*, const uoDisplayItem_c*) {
    // Both members are overwritten, so the last call wins, and an item of another kind clears a
    // string attached earlier.
    m_stringItem = uoAnnotationItem(item, kStringKind);
    m_string = uoAnnotationRecord<uoDisplayString_c>(item, kStringKind);
}

}  // namespace qmdl
