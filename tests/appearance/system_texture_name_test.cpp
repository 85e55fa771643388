// Relocatable texture names: the stored form and its resolution against the
// data folder.
#include <gtest/gtest.h>

#include "appearance/system_texture_name.h"
#include "foundation/paths.h"

namespace qmdl {
namespace {

TEST(SystemTextureName, Relocation) {
    const struct {
        const char16_t* name;
        const char16_t* folder;
        const char16_t* stored;
    } cases[] = {
        {u"C:\\P\\V\\Data\\Graphics\\a.png", kGraphicsTextureFolder, u"<SystemTexture>\\Graphics\\a.png"},
        {u"C:\\P\\V\\data\\images\\b\\c.bmp", kImagesTextureFolder, u"<SystemTexture>\\images\\b\\c.bmp"},
        {u"\\DATA\\IMAGES\\", kImagesTextureFolder, u"<SystemTexture>\\IMAGES\\"},
        {u"C:\\P\\V\\data\\images\\b.bmp", kGraphicsTextureFolder, u"C:\\P\\V\\data\\images\\b.bmp"},
        {u"C:\\P\\V\\data\\graphicsX\\a.png", kGraphicsTextureFolder, u"C:\\P\\V\\data\\graphicsX\\a.png"},
        {u"", kGraphicsTextureFolder, u""},
        {u"\\data\\graphics", kGraphicsTextureFolder, u"\\data\\graphics"},
        {u"x\\data\\graphics\\", kGraphicsTextureFolder, u"<SystemTexture>\\graphics\\"},
    };
    for (const auto& c : cases) {
        CString name(c.name);
        const bool relocated = relocateTextureName(name, c.folder);
        EXPECT_EQ(relocated, CString(c.stored) != CString(c.name)) << CString(c.name).ToUtf8();
        EXPECT_EQ(name, CString(c.stored)) << CString(c.name).ToUtf8();
    }
}

TEST(SystemTextureName, ResolutionAgainstAFolder) {
    const struct {
        const char16_t* stored;
        const char16_t* dataFolder;
        const char16_t* resolved;
    } cases[] = {
        // The rest names a file under the local folder: the host's separators.
        {u"<SystemTexture>\\graphics\\a.png", u"/opt/P/V/Data", u"/opt/P/V/Data/graphics/a.png"},
        {u"<SystemTexture>/graphics\\b\\a.png", u"/opt/P/V/Data", u"/opt/P/V/Data/graphics/b/a.png"},
        // No data folder: the rest, not a path from the root.
        {u"<SystemTexture>\\graphics\\a.png", u"", u"graphics/a.png"},
        {u"<SystemTexture>\\\\a.png", u"", u"a.png"},
        {u"<SystemTexture>", u"/D", u"/D"},
        // The prefix anywhere else is part of the name.
        {u"C:\\x<SystemTexture>\\a.png", u"/D", u"C:\\x<SystemTexture>\\a.png"},
        {u"<SYSTEMTEXTURE>\\a.png", u"/D", u"<SYSTEMTEXTURE>\\a.png"},
        {u"<SystemTextur", u"/D", u"<SystemTextur"},
        // Stored relative and absolute names stay as they are.
        {u"textures\\a.png", u"/D", u"textures\\a.png"},
        {u"C:\\textures\\a.png", u"/D", u"C:\\textures\\a.png"},
        {u"", u"/D", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolveTextureName(CString(c.stored), CString(c.dataFolder)), CString(c.resolved))
            << CString(c.stored).ToUtf8() << " in " << CString(c.dataFolder).ToUtf8();
}

TEST(SystemTextureName, ResolutionUsesTheInstallationsDataFolder) {
    const CString stored(u"<SystemTexture>\\graphics\\a.png");
    EXPECT_EQ(resolveTextureName(stored), resolveTextureName(stored, getDataFolder()));
    EXPECT_EQ(resolveTextureName(CString(u"C:\\a.png")), CString(u"C:\\a.png"));
}

}  // namespace
}  // namespace qmdl
