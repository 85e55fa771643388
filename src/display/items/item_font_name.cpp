#include "display/items/item_font_name.h"

namespace qmdl {

namespace {
// Constant-initialised, so a source installed by another file's start-up
// code is never overwritten by this one's.
constinit uoFontNameSource g_fontNameSource = nullptr;
}  // namespace

void uoSetFontNameSource(uoFontNameSource source) { g_fontNameSource = source; }

uoFontNameSource uoGetFontNameSource() { return g_fontNameSource; }

CString uoGetStandInFontName() {
    const wchar_t* name = g_fontNameSource ? g_fontNameSource() : nullptr;
    return name ? CString(name) : CString();
}

}  // namespace qmdl
