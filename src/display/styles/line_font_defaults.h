// The line-font types (visible edges, hidden edges, sketch lines, ...) with
// the built-in default line font of each.
#pragma once

#include <memory>

#include "display/styles/line_font_config.h"
#include "framework/cstring.h"
#include "framework/maps.h"

namespace qmdl {

class uiLineFontDefaults_c {
public:
    static constexpr int kLineFontTypeCount = 34;

    // One config per distinct type name: the type's default line type with
    // weight 1 for "Visible" and 0 for the others. The fifteen unnamed types
    // share the empty key, so 20 entries.
    uiLineFontDefaults_c();
    ~uiLineFontDefaults_c();
    uiLineFontDefaults_c(const uiLineFontDefaults_c&) = delete;
    uiLineFontDefaults_c& operator=(const uiLineFontDefaults_c&) = delete;

    // The type name and the default line type of type i (0 to 33); empty
    // for other i.
    static const char16_t* getLineFontTypeName(int i);
    static const char16_t* getDefaultLineType(int i);
    // The first type whose name equals name exactly, or -1.
    static int getLineFontTypeIndex(const CString& name);

    // Copies the name and width of the type's config into out and answers
    // non-zero; 0 and out unchanged when the type is unknown.
    int getLineFont(const CString& typeName, uiLFConfig_c* out) const;
    int getCount() const { return m_fonts.GetCount(); }

private:
    void clear() noexcept;

    CMap<CString, const CString&, uiLFConfig_c*, uiLFConfig_c*> m_fonts;
};

}  // namespace qmdl
