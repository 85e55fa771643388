// The record encoders of the fixtures, pinned to bytes transcribed from the
// record layouts.
#include <gtest/gtest.h>

#include "fixtures/appearance_records.h"

namespace qmdl::fixtures {
namespace {

std::string hexOf(const ArchiveWriter& w) { return ToHex(w.bytes()); }

TEST(AppearanceRecordsGolden, Texture) {
    TextureRecord r;
    r.scale[0] = 1.0;
    r.scale[1] = 2.0;
    r.range[0] = r.range[1] = r.range[2] = 0.0;
    r.range[3] = 0.5;
    r.dir0[0] = 1.0;
    r.dir0[1] = r.dir0[2] = 0.0;
    r.dir1[1] = 1.0;
    r.dir1[0] = r.dir1[2] = 0.0;
    r.angle = 90.0;
    r.fileName = u"a.png";
    r.renderMode = -1;
    r.ignoreColorMaterial = 1;
    r.transX = 0.25;
    r.transY = -1.0;
    const std::string before =
        "000000000000F03F 0000000000000040"                                     // scale
        "0000000000000000 0000000000000000 0000000000000000 000000000000E03F"  // ranges
        "000000000000F03F 0000000000000000 0000000000000000"                   // direction 0
        "0000000000000000 000000000000F03F 0000000000000000"                   // direction 1
        "0000000000805640"                                                     // angle 90
        "FFFEFF05 6100 2E00 7000 6E00 6700"                                    // "a.png", wide
        "FFFF"                                                                 // render mode -1
        "01000000";                                                            // ignore colour
    ArchiveWriter old;
    writeTexture(old, r, 3869);
    EXPECT_EQ(hexOf(old), ToHex(FromHex(before)));
    ArchiveWriter current;
    writeTexture(current, r, 3870);
    EXPECT_EQ(hexOf(current), ToHex(FromHex(before + "000000000000D03F 000000000000F0BF")));
}

TEST(AppearanceRecordsGolden, Appearance) {
    AppearanceRecord r;
    r.idLow = 1;
    r.idHigh = 2;
    r.gmShaderName = u"tx";
    r.textureMappingMode = 4;
    r.materialColor2 = 0xFF;
    r.uDir[0] = 1, r.uDir[1] = 0, r.uDir[2] = 0;
    r.vDir[0] = 0, r.vDir[1] = 1, r.vDir[2] = 0;
    r.center[0] = r.center[1] = r.center[2] = 0;
    r.faceWidth = 2.0f;
    r.colorForm = -1;
    r.reflectivity = 0.5f;
    const std::string before =
        "01000000 02000000"             // id, low word first
        "FFFEFF02 7400 7800"            // "tx"
        "04"                            // mapping mode
        "FF000000"                      // second colour
        "0000803F 00000000 00000000"    // u
        "00000000 0000803F 00000000"    // v
        "00000000 00000000 00000000"    // centre
        "00000040";                     // face width 2
    ArchiveWriter old;
    writeAppearance(old, r, 4177);
    EXPECT_EQ(hexOf(old), ToHex(FromHex(before)));
    ArchiveWriter withColorForm;
    writeAppearance(withColorForm, r, 4178);
    EXPECT_EQ(hexOf(withColorForm), ToHex(FromHex(before + "FFFFFFFF 0000003F")));
}

TEST(AppearanceRecordsGolden, MaterialWithUserValues) {
    MaterialRecord r;
    r.userName = u"m";
    r.idName = u"";
    r.ambient = 0.5;
    r.diffuse = 1.0;
    r.specular = 2.0;
    r.shininess = 0.0;
    r.transparency = 0.25;
    r.emission = 0.0;
    r.userValues = {{1, 0xFFFFFFFFu, {}}, {2, 0, u"x"}};
    const std::string names =
        "FFFEFF01 6D00"                                                         // "m"
        "FFFEFF00"                                                              // ""
        "000000000000E03F 000000000000F03F 0000000000000040 0000000000000000";  // factors
    const std::string userValues =
        "02000000"                 // two values
        "01000000 FFFFFFFF"        // type 1, -1
        "02000000 FFFEFF01 7800";  // type 2, "x"
    ArchiveWriter old;
    writeMaterial(old, r, 300);
    EXPECT_EQ(hexOf(old), ToHex(FromHex(names + userValues)));
    ArchiveWriter withTransparency;
    writeMaterial(withTransparency, r, 371);
    EXPECT_EQ(hexOf(withTransparency), ToHex(FromHex(names + "000000000000D03F 0000000000000000" + userValues)));
    // From 2360 a texture flag, 0 for none.
    r.textureFlag = 0;
    ArchiveWriter withFlag;
    writeMaterial(withFlag, r, 2360);
    EXPECT_EQ(hexOf(withFlag),
              ToHex(FromHex(names + "000000000000D03F 0000000000000000" + "00000000" + userValues)));
}

}  // namespace
}  // namespace qmdl::fixtures
