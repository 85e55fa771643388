// The text annotation kinds: sketch texts, symbols and texts, thin views of
// one display item each. A text also hands out the font and line attributes
// last seen before it, and the string item that follows it.
//
// Every operation answers 1 when the annotation has its record (the values
// are written) and 0, writing nothing, when it has none or an out-parameter
// is null. Points are written into double[3] as x, y, z.
#pragma once

#include <memory>

#include "api/annotation_node.h"
#include "api/api_string.h"
#include "platform/export.h"

namespace qmdl {

class QMXDLFont;
class QMXIDLFont;
class uoDisplayItem_c;
struct uoDisplayLineAttributes_c;
struct uoDisplaySketchText_c;
struct uoDisplayString_c;
struct uoDisplaySymbol_c;
struct uoDisplayText_c;

// Type 8.
class QMDL_EXPORT QMXIDLAnnotationSketchText : public virtual QMXIDLAnnotationItem {
public:
    virtual int GetPosition(double position[3]) = 0;
    virtual int GetValue1(double* value) = 0;
    virtual int GetText(QMXDLAPIString& text) = 0;
};

// Type 19.
class QMDL_EXPORT QMXIDLAnnotationSymbol : public virtual QMXIDLAnnotationItem {
public:
    virtual int GetPosition(double position[3]) = 0;
    virtual int GetHasTransform(int* value) = 0;
    virtual int GetValue1(double* value) = 0;
    virtual int GetValue2(double* value) = 0;
    virtual int GetCharCount1(int* count) = 0;
    virtual int GetCharCount2(int* count) = 0;
    virtual int GetValue3(double* value) = 0;
    virtual int GetText1(QMXDLAPIString& text) = 0;
    virtual int GetText2(QMXDLAPIString& text) = 0;
};

// Type 18.
class QMDL_EXPORT QMXIDLAnnotationText : public virtual QMXIDLAnnotationItem {
public:
    virtual int GetText(QMXDLAPIString& text) = 0;
    virtual int GetPosition(double position[3]) = 0;
    // 1 when the text came after a text-flag-on item (and no flag-off one).
    virtual int GetTextFlag(int* flag) = 0;
    // The string item that followed the text: present = 1 and its text, or
    // present = 0 without one (answering 1 either way).
    virtual int GetSecondText(int* present, QMXDLAPIString& text) = 0;
    // The last font item before the text (a font without a record when there
    // was none); owned by the text.
    virtual int GetFont(QMXIDLFont** font) = 0;
    // The last line attributes' first word; 0 without line attributes.
    virtual int GetLineAttributeValue(int* value) = 0;
};

class QMDL_EXPORT QMXDLAnnotationSketchText final : public QMXIDLAnnotationSketchText, public QMXDLAnnotationItem {
public:
    explicit QMXDLAnnotationSketchText(const uoDisplayItem_c* item);
    int GetType() override;
    int GetPosition(double position[3]) override;
    int GetValue1(double* value) override;
    int GetText(QMXDLAPIString& text) override;

    // The item it was made for, or null when the item was not of its kind.
    const uoDisplayItem_c* getItem() const { return m_item; }

private:
    const uoDisplayItem_c* m_item = nullptr;
    const uoDisplaySketchText_c* m_record = nullptr;
};

class QMDL_EXPORT QMXDLAnnotationSymbol final : public QMXIDLAnnotationSymbol, public QMXDLAnnotationItem {
public:
    explicit QMXDLAnnotationSymbol(const uoDisplayItem_c* item);
    int GetType() override;
    int GetPosition(double position[3]) override;
    int GetHasTransform(int* value) override;
    int GetValue1(double* value) override;
    int GetValue2(double* value) override;
    int GetCharCount1(int* count) override;
    int GetCharCount2(int* count) override;
    int GetValue3(double* value) override;
    int GetText1(QMXDLAPIString& text) override;
    int GetText2(QMXDLAPIString& text) override;

    // The item it was made for, or null when the item was not of its kind.
    const uoDisplayItem_c* getItem() const { return m_item; }

private:
    const uoDisplayItem_c* m_item = nullptr;
    const uoDisplaySymbol_c* m_record = nullptr;
};

class QMDL_EXPORT QMXDLAnnotationText final : public QMXIDLAnnotationText, public QMXDLAnnotationItem {
public:
    // font and lineAttributes: the last font and line-attribute items seen
    // before the text, or null; each kept only when of its kind.
    QMXDLAnnotationText(const uoDisplayItem_c* item, const uoDisplayItem_c* font,
                        const uoDisplayItem_c* lineAttributes, int textFlag);
    ~QMXDLAnnotationText() override;
    int GetType() override;
    int GetText(QMXDLAPIString& text) override;
    int GetPosition(double position[3]) override;
    int GetTextFlag(int* flag) override;
    int GetSecondText(int* present, QMXDLAPIString& text) override;
    int GetFont(QMXIDLFont** font) override;
    int GetLineAttributeValue(int* value) override;

    // Attaches the string item that follows the text (kept only when it is
    // a string item). The font and line attributes that come with it are
    // the ones in force at the string; nothing reads them.
    void attachString(const uoDisplayItem_c* item, const uoDisplayItem_c* font, const uoDisplayItem_c* lineAttributes);

    // The item it was made for, or null when the item was not of its kind.
    const uoDisplayItem_c* getItem() const { return m_item; }

private:
    const uoDisplayItem_c* m_item = nullptr;
    const uoDisplayText_c* m_record = nullptr;
    const uoDisplayItem_c* m_fontItem = nullptr;
    const uoDisplayItem_c* m_lineAttributesItem = nullptr;
    int m_textFlag = 0;
    const uoDisplayItem_c* m_stringItem = nullptr;
    const uoDisplayString_c* m_string = nullptr;
    std::unique_ptr<QMXDLFont> m_font;
};

}  // namespace qmdl
