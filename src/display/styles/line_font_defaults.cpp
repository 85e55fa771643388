/*
 * Holds two constant tables, one of type names and one of default line types, and builds from them
 * a map of type name to line font. The static lookups read the tables directly and need no object,
 * while getLineFont searches the map built by the constructor. The map holds raw pointers that
 * this class owns, so they are freed through clear.
 */
#include "display/styles/line_font_defaults.h"

namespace qmdl {

namespace {

constexpr int kCount = uiLineFontDefaults_c::kLineFontTypeCount;

const char16_t* const kTypeNames[kCount] = {
    u"Visible",      u"Hidden",     u"Sketch",         u"Detail",      u"Section",      u"Dimensions",
    u"Centerlines",  u"Crosshatch", u"TanVisible",     u"DetailBorder", u"CosmeticThread", u"TanHidden",
    u"ViewArrow",    u"Explodelines", u"BreakLines",   u"*--SPACER--", u"*User Dashed", u"*User Phantom",
    u"*User Center", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"", u"",
};

// Paired with kTypeNames by index, so both tables must change together: entry 8 makes "TanVisible"
// a "PHANTOM" line. uiLineFontMgr_c::upgrade spells out its own line types, so a change here does
// not reach it.
const char16_t* const kDefaultLineTypes[kCount] = {
    u"CONTINUOUS", u"HIDDEN",   u"CONTINUOUS", u"CONTINUOUS", u"HIDDEN",      u"CONTINUOUS", u"CENTER",
    u"CONTINUOUS", u"PHANTOM",  u"CONTINUOUS", u"DUMMYTHREAD", u"PHANTOM",    u"HIDDEN",     u"PHANTOM",
    u"HIDDEN",     u"CONTINUOUS", u"HIDDEN",   u"PHANTOM",    u"CENTER",      u"", u"", u"", u"", u"", u"",
    u"", u"", u"", u"", u"", u"", u"", u"", u"",
};

}  // namespace

uiLineFontDefaults_c::uiLineFontDefaults_c() {
    try {
        for (int i = 0; i < kCount; ++i) {
            auto config = std::make_unique<uiLFConfig_c>(CString(kDefaultLineTypes[i]),
                                                         i == 0 ? qmLineWeight1 : qmLineWeight0, 0);
            // The map may throw while it adds the key; until release below, the unique_ptr still
            // owns the config and frees it.
            uiLFConfig_c*& slot = m_fonts[CString(kTypeNames[i])];
            // A later entry under the same key replaces the earlier one.
            delete slot;
            slot = config.release();
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the configs
        // stored so far are deleted here.
        clear();
        throw;
    }
}

uiLineFontDefaults_c::~uiLineFontDefaults_c() { clear(); }

void uiLineFontDefaults_c::clear() noexcept {
    for (auto& [name, config] : m_fonts) delete config;
    m_fonts.RemoveAll();
}

const char16_t* uiLineFontDefaults_c::getLineFontTypeName(int i) {
    return i >= 0 && i < kCount ? kTypeNames[i] : u"";
}

const char16_t* uiLineFontDefaults_c::getDefaultLineType(int i) {
    return i >= 0 && i < kCount ? kDefaultLineTypes[i] : u"";
}

int uiLineFontDefaults_c::getLineFontTypeIndex(const CString& name) {
    for (int i = 0; i < kCount; ++i)
        if (name == kTypeNames[i]) return i;
    return -1;
}

int uiLineFontDefaults_c::getLineFont(const CString& typeName, uiLFConfig_c* out) const {
    uiLFConfig_c* config = nullptr;
    // The lookup is by type name such as "Hidden", not by line type such as "HIDDEN". A null out
    // still answers 1 for a known type, with nothing copied.
    if (!m_fonts.Lookup(typeName, config) || !config) return 0;
    config->copyNameAndWidthTo(out);
    return 1;
}

}  // namespace qmdl
