#include "appearance/system_texture_name.h"

#include <string_view>

#include "foundation/paths.h"
#include "platform/utf16_case.h"

namespace qmdl {

namespace {

constexpr int kPrefixLength = static_cast<int>(std::char_traits<char16_t>::length(kSystemTexturePrefix));

bool isSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// The rest of a relocated name names a file under the local data folder, so
// it gets the host's separator: a folder of this host followed by Windows
// separators would name no file here.
CString nativeRest(std::u16string_view rest) {
    std::u16string text(rest);
    for (char16_t& c : text)
        if (c == u'\\') c = u'/';
    return CString(text);
}

}  // namespace

bool relocateTextureName(CString& name, std::u16string_view folder) {
    const std::size_t subfolder = folder.find(u'\\', 1);
    if (folder.empty() || folder[0] != u'\\' || subfolder == std::u16string_view::npos) return false;
    const std::u16string_view text = name.view();
    if (text.size() < folder.size()) return false;
    // The first position where the name, lower-cased, holds the folder.
    // The folder begins with a backslash, which no other unit lower-cases to.
    for (std::size_t p = 0; p + folder.size() <= text.size(); ++p) {
        if (text[p] != folder[0]) continue;
        std::size_t k = 1;
        while (k < folder.size() && ToLowerUnit(text[p + k]) == ToLowerUnit(folder[k])) ++k;
        if (k < folder.size()) continue;
        name = CString(kSystemTexturePrefix) + CString(text.substr(p + subfolder));
        return true;
    }
    return false;
}

CString resolveTextureName(const CString& stored, const CString& dataFolder) {
    if (!stored.view().starts_with(kSystemTexturePrefix)) return stored;
    std::u16string_view rest = stored.view().substr(kPrefixLength);
    if (dataFolder.IsEmpty()) {
        while (!rest.empty() && isSeparator(rest.front())) rest.remove_prefix(1);
        return nativeRest(rest);
    }
    return dataFolder + nativeRest(rest);
}

CString resolveTextureName(const CString& stored) {
    if (!stored.view().starts_with(kSystemTexturePrefix)) return stored;
    return resolveTextureName(stored, getDataFolder());
}

}  // namespace qmdl
