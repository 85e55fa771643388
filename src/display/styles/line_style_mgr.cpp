/*
 * Turns line-type definition text into line style objects, and can instead load such objects from
 * an archive. Styles are kept in the order they were added, and their position is the index used
 * by the lookups and as the key for kit names. The built-in table passes through the same parser
 * as any other lines. The manager owns the styles, and the pointers it hands out last until
 * restore or its destruction.
 */
#include "display/styles/line_style_mgr.h"

#include <cstdlib>
#include <string>

#include "framework/archive.h"
#include "platform/c_locale.h"

namespace qmdl {

namespace {

// The built-in line types, in the form of a line-type definition file.
constexpr const char16_t* kBuiltInLineTypes[] = {
    u"*CONTINUOUS,Solid",
    u"A,12",
    u"*HIDDEN,Dashed",
    u"A,.25,-.125",
    u"*PHANTOM,Phantom",
    u"A,1.25,-.25,.25,-.25,.25,-.25",
    u"*CHAIN,Chain",
    u"A,1.25,-.25,.25,-.25",
    u"*CENTER,Center",
    u"A,3,-.25,.25,-.25",
    u"*STITCH,Stitch",
    u"A,0,-.125",
    u"*CHAIN_THICK,Thin/Thick Chain",
    u"A,1.25,-.25,.25,-.25",
    u"B,THICKENDS",
};

// A length token as the C library's "%lf" scans it, in the C locale
// whatever the host's; a token that does not scan counts as 1.0.
double scanLength(const CString& token) {
    // The scan stops at the first character that does not fit, so "12x" gives 12 and "-.125" gives
    // -0.125. An end pointer still at the start means that nothing was scanned.
    const std::string text = token.ToUtf8();
    char* end = nullptr;
    const double value = strtod_l(text.c_str(), &end, Utf8CLocale());
    return end == text.c_str() ? 1.0 : value;
}

CString withoutLineBreak(CString line) {
    // Loops because a line may end in both characters: "A,12\r\n" becomes "A,12".
    while (!line.IsEmpty() && (line[line.GetLength() - 1] == u'\n' || line[line.GetLength() - 1] == u'\r'))
        line = line.Left(line.GetLength() - 1);
    return line;
}

}  // namespace

moLineStyle_c* apLineStyleMgr_c::getLineStyle(int i) const {
    if (i < 0 || i >= getNumOfLineStyles()) return nullptr;
    return m_styles[static_cast<std::size_t>(i)].get();
}

int apLineStyleMgr_c::getLineIndex(const CString& name) const {
    // With duplicate names the earliest style wins, so a style appended later under a known name
    // is reached only by its index.
    for (std::size_t i = 0; i < m_styles.size(); ++i)
        if (m_styles[i]->getName().CompareNoCase(name) == 0) return static_cast<int>(i);
    return -1;
}

void apLineStyleMgr_c::addKitLineName(int index, const CString& name) { m_kitNames[index] = name; }

CString apLineStyleMgr_c::getKitLineName(int index) { return m_kitNames[index]; }

// An unknown style name gives index -1, which is then used as a key like any other.
CString apLineStyleMgr_c::getKitLineName(const CString& styleName) { return getKitLineName(getLineIndex(styleName)); }

void apLineStyleMgr_c::loadBuiltInStyles() {
    // Appends without clearing, so a second call adds the same styles again.
    iLoadLineTypeLines(kBuiltInLineTypes, std::size(kBuiltInLineTypes));
}

void apLineStyleMgr_c::iLoadLineTypeLines(const char16_t* const* lines, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
        // A line read from a file ends in a line break; only that is cut.
        const CString line = withoutLineBreak(CString(lines[k]));
        if (line.IsEmpty()) continue;
        const char16_t lead = line[0];
        if (lead == u'*') {
            const CString header = line.Mid(1);
            const int comma = header.Find(u',');
            // Find gives -1 without a comma and 0 when the name is empty; neither header starts a
            // style.
            if (comma < 1) continue;
            const std::wstring name = header.Left(comma).ToWide();
            const std::wstring description = header.Mid(comma + 1).ToWide();
            m_styles.push_back(std::make_unique<moLineStyle_c>(name.c_str(), description.c_str()));
            continue;
        }
        const bool thick = lead == u'B' || lead == u'b';
        // A pattern needs its letter, a separator and at least one more character, and a style to
        // add to. The separator itself is not checked, since Mid(2) just skips it.
        if (!(thick || lead == u'A' || lead == u'a') || line.GetLength() < 3 || m_styles.empty()) continue;
        moLineStyle_c& style = *m_styles.back();
        const CString pattern = line.Mid(2);
        // Tested before the tokens are read, as scanLength would otherwise turn the word into a
        // segment of length 1.0.
        if (pattern.CompareNoCase(CString(u"THICKENDS")) == 0) {
            style.setThickEnds();
            continue;
        }
        if (thick) style.setThickEnds();
        int position = 0;
        // Tokenize moves position forward and makes it negative when no token is left. For the
        // "CHAIN" pattern "1.25,-.25,.25,-.25" this adds four segments with a total length of 2.0.
        for (CString token = pattern.Tokenize(CString(u","), position); position >= 0;
             token = pattern.Tokenize(CString(u","), position))
            style.addSegment(scanLength(token));
    }
}

void apLineStyleMgr_c::restore(CArchive& ar) {
    m_styles.clear();
    int n;
    ar >> n;
    // A zero or negative count reads nothing. Null objects are skipped, so later styles move down
    // and fewer than n may be held.
    for (; n > 0; --n) {
        // Held at once, so that a failure to store it frees it.
        std::unique_ptr<moLineStyle_c> style(static_cast<moLineStyle_c*>(ar.ReadObject(RUNTIME_CLASS(moLineStyle_c))));
        if (style) m_styles.push_back(std::move(style));
    }
}

}  // namespace qmdl
