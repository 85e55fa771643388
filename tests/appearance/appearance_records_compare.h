// What a reader must hold after reading a fixture record of a file version:
// each field the stored value where the layout holds it from that version,
// else the constructor's default, with the conversions the layouts give for
// old versions. The stored values of the sample records never meet the
// conditions of those conversions except where a comment says so.
#pragma once

#include <gtest/gtest.h>

#include "appearance/appearance_properties.h"
#include "appearance/decal_properties.h"
#include "appearance/material_properties.h"
#include "appearance/material_texture_properties.h"
#include "appearance/user_property.h"
#include "appearance/visual_properties.h"
#include "fixtures/appearance_records.h"

namespace qmdl::test {

using fixtures::AppearanceRecord;
using fixtures::DecalRecord;
using fixtures::MaterialRecord;
using fixtures::TextureRecord;
using fixtures::UserValueRecord;
using fixtures::VisualRecord;

// Expects the stored triple when the version holds it, otherwise the fallback. Callers whose field
// is in the record at every version pass the stored triple twice, so the fallback plays no part.
// Floats are compared exactly, because reading must not change a value.
inline void expectFloats3(const float* held, const float (&stored)[3], const float (&fallback)[3], bool present,
                          const char* what) {
    ASSERT_NE(held, nullptr) << what;
    for (int k = 0; k < 3; ++k) EXPECT_EQ(held[k], present ? stored[k] : fallback[k]) << what << " " << k;
}

inline void expectTexture(const uoMaterialTextureProperties& t, const TextureRecord& r, int v) {
    EXPECT_EQ(t.getTextureScale(0), r.scale[0]);
    EXPECT_EQ(t.getTextureScale(1), r.scale[1]);
    double a = 0, b = 0;
    // The four stored numbers are two pairs: the first two belong to direction 0, the last two to
    // direction 1.
    t.getTextureRanges(0, a, b);
    EXPECT_EQ(a, r.range[0]);
    EXPECT_EQ(b, r.range[1]);
    t.getTextureRanges(1, a, b);
    EXPECT_EQ(a, r.range[2]);
    EXPECT_EQ(b, r.range[3]);
    double x = 0, y = 0, z = 0;
    // The getter reports success and writes the vector through its last three arguments. The
    // second call reuses x, y and z, so its result is checked as well: on failure they could still
    // hold the first vector.
    EXPECT_TRUE(t.getTextureDir(0, x, y, z));
    EXPECT_EQ(x, r.dir0[0]);
    EXPECT_EQ(y, r.dir0[1]);
    EXPECT_EQ(z, r.dir0[2]);
    EXPECT_TRUE(t.getTextureDir(1, x, y, z));
    EXPECT_EQ(x, r.dir1[0]);
    EXPECT_EQ(y, r.dir1[1]);
    EXPECT_EQ(z, r.dir1[2]);
    EXPECT_EQ(t.getTextureAngle(), r.angle);
    EXPECT_EQ(t.getTextureFilename(), CString(r.fileName));
    EXPECT_EQ(t.getTextureRenderMode(), r.renderMode);
    EXPECT_EQ(t.getIgnoreColorMaterial(), r.ignoreColorMaterial);
    // The translation is stored from 3870 on; an older record leaves both parts at 0. The version
    // must be that of the enclosing file, also for a texture inside a material or decal.
    const bool translation = v >= 3870;
    EXPECT_EQ(t.getTextureTransX(), translation ? r.transX : 0.0);
    EXPECT_EQ(t.getTextureTransY(), translation ? r.transY : 0.0);
}

// Follows the layout gate by gate: every gate compares the stored value from its version on and a
// fallback below it. At 4511, for instance, the knurl height is the stored one while the dimple
// size is still 1, because its gate is 4525.
inline void expectAppearance(const uoGMAppearanceProperties& a, const AppearanceRecord& r, int v) {
    // The id is stored as two halves. The high one must be widened before the shift, since
    // shifting a 32-bit value by 32 is undefined. High 1 and low 2 give 0x100000002.
    EXPECT_EQ(a.getRQMaterialPropertyID(), (static_cast<std::uint64_t>(r.idHigh) << 32) | r.idLow);
    EXPECT_EQ(a.getGMShaderName(), CString(r.gmShaderName));
    EXPECT_EQ(a.getTextureMappingMode(), r.textureMappingMode);
    EXPECT_EQ(a.getMaterialColor2(), r.materialColor2);
    expectFloats3(a.getUDir(), r.uDir, r.uDir, true, "uDir");
    expectFloats3(a.getVDir(), r.vDir, r.vDir, true, "vDir");
    expectFloats3(a.getCenter(), r.center, r.center, true, "center");
    EXPECT_EQ(a.getFaceWidth(), r.faceWidth);

    const bool colorForm = v >= 4178;
    EXPECT_EQ(a.getColorForm(), colorForm ? r.colorForm : -1);
    // Repeats the rule for records without a reflectivity: a shader named texture, in any letter
    // case, has none, and others get the default 0.7.
    const bool textureShader = CString(r.gmShaderName).CompareNoCase(CString(u"texture")) == 0;
    EXPECT_EQ(a.getReflectivity(), colorForm ? r.reflectivity : (textureShader ? 0.0f : 0.7f));

    EXPECT_EQ(a.getColorMix(), v >= 4258 ? r.colorMix : 0.0f);

    const bool factors = v >= 4288;
    EXPECT_EQ(a.getOrigAmbient(), factors ? r.origAmbient : 0.0f);
    EXPECT_EQ(a.getOrigDiffuse(), factors ? r.origDiffuse : 0.0f);
    EXPECT_EQ(a.getOrigSpecular(), factors ? r.origSpecular : 0.0f);
    EXPECT_EQ(a.getIllumShaderType(), factors ? r.illumShaderType : 0);

    const bool images = v >= 4453;
    EXPECT_EQ(a.getAxisDirection1(), images ? r.axisDirection1 : 0.0f);
    EXPECT_EQ(a.getAxisDirection2(), images ? r.axisDirection2 : 0.0f);
    // The sample names lie outside the data folder: they stay as stored.
    EXPECT_EQ(a.getFilename(), images ? CString(r.fileName) : CString());
    // White is the fallback here, so black cannot stand for a missing specular colour.
    EXPECT_EQ(a.getSpecularColor(), images ? r.specularColor : 0xFFFFFFu);
    EXPECT_EQ(a.getRoughness(), images ? r.roughness : 0.0f);
    EXPECT_EQ(a.getIndexOfRefraction(), images ? r.indexOfRefraction : 1.0f);
    EXPECT_EQ(a.getBumpTextureFilename(), images ? CString(r.bumpTextureFileName) : CString());
    EXPECT_EQ(a.getBumpStrength(), images ? r.bumpStrength : 0.02f);
    EXPECT_EQ(a.getDisplacementDistance(), images ? r.displacementDistance : 0.005f);
    EXPECT_EQ(a.getLuminousIntensity(), images ? r.luminousIntensity : 0.0f);
    // The one fallback in this group that is not the constructor's value: a new object has flags
    // 0, but reading an old record sets 0x80.
    EXPECT_EQ(a.getFlags(), images ? r.flags : 0x80u);

    const bool finish = v >= 4474;
    EXPECT_EQ(a.getRefractionRoughness(), finish ? r.refractionRoughness : 0.0f);
    EXPECT_EQ(a.getSurfaceFinishShaderType(), finish ? r.surfaceFinishShaderType : 0);
    // The fallbacks are the unit vectors along x and y, not zero vectors.
    expectFloats3(a.getAppearanceUDir(), r.appearanceUDir, {1, 0, 0}, finish, "appearanceUDir");
    expectFloats3(a.getAppearanceVDir(), r.appearanceVDir, {0, 1, 0}, finish, "appearanceVDir");
    EXPECT_EQ(a.getAppearanceTransX(), finish ? r.appearanceTransX : 0.0f);
    EXPECT_EQ(a.getAppearanceTransY(), finish ? r.appearanceTransY : 0.0f);

    EXPECT_EQ(a.getKnurlHeightCap(), v >= 4511 ? r.knurlHeightCap : 1.0f);
    EXPECT_EQ(a.getKnurlAngle(), v >= 4511 ? r.knurlAngle : 90.0f);
    EXPECT_EQ(a.getDimpleSize(), v >= 4525 ? r.dimpleSize : 1.0f);
    EXPECT_EQ(a.getDefaultWidth(), v >= 5142 ? r.defaultWidth : -1.0f);
    EXPECT_EQ(a.getDefaultHeight(), v >= 5142 ? r.defaultHeight : -1.0f);
    EXPECT_EQ(a.getLXPFilename(), v >= 5154 ? CString(r.lxpFileName) : CString());
    EXPECT_EQ(a.getDecorativeFilletRadius(), v >= 5219 ? r.decorativeFilletRadius : 0.0f);
}

// Stored values of types 0 and 1 as they are, of type 2 as a new string,
// of other types the type alone.
inline void expectUserValues(const moUserProperty_c& p, const std::vector<UserValueRecord>& stored) {
    // A fatal check, because the loop below uses the stored count to index the held values.
    ASSERT_EQ(p.getUserValueCount(), static_cast<int>(stored.size()));
    for (std::size_t k = 0; k < stored.size(); ++k) {
        const moUserValue_c& v = p.getUserValue(static_cast<int>(k));
        EXPECT_EQ(v.type, static_cast<int>(stored[k].type)) << k;
        if (stored[k].type == 0 || stored[k].type == 1) {
            EXPECT_EQ(v.number, stored[k].number) << k;
        } else if (stored[k].type == 2) {
            // Must stop before the next line, which dereferences the pointer.
            ASSERT_NE(v.text, nullptr) << k;
            EXPECT_EQ(*v.text, CString(stored[k].text)) << k;
        } else {
            // For other types the stored number is ignored and 0 is held, even if the record has
            // another number.
            EXPECT_EQ(v.number, 0u) << k;
        }
    }
}

// Below 452 the ambient factor is always 1.0; the sample's other factors
// are none of the values that the old versions convert.
inline void expectMaterial(const uoMaterialProperties& m, const MaterialRecord& r, int v) {
    EXPECT_EQ(m.getUserName(), CString(r.userName));
    EXPECT_EQ(m.getIdName(), CString(r.idName));
    // A fixed 1.0 is expected for old versions, whatever ambient factor the record holds.
    EXPECT_EQ(m.getAmbient(), v >= 452 ? r.ambient : 1.0);
    EXPECT_EQ(m.getDiffuse(), r.diffuse);
    EXPECT_EQ(m.getSpecular(), r.specular);
    EXPECT_EQ(m.getShininess(), r.shininess);
    EXPECT_EQ(m.getTransparency(), v >= 371 ? r.transparency : 0.0);
    EXPECT_EQ(m.getEmission(), v >= 371 ? r.emission : 0.0);

    // Two conditions must hold: the version knows textures and the flag says that one follows. If
    // either fails the pointer has to be null, not a default texture.
    if (v >= 2360 && r.textureFlag != 0) {
        ASSERT_NE(m.getTexture(), nullptr);
        expectTexture(*m.getTexture(), r.texture, v);
    } else {
        EXPECT_EQ(m.getTexture(), nullptr);
    }

    const bool switches = v >= 2389;
    // The order of these defaults must match both the array below and the order of the stored
    // switches. The second one, the defined texture, is the one that starts at 0.
    const int defaults[5] = {1, 0, 1, 1, 1};
    const int held[5] = {m.getUseAdvancedGraphics(), m.getUseDefinedTexture(), m.getUseDefinedShader(),
                         m.getUseDefinedColor(), m.getUseDefinedHatch()};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(held[k], switches ? r.switches[k] : defaults[k]) << "switch " << k;
    EXPECT_EQ(m.getClassification(), v >= 2566 ? CString(r.classification) : CString());
    // Older materials count as using the new shaders, so the fallback is 1, not 0.
    EXPECT_EQ(m.getUseNewShaders(), v >= 3508 ? r.useNewShaders : 1);

    // An appearance can be present from 3870 on, before the first gate of its own at 4178. A
    // material of version 4000 thus has an appearance whose colour form is still -1.
    if (v >= 3870 && r.appearanceFlag != 0) {
        ASSERT_NE(m.getGMAppProps(), nullptr);
        expectAppearance(*m.getGMAppProps(), r.appearance, v);
    } else {
        EXPECT_EQ(m.getGMAppProps(), nullptr);
    }

    // Never in a record.
    EXPECT_EQ(m.getAdvancedMaterialProperties(), nullptr);
    EXPECT_EQ(m.IsSetByAPI(), 0);
    // User values have no gate here and are expected at every version.
    expectUserValues(m, r.userValues);
}

// Below 174 the hidden-line colour is the default, and a face colour equal
// to it (only the default itself below 145) becomes 0.
inline void expectVisual(const moVisualProperties_c& p, const VisualRecord& r, int v) {
    COLORREF face = v >= 145 ? r.faceColor : 0xC0C0C0u;
    // Version 144 has no stored face colour, takes the default and ends at 0. At 150 a stored
    // 0xC0C0C0 also becomes 0, while a stored 0xFF stays. From 174 on 0xC0C0C0 is kept.
    if (v < 174 && face == 0xC0C0C0u) face = 0;
    EXPECT_EQ(p.getColor(), face);
    EXPECT_EQ(p.getWireColor(), v >= 212 ? r.wireColor : 0u);
    EXPECT_EQ(p.getHLRColor(), v >= 174 ? r.hlrColor : 0xC0C0C0u);
    // The sample record must produce a material; the next line dereferences it.
    ASSERT_NE(p.getMatProps(), nullptr);
    expectMaterial(*p.getMatProps(), r.material, v);
    EXPECT_EQ(p.getText1(), v >= 2860 ? CString(r.text1) : CString());
    EXPECT_EQ(p.isValidOnlyForAddin(), v >= 2860 && r.validOnlyForAddin != 0);
    // The fallback is true, so older files still take part in this rendering; the flag in the line
    // above falls back to false.
    EXPECT_EQ(p.shouldUseInLWRendering(), v >= 2900 ? r.useInLWRendering != 0 : true);
    EXPECT_EQ(p.getText2(), v >= 2902 ? CString(r.text2) : CString());
    EXPECT_EQ(p.getValue1(), v >= 3506 ? r.value1 : 0);
    EXPECT_EQ(p.getValue2(), v >= 4178 ? r.value2 : 0);
    // Falls back to -1, unlike the two values before it, so a missing value can be told from a
    // stored 0.
    EXPECT_EQ(p.getValue3(), v >= 5196 ? r.value3 : -1);
    // Never in a record.
    EXPECT_EQ(p.getSecondColor(), 0xC0C0C0u);
    EXPECT_EQ(p.getState(), 0);
    const int aux[] = {0, 0, 0, 33, 0};
    // The getter counts from 1 and the array from 0: getAux(4) is the one that gives 33.
    for (int i = 1; i <= 5; ++i) EXPECT_EQ(p.getAux(i), aux[i - 1]) << "aux " << i;
}

// The decal's own texture and its material are checked by the same helpers as elsewhere, with the
// version passed on. The texture inside that material is a separate object and is covered by
// expectMaterial.
inline void expectDecal(const uoDecalProperties& d, const DecalRecord& r, int v) {
    EXPECT_EQ(d.getTextureMappingMode(), r.textureMappingMode);
    expectFloats3(d.getUDir(), r.uDir, r.uDir, true, "uDir");
    expectFloats3(d.getVDir(), r.vDir, r.vDir, true, "vDir");
    expectFloats3(d.getCenter(), r.center, r.center, true, "center");
    EXPECT_EQ(d.getFaceWidth(), r.faceWidth);
    EXPECT_EQ(d.getMaskFilename(), CString(r.maskFileName));
    EXPECT_EQ(d.getMaskType(), r.maskType);
    EXPECT_EQ(d.getMaskInvert(), r.maskInvert);
    EXPECT_EQ(d.getColorMask(), r.colorMask);
    expectTexture(d.getTextureProperties(), r.texture, v);
    expectMaterial(d.getMaterialProperties(), r.material, v);
    // From 4828 on a face has six parameters and an integer; before that three parameters, so the
    // last three and the integer must be 0.
    const bool full = v >= 4828;
    // Fatal, because the loop indexes the held faces by the stored count.
    ASSERT_EQ(d.getDecalFaces().size(), r.faces.size());
    for (std::size_t k = 0; k < r.faces.size(); ++k) {
        const uoDecalProperties::DecalFace_c& f = d.getDecalFaces()[k];
        EXPECT_EQ(f.faceId, r.faces[k].faceId) << k;
        for (int i = 0; i < 6; ++i) EXPECT_EQ(f.params[i], (i < 3 || full) ? r.faces[k].params[i] : 0.0f) << k;
        EXPECT_EQ(f.intParam, full ? r.faces[k].intParam : 0) << k;
    }
    // A decal from before 4504 uses the underlying appearance, so the fallback is 1.
    EXPECT_EQ(d.getUseUnderlyingAppearance(), v >= 4504 ? r.useUnderlyingAppearance : 1);
    EXPECT_EQ(d.getOrigDecalId(), v >= 4540 ? r.origDecalId : 0);
    EXPECT_EQ(d.getMirrorOffsetX(), v >= 7103 ? r.mirrorOffsetX : 0.0f);
    EXPECT_EQ(d.getMirrorOffsetY(), v >= 7103 ? r.mirrorOffsetY : 0.0f);
}

}  // namespace qmdl::test
