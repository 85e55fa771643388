// A document's line fonts by line-font type name, as its archive stores
// them, with the fonts that older files lack added.
#pragma once

#include <memory>
#include <vector>

#include "display/styles/line_font_config.h"
#include "framework/cstring.h"
#include "framework/maps.h"
#include "framework/object.h"

namespace qmdl {

class uiLineFontMgr_c : public CObject {
    DECLARE_SERIAL(uiLineFontMgr_c)

public:
    uiLineFontMgr_c() = default;
    ~uiLineFontMgr_c() override;
    uiLineFontMgr_c(const uiLineFontMgr_c&) = delete;
    uiLineFontMgr_c& operator=(const uiLineFontMgr_c&) = delete;

    // Copies the name and width of the type's font into out and answers
    // non-zero; 0 and out unchanged when the manager has no such type.
    int getLineFont(const CString& typeName, uiLFConfig_c* out) const;
    int getNumLineFonts() const { return m_fonts.GetCount(); }
    // The font at position i, counting from 0 in ascending order of the type
    // names' UTF-16 code units (so the same on every run): its name and
    // width copied into out, and 1. 0 and out unchanged when i is outside
    // 0 .. count - 1.
    int getLineFontByIndex(int i, uiLFConfig_c* out) const;

    // Reads only; storing writes nothing.
    void Serialize(CArchive& ar) override;

private:
    using FontMap = CMap<CString, const CString&, uiLFConfig_c*, uiLFConfig_c*>;

    // Stores config under typeName, deleting the config it replaces.
    void put(const CString& typeName, std::unique_ptr<uiLFConfig_c> config);
    void putDefault(const char16_t* typeName, const char16_t* lineType, qmLineWeights_e weight);
    // A copy of the font under source when there is one, else the default.
    void putCopyOr(const char16_t* typeName, const char16_t* source, const char16_t* lineType);
    void upgrade(int version);
    void clear() noexcept;

    FontMap m_fonts;
    // Replaced fonts, kept until the manager goes: the archive's table still
    // names the ones it read.
    std::vector<std::unique_ptr<uiLFConfig_c>> m_replaced;
    // Kept beside the fonts by the programs; reading leaves it empty.
    FontMap m_otherFonts;
};

}  // namespace qmdl
