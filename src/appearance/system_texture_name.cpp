#include "appearance/system_texture_name.h"

#include <string_view>

#include "foundation/paths.h"

namespace qmdl {

namespace {

constexpr int kPrefixLength = static_cast<int>(std::char_traits<char16_t>::length(kSystemTexturePrefix));

bool isSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

}  // namespace

CString relocateTextureName(const CString& name, const CString& folder) {
    CString lower = name;
    lower.MakeLower();
    CString lowerFolder = folder;
    lowerFolder.MakeLower();
    const int p = lower.Find(lowerFolder);
    const int subfolder = folder.Find(u'\\', 1);
    if (p < 0 || subfolder < 0) return name;
    return CString(kSystemTexturePrefix) + name.Mid(p + subfolder);
}

CString resolveTextureName(const CString& stored, const CString& dataFolder) {
    if (!stored.view().starts_with(kSystemTexturePrefix)) return stored;
    std::u16string_view rest = stored.view().substr(kPrefixLength);
    if (dataFolder.IsEmpty()) {
        while (!rest.empty() && isSeparator(rest.front())) rest.remove_prefix(1);
        return CString(rest);
    }
    return dataFolder + CString(rest);
}

CString resolveTextureName(const CString& stored) {
    if (!stored.view().starts_with(kSystemTexturePrefix)) return stored;
    return resolveTextureName(stored, getDataFolder());
}

}  // namespace qmdl
