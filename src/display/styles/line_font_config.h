// One line font: the line type name ("CONTINUOUS", "HIDDEN", ...), the line
// width and a stored value.
#pragma once

#include "display/styles/line_width.h"
#include "framework/cstring.h"
#include "framework/object.h"

namespace qmdl {

class uiLFConfig_c : public CObject {
    DECLARE_SERIAL(uiLFConfig_c)

public:
    uiLFConfig_c(const wchar_t* name, qmLineWeights_e weight, int value);
    uiLFConfig_c(const CString& name, qmLineWeights_e weight, int value);
    // "Visible", standard weight 0 and value 0; then the source's name and
    // width when there is a source (never its value).
    explicit uiLFConfig_c(const uiLFConfig_c* source = nullptr);
    uiLFConfig_c(const uiLFConfig_c& other) = default;
    uiLFConfig_c& operator=(const uiLFConfig_c& other) = default;
    ~uiLFConfig_c() override = default;

    const CString& getName() const { return m_name; }
    void setName(const CString& name) { m_name = name; }
    utLineWidth_c getWidth() const { return m_width; }
    void setWidth(const utLineWidth_c& width) { m_width = width; }
    int getValue() const { return m_value; }
    // What a line-font lookup hands out: the name and the width, not the
    // value. A null out takes nothing.
    void copyNameAndWidthTo(uiLFConfig_c* out) const {
        if (!out) return;
        out->m_name = m_name;
        out->m_width = m_width;
    }

    // Reads only; storing writes nothing.
    void Serialize(CArchive& ar) override;

private:
    CString m_name;
    utLineWidth_c m_width;
    int m_value = 0;
};

}  // namespace qmdl
