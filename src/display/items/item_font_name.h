// The font name that stands in for an empty one in the font items. The host
// decides it through its callbacks, which live in a layer above this one:
// that layer installs a source here, and font items ask through it.
#pragma once

#include "framework/cstring.h"

namespace qmdl {

// Answers the stand-in font name; may answer null.
using uoFontNameSource = const wchar_t* (*)();

// Makes source current (null: no source, the stand-in is empty).
void uoSetFontNameSource(uoFontNameSource source);
uoFontNameSource uoGetFontNameSource();
// The current source's answer; empty without a source or for a null answer.
CString uoGetStandInFontName();

}  // namespace qmdl
