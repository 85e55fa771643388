// The line visual of one polyline or pen: line type name, width, style
// number, visibility.
#pragma once

#include "display/styles/line_width.h"
#include "framework/cstring.h"

namespace qmdl {

class CArchive;

class moLineViz_c {
public:
    moLineViz_c() = default;

    // The number of the style named name (0 "UNKNOWN" ... 7 "CHAIN_THICK",
    // 8 the empty name), or -1.
    static int GetLineStyleEnum(const CString& name);
    // Sets the name to style number's name for 0 to 8 (the number itself is
    // not kept); other numbers change nothing.
    void setStyle(int number);

    const CString& getName() const { return m_name; }
    void setName(const CString& name) { m_name = name; }
    const utLineWidth_c& getWidth() const { return m_width; }
    void setWidth(const utLineWidth_c& width) { m_width = width; }
    int getStyle() const { return m_style; }
    int getVisible() const { return m_visible; }
    int getFlag() const { return m_flag; }

    // The line visual reader; reads only.
    void restore(CArchive& ar);

private:
    CString m_name;
    utLineWidth_c m_width;
    int m_style = -1;
    // Files without the field show their lines.
    int m_visible = 1;
    int m_flag = 0;
};

}  // namespace qmdl
