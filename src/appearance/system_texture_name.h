// Texture file names under the installation's data folder are stored in a
// relocatable form: "<SystemTexture>" followed by the name from the data
// folder's subfolder on, resolved against the data folder when asked for.
#pragma once

#include <string_view>

#include "framework/cstring.h"

namespace qmdl {

inline constexpr char16_t kSystemTexturePrefix[] = u"<SystemTexture>";

// The folders whose names are relocated, as they appear in stored names.
inline constexpr char16_t kGraphicsTextureFolder[] = u"\\data\\graphics\\";
inline constexpr char16_t kImagesTextureFolder[] = u"\\data\\images\\";

// When name holds folder (ignoring case), replaces it by the prefix followed
// by the name from the folder's second backslash on and answers true:
// "C:\P\Data\Graphics\a.png" with "\data\graphics\" becomes
// "<SystemTexture>\Graphics\a.png". Otherwise the name stays; false.
bool relocateTextureName(CString& name, std::u16string_view folder);

// A name that begins with the prefix: dataFolder followed by the rest, which
// keeps its leading separator, all of the rest's separators in the host's
// form ('/'); with an empty dataFolder the rest without its leading
// separators, so that it does not read as a path from the root.
// Any other name (the prefix elsewhere in it included) as it is.
CString resolveTextureName(const CString& stored, const CString& dataFolder);
// The same against the installation's data folder (getDataFolder).
CString resolveTextureName(const CString& stored);

}  // namespace qmdl
