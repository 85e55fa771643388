// The document's line styles, and the names under which a graphics kit
// knows them. The document starts with the built-in styles; a drawing's
// archive may replace them with its stored ones.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <vector>

#include "display/styles/line_style.h"
#include "framework/cstring.h"
#include "platform/export.h"

namespace qmdl {

class CArchive;

class QMDL_EXPORT apLineStyleMgr_c {
public:
    apLineStyleMgr_c() = default;
    ~apLineStyleMgr_c() = default;
    apLineStyleMgr_c(const apLineStyleMgr_c&) = delete;
    apLineStyleMgr_c& operator=(const apLineStyleMgr_c&) = delete;

    int getNumOfLineStyles() const { return static_cast<int>(m_styles.size()); }
    // Null when i is out of range.
    moLineStyle_c* getLineStyle(int i) const;
    // The first style whose name equals name ignoring case, else -1.
    int getLineIndex(const CString& name) const;

    // Stores name under the style index, replacing.
    void addKitLineName(int index, const CString& name);
    // The name under the index; empty when there is none (and an empty entry
    // is made for it).
    CString getKitLineName(int index);
    CString getKitLineName(const CString& styleName);

    // Appends the styles of the fifteen built-in line-type lines.
    void loadBuiltInStyles();
    // Parses lines of the line-type definition form: a header "*NAME,
    // description" starts a style, a pattern "A,v1,v2,..." (or "B,...", or
    // "A,THICKENDS") adds to the last one.
    void iLoadLineTypeLines(const char16_t* const* lines, std::size_t count);

    // Deletes the styles held, then reads an int count and that many
    // objects of the style class, appending each one that is not null.
    void restore(CArchive& ar);

private:
    std::vector<std::unique_ptr<moLineStyle_c>> m_styles;
    std::map<int, CString> m_kitNames;
};

}  // namespace qmdl
