// The record encoders of the fixtures, pinned to bytes transcribed from the
// record layouts.
#include <gtest/gtest.h>

#include "fixtures/appearance_records.h"

namespace qmdl::fixtures {
namespace {

// Both sides of a comparison pass through ToHex, so the spaces that group the expected text by
// field drop out and a mismatch prints as hex that can be matched to the layout by eye.
std::string hexOf(const ArchiveWriter& w) { return ToHex(w.bytes()); }

// Pins the texture layout on both sides of version 3870. The values differ where a swap must show:
// the two scales are 1 and 2, the two directions have their 1 in different places, and only the
// last range is not zero.
TEST(AppearanceRecordsGolden, Texture) {
    TextureRecord r;
    // Doubles are stored low byte first. 1.0 is 0x3FF0000000000000 and becomes 000000000000F03F;
    // 2.0 is 0x4000000000000000 and becomes 0000000000000040.
    r.scale[0] = 1.0;
    r.scale[1] = 2.0;
    r.range[0] = r.range[1] = r.range[2] = 0.0;
    r.range[3] = 0.5;
    r.dir0[0] = 1.0;
    r.dir0[1] = r.dir0[2] = 0.0;
    r.dir1[1] = 1.0;
    r.dir1[0] = r.dir1[2] = 0.0;
    // 90 is 1.40625 * 64, so the exponent is 0x405 and the double 0x4056800000000000, which reads
    // 0000000000805640 low byte first.
    r.angle = 90.0;
    // A wide string starts with the byte FF and the word 0xFFFE, then its length in characters,
    // here 05 in one byte, then each character as a word with the low byte first.
    r.fileName = u"a.png";
    // The render mode takes two bytes while the ignore-colour field after it takes four, so -1 is
    // FFFF and not FFFFFFFF.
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
    // 3870 is the first version that stores the translation. It stands at the very end, so the
    // older bytes are an exact prefix: 0.25 adds 000000000000D03F and -1.0 adds 000000000000F0BF.
    ArchiveWriter current;
    writeTexture(current, r, 3870);
    EXPECT_EQ(hexOf(current), ToHex(FromHex(before + "000000000000D03F 000000000000F0BF")));
}

// Unlike the texture, this record stores its directions, centre and face width as four-byte
// floats: 1.0f is 0x3F800000, written 0000803F, and 2.0f is 0x40000000, written 00000040.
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
    // From 4178 the colour form and the reflectivity follow the face width: -1 is FFFFFFFF and
    // 0.5f, 0x3F000000, is 0000003F. Below that version the writer drops both, though the record
    // holds them.
    ArchiveWriter withColorForm;
    writeAppearance(withColorForm, r, 4178);
    EXPECT_EQ(hexOf(withColorForm), ToHex(FromHex(before + "FFFFFFFF 0000003F")));
}

TEST(AppearanceRecordsGolden, MaterialWithUserValues) {
    MaterialRecord r;
    r.userName = u"m";
    r.idName = u"";
    // Ambient, diffuse, specular and shininess are 0.5, 1, 2 and 0, four different values, so a
    // swapped pair of factors would change the bytes.
    r.ambient = 0.5;
    r.diffuse = 1.0;
    r.specular = 2.0;
    r.shininess = 0.0;
    r.transparency = 0.25;
    r.emission = 0.0;
    // Each user value starts with its type, which decides what follows: type 1 writes its number,
    // type 2 writes its string and no number. The 0 held as the number of the second value
    // therefore never reaches the bytes.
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
    // From 371 transparency and emission stand between the four factors and the user values, so
    // this version is not the old bytes with a tail. The user values stay last in each of the
    // three versions written here.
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

// A material without parts or user values, as a record of 3870 or later.
MaterialRecord plainMaterial() {
    MaterialRecord r;
    r.userName = u"m";
    r.idName = u"";
    r.ambient = r.diffuse = r.specular = 1.0;
    r.shininess = 0.5;
    r.transparency = r.emission = 0.0;
    // A zero flag is written as one dword with no texture record behind it. The appearance flag
    // below works the same way, which keeps the expected text short.
    r.textureFlag = 0;
    r.switches[0] = 1, r.switches[1] = 0, r.switches[2] = 1, r.switches[3] = 1, r.switches[4] = 1;
    r.classification = u"";
    r.useNewShaders = 1;
    r.appearanceFlag = 0;
    r.userValues.clear();
    return r;
}
// The bytes of plainMaterial(), field by field. The tail and decal tests splice this text into
// their own records at versions from 3870 to 7102, so a change to plainMaterial() has to be made
// here as well.
const char* const kPlainMaterial =
    "FFFEFF01 6D00 FFFEFF00"                                                // "m", ""
    "000000000000F03F 000000000000F03F 000000000000F03F 000000000000E03F"  // factors
    "0000000000000000 0000000000000000"                                     // transparency, emission
    "00000000"                                                              // no texture
    "01000000 00000000 01000000 01000000 01000000"                          // switches
    "FFFEFF00"                                                              // classification ""
    "01000000"                                                              // new shaders
    "00000000"                                                              // no appearance
    "00000000";                                                             // no user values

// Pins the object form: a class tag, then the fields. 145 writes the face colour alone and 212
// writes three colours, each before the embedded material.
TEST(AppearanceRecordsGolden, VisualPropertiesObject) {
    VisualRecord r;
    // The three colours have their FF in different bytes, so both the byte order and the field
    // order show: 0x0000FF is FF000000, 0x00FF00 is 00FF0000 and 0xFF0000 is 0000FF00.
    r.faceColor = 0x0000FF;
    r.wireColor = 0x00FF00;
    r.hlrColor = 0xFF0000;
    r.material = plainMaterial();
    r.material.userName = u"";
    // A class met for the first time is written as the word 0xFFFF, its schema 1, the name's
    // length 0x14, which is 20, and the 20 characters of the name in single bytes.
    const std::string classTag = "FFFF 0100 1400 6D6F56697375616C50726F706572746965735F63";  // moVisualProperties_c
    const std::string oldMaterial =
        "FFFEFF00 FFFEFF00"
        "000000000000F03F 000000000000F03F 000000000000F03F 000000000000E03F"
        "00000000";
    ArchiveWriter first;
    // The answer is the index the object gets in the archive. The class takes index 1 and the
    // object 2, since both are counted in one sequence.
    EXPECT_EQ(writeVisualObject(first, r, 145), 2u);
    EXPECT_EQ(hexOf(first), ToHex(FromHex(classTag + "FF000000" + oldMaterial)));
    // Face, wire and hidden-line colours, in this order.
    ArchiveWriter second;
    writeVisualObject(second, r, 212);
    EXPECT_EQ(hexOf(second), ToHex(FromHex(classTag + "FF000000 00FF0000 0000FF00" + oldMaterial)));
    // The class written before is a class tag: WORD 0x8000 | its index 1.
    const std::size_t start = second.size();
    // The class is known by now and takes no new index, so this object gets 3, right after the
    // first object's 2.
    EXPECT_EQ(writeVisualObject(second, r, 212), 3u);
    // Just the first two bytes of the second object are compared: 0x8001 with the low byte first
    // is 0180.
    EXPECT_EQ(ToHex(Bytes(second.bytes().begin() + static_cast<std::ptrdiff_t>(start),
                          second.bytes().begin() + static_cast<std::ptrdiff_t>(start) + 2)),
              ToHex(FromHex("0180")));
}

TEST(AppearanceRecordsGolden, VisualPropertiesTail) {
    VisualRecord r;
    r.faceColor = 1;
    r.wireColor = 2;
    r.hlrColor = 3;
    r.material = plainMaterial();
    r.text1 = u"a";
    r.validOnlyForAddin = 1;
    r.useInLWRendering = 0;
    r.text2 = u"";
    r.value1 = 4;
    // This value is written at 3870 but not at 5196, where value2 and value3 directly follow
    // value1. The -1 makes it easy to tell from the small numbers around it.
    r.droppedValue = -1;
    r.value2 = 5;
    r.value3 = 6;
    const std::string colours = "01000000 02000000 03000000";
    ArchiveWriter dropped;
    writeVisual(dropped, r, 3870);
    EXPECT_EQ(hexOf(dropped), ToHex(FromHex(colours + kPlainMaterial +
                                            "FFFEFF01 6100 01000000"  // text1, add-in flag
                                            "00000000"                // light-weight rendering
                                            "FFFEFF00"                // text2
                                            "04000000"                // value1
                                            "FFFFFFFF")));            // read and dropped
    ArchiveWriter newest;
    writeVisual(newest, r, 5196);
    EXPECT_EQ(hexOf(newest), ToHex(FromHex(colours + kPlainMaterial +
                                           "FFFEFF01 6100 01000000 00000000 FFFEFF00 04000000"
                                           "05000000 06000000")));  // value2, value3
}

// The decal embeds a whole texture and a whole material between its colours and its faces, each
// written at the decal's own version.
TEST(AppearanceRecordsGolden, Decal) {
    DecalRecord r;
    r.textureMappingMode = 2;
    r.uDir[0] = 1, r.uDir[1] = 0, r.uDir[2] = 0;
    r.vDir[0] = 0, r.vDir[1] = 1, r.vDir[2] = 0;
    r.center[0] = r.center[1] = r.center[2] = 0;
    r.faceWidth = 1.0f;
    r.maskFileName = u"";
    r.maskType = 1;
    r.maskInvert = 0;
    r.colorMask = {0x00FF00};
    r.texture.scale[0] = r.texture.scale[1] = 1.0;
    // Four ranges, two directions of three and the angle, all zero, make the eleven zero doubles
    // in the expected text, 16 hex digits each.
    for (double& v : r.texture.range) v = 0.0;
    for (double& v : r.texture.dir0) v = 0.0;
    for (double& v : r.texture.dir1) v = 0.0;
    r.texture.angle = 0.0;
    r.texture.fileName = u"";
    r.texture.renderMode = 0;
    r.texture.ignoreColorMaterial = 1;
    r.texture.transX = r.texture.transY = 0.0;
    r.material = plainMaterial();
    // A face is an id, six floats and an integer. At 4503 the record keeps the id and the first
    // three floats; at 7102 the other three, here -1, 0 and 0, and the integer 3 follow.
    r.faces = {{7, {1.0f, 2.0f, 0.5f, -1.0f, 0.0f, 0.0f}, 3}};
    r.useUnderlyingAppearance = 0;
    r.origDecalId = 9;
    const std::string head =
        "02"                                                                                // mapping mode
        "0000803F 00000000 00000000 00000000 0000803F 00000000 00000000 00000000 00000000"  // u, v, centre
        "0000803F"                                                                          // face width
        "FFFEFF00"                                                                          // mask ""
        "01 00000000"                                                                       // mask type, invert
        "01000000 00FF0000";                                                                // one colour
    const std::string texture =
        "000000000000F03F 000000000000F03F" + std::string(11 * 16, '0') +  // scales, then eleven zero doubles
        "FFFEFF00 0000 01000000"                                           // "", render mode, ignore colour
        "0000000000000000 0000000000000000";                               // translation
    // At 4503 the record ends with its faces, so the underlying-appearance flag and the original
    // decal id are absent too.
    ArchiveWriter old;
    writeDecal(old, r, 4503);
    EXPECT_EQ(hexOf(old), ToHex(FromHex(head + texture + kPlainMaterial +
                                        "01000000 07000000 0000803F 00000040 0000003F")));  // one face, three values
    ArchiveWriter current;
    writeDecal(current, r, 7102);
    EXPECT_EQ(hexOf(current), ToHex(FromHex(head + texture + kPlainMaterial +
                                            "01000000 07000000 0000803F 00000040 0000003F"
                                            "000080BF 00000000 00000000 03000000"  // the face's other values
                                            "00000000"                             // underlying appearance
                                            "09000000")));                         // original decal id
}

}  // namespace
}  // namespace qmdl::fixtures
