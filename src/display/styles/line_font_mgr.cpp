/*
 * Loads a document's line fonts into a map keyed by type name, then adds or replaces entries
 * according to the archive version. Both the reading and the upgrade store through put, which
 * takes ownership and sets aside any font it displaces. The upgrade must come last, because it
 * counts the fonts read and copies from some of them. Lookups hand out copies of name and width,
 * never the stored objects.
 */
#include "display/styles/line_font_mgr.h"

#include <iterator>

#include "display/styles/line_font_defaults.h"
#include "foundation/version_registry.h"
#include "framework/archive.h"

namespace qmdl {

namespace {

// Upgrades of older files, in the order they apply.
constexpr int kCenterlinesFrom = 197;
constexpr int kCrosshatchFrom = 204;
constexpr int kCosmeticThreadFrom = 922;
constexpr int kTanHiddenFrom = 1298;
// Inclusive, unlike the From gates: version 1902 itself still gets the upgrade, whereas version
// 2020 no longer gets that of kBreakLinesFrom.
constexpr int kExplodelinesAfter = 1902;
constexpr int kExplodelinesMaxFonts = 13;
constexpr int kBreakLinesFrom = 2020;

}  // namespace

IMPLEMENT_SERIAL_RECORD(uiLineFontMgr_c, CObject, VERSIONABLE_SCHEMA | 1)

uiLineFontMgr_c::~uiLineFontMgr_c() { clear(); }

// The maps hold raw pointers, so their configs are deleted before the entries go. A replaced font
// is in m_replaced and no longer in m_fonts, so it is freed once.
void uiLineFontMgr_c::clear() noexcept {
    for (auto& [name, config] : m_fonts) delete config;
    m_fonts.RemoveAll();
    for (auto& [name, config] : m_otherFonts) delete config;
    m_otherFonts.RemoveAll();
    m_replaced.clear();
}

void uiLineFontMgr_c::put(const CString& typeName, std::unique_ptr<uiLFConfig_c> config) {
    uiLFConfig_c*& slot = m_fonts[typeName];
    if (slot) m_replaced.emplace_back(slot);
    // Released only after the steps that can throw, so a failure above still frees the new config.
    slot = config.release();
}

void uiLineFontMgr_c::putDefault(const char16_t* typeName, const char16_t* lineType, qmLineWeights_e weight) {
    put(typeName, std::make_unique<uiLFConfig_c>(CString(lineType), weight, 0));
}

void uiLineFontMgr_c::putCopyOr(const char16_t* typeName, const char16_t* source, const char16_t* lineType) {
    uiLFConfig_c* found = nullptr;
    if (m_fonts.Lookup(source, found) && found) {
        // The pointer constructor copies name and width but leaves the value at 0, unlike the copy
        // constructor.
        put(typeName, std::make_unique<uiLFConfig_c>(found));
    } else {
        putDefault(typeName, lineType, qmLineWeight0);
    }
}

int uiLineFontMgr_c::getLineFont(const CString& typeName, uiLFConfig_c* out) const {
    uiLFConfig_c* config = nullptr;
    if (!m_fonts.Lookup(typeName, config) || !config) return 0;
    config->copyNameAndWidthTo(out);
    return 1;
}

int uiLineFontMgr_c::getLineFontByIndex(int i, uiLFConfig_c* out) const {
    if (i < 0 || i >= m_fonts.GetCount()) return 0;
    // Walks the map from its start, so the cost grows with i. The config needs no null test, as
    // the callers of put pass only existing ones.
    std::next(m_fonts.begin(), i)->second->copyNameAndWidthTo(out);
    return 1;
}

void uiLineFontMgr_c::Serialize(CArchive& ar) {
    if (!ar.IsLoading()) return;
    WORD count;
    ar >> count;
    for (WORD i = 0; i < count; ++i) {
        CString key;
        ar >> key;
        std::unique_ptr<uiLFConfig_c> config(
            static_cast<uiLFConfig_c*>(ar.ReadObject(RUNTIME_CLASS(uiLFConfig_c))));
        // A null font gives the type no entry.
        if (!config) continue;
        // A font stored without a line type name takes the default of its type: key "Hidden" gives
        // "HIDDEN" at weight 0, whatever width was read. An unknown key leaves the font as read.
        if (config->getName().IsEmpty()) {
            const int type = uiLineFontDefaults_c::getLineFontTypeIndex(key);
            if (type >= 0) {
                config->setName(uiLineFontDefaults_c::getDefaultLineType(type));
                config->setWidth(utLineWidth_c(qmLineWeight0));
            }
        }
        put(key, std::move(config));
    }
    upgrade(getArchiveVersion(ar));
}

void uiLineFontMgr_c::upgrade(int version) {
    // putDefault replaces a font the file already stored under that name; it does not merely fill
    // gaps.
    if (version < kCenterlinesFrom) putDefault(u"Centerlines", u"CENTER", qmLineWeight0);
    if (version < kCrosshatchFrom) putDefault(u"Crosshatch", u"CONTINUOUS", qmLineWeight0);
    if (version < kCosmeticThreadFrom) putDefault(u"CosmeticThread", u"DUMMYTHREAD", qmLineWeight0);
    if (version < kTanHiddenFrom) {
        putCopyOr(u"TanHidden", u"TanVisible", u"PHANTOM");
        putDefault(u"ViewArrow", u"HIDDEN", qmLineWeight1);
    }
    // The count includes fonts added just above. A version 1200 file with 11 fonts, lacking
    // "TanHidden" and "ViewArrow", has 13 by now and gets "Explodelines"; with 12 it would have 14
    // and not get it. "BreakLines" is added after this test so that it does not count.
    if (version <= kExplodelinesAfter && m_fonts.GetCount() <= kExplodelinesMaxFonts)
        putDefault(u"Explodelines", u"PHANTOM", qmLineWeight0);
    if (version < kBreakLinesFrom) putCopyOr(u"BreakLines", u"Section", u"HIDDEN");
}

}  // namespace qmdl
