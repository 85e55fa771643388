// The conversion of rendering materials into visual properties: colours,
// texture presence and mapping, lighting factors and the appearance's
// mapping modes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "appearance/appearance_properties.h"
#include "appearance/material_properties.h"
#include "appearance/material_texture_properties.h"
#include "appearance/visual_properties.h"
#include "scene/rq_material_properties.h"
#include "scene_test_archive.h"

namespace qmdl {
namespace {

using scene_test::u16;

// Holds a rendering material and the visual properties it is converted into. The constructor does
// the whole conversion, so a test states its input in callbacks and then only reads results.
struct Converted {
    moRQMaterialProperties_c rq;
    moVisualProperties_c viz;

    // The optional second callback prepares the target's material before the conversion. Values
    // put there show whether the conversion overwrites them, clears them or leaves them alone.
    explicit Converted(const std::function<void(RQMaterialProperties_c&)>& set,
                       const std::function<void(uoMaterialProperties&)>& before = {}) {
        set(*rq.getRecord());
        // Calling an empty std::function throws, so the default is tested for first.
        if (before) before(*viz.getMatProps());
        rq.createVizProp(&viz);
    }
    // These accessors look into viz, so what they return must not outlive this object.
    const uoMaterialProperties& m() const { return *viz.getMatProps(); }
    const uoGMAppearanceProperties& g() const { return *viz.getMatProps()->getGMAppProps(); }
    // Null when the conversion made no texture. Tests that follow the pointer must first give the
    // record a texture or a bump map file.
    const uoMaterialTextureProperties* t() const { return viz.getMatProps()->getTexture(); }
};

// A file name alone is enough for the conversion to make a texture, so tests of its mapping can
// follow t() directly.
void withTexture(RQMaterialProperties_c& r) { r.textureFileName = u"wood.png"; }

TEST(RQMaterialConversion, ColourForms) {
    struct Case {
        int form;
        COLORREF face, second;
        // Forms 2 and 3 take the second colour from color2; forms -1, 1 and 4 use color1 for both.
        // Forms 0 and 5 give white for both, whatever colours are stored. The defined colour flag
        // is 1 for forms 0, 4 and 5.
        int useDefinedColor;
    } cases[] = {
        {-1, 0x0000FF, 0x0000FF, 0}, {1, 0x0000FF, 0x0000FF, 0}, {2, 0x0000FF, 0x00FF00, 0},
        {3, 0x0000FF, 0x00FF00, 0},  {4, 0x0000FF, 0x0000FF, 1}, {0, 0xFFFFFF, 0xFFFFFF, 1},
        {5, 0xFFFFFF, 0xFFFFFF, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        const Converted x([&](RQMaterialProperties_c& r) {
            // The braces turn a plain int, -1 included, into the enum. This compiles because the
            // enum has a fixed underlying type.
            r.colorForm = RQMaterialProperties_c::RQColorForms_e{c.form};
            r.colors.color1 = 0x0000FF;
            r.colors.color2 = 0x00FF00;
        }, [&](uoMaterialProperties& m) { m.setUseDefinedColor(1 - c.useDefinedColor); });
        EXPECT_EQ(x.viz.getColor(), c.face);
        EXPECT_EQ(x.g().getMaterialColor2(), c.second);
        EXPECT_EQ(x.m().getUseDefinedColor(), c.useDefinedColor);
    }
}

TEST(RQMaterialConversion, WithoutTextureClearsNameAndTexture) {
    const Converted x([](RQMaterialProperties_c&) {},
                      [](uoMaterialProperties& m) {
                          // The material starts with both a name and a texture; otherwise the
                          // checks below would pass with nothing having been cleared.
                          m.setUserName(u"texture");
                          m.setTexture(uoMaterialTextureProperties());
                      });
    EXPECT_EQ(x.t(), nullptr);
    EXPECT_EQ(u16(x.m().getUserName()), u"");
}

TEST(RQMaterialConversion, TextureNameAndUserName) {
    struct Case {
        int form;
        const char16_t* textureName;
        const char16_t* bumpName;
        // The name expected after the conversion, which starts from "Oak". Forms 4 and -1 with a
        // texture file change it to "texture"; forms 1 and 2 keep it, and so does form 4 when
        // there is only a bump map.
        const char16_t* userName;
    } cases[] = {
        {4, u"wood.png", u"", u"texture"},
        {2, u"wood.png", u"", u"Oak"},   // a coloured texture keeps the name
        {1, u"wood.png", u"", u"Oak"},
        {-1, u"wood.png", u"", u"texture"},
        {4, u"", u"bump.png", u"Oak"},   // a bump map alone makes a texture without a file
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.form);
        const Converted x([&](RQMaterialProperties_c& r) {
            r.colorForm = RQMaterialProperties_c::RQColorForms_e{c.form};
            r.textureFileName = c.textureName;
            r.bumpFileName = c.bumpName;
        }, [](uoMaterialProperties& m) { m.setUserName(u"Oak"); });
        // Fatal, because the checks below follow the pointer.
        ASSERT_NE(x.t(), nullptr);
        EXPECT_EQ(u16(x.t()->getTextureFilename()), std::u16string(c.textureName));
        EXPECT_EQ(u16(x.m().getUserName()), std::u16string(c.userName));
        EXPECT_EQ(x.t()->getIgnoreColorMaterial(), 0);
        EXPECT_EQ(x.t()->getTextureRenderMode(), 1);
    }
}

TEST(RQMaterialConversion, TextureAngle) {
    const struct {
        double rotation;
        // The angle is the rotation with its sign turned, brought into the range from 0 up to but
        // not including 360: 90 gives 270, -30 gives 30, 45.5 gives 314.5, and a full turn gives
        // 0.
        double angle;
    } cases[] = {{0.0, 0.0}, {90.0, 270.0}, {-30.0, 30.0}, {360.0, 0.0}, {45.5, 314.5}};
    for (const auto& c : cases) {
        const Converted x([&](RQMaterialProperties_c& r) {
            withTexture(r);
            r.rotation = c.rotation;
        });
        EXPECT_EQ(x.t()->getTextureAngle(), c.angle) << c.rotation;
    }
}

TEST(RQMaterialConversion, TextureTranslation) {
    // Mapping type 0 copies the position.
    const Converted plain([](RQMaterialProperties_c& r) {
        withTexture(r);
        r.mappingType = RQMaterialProperties_c::RQMappingType_e{0};
        r.x = 0.1;
        r.y = 0.7;
    });
    EXPECT_EQ(plain.t()->getTextureTransX(), 0.1);
    EXPECT_EQ(plain.t()->getTextureTransY(), 0.7);
    // Otherwise the centre of the rotated rectangle, minus the position, in
    // single precision.
    const Converted centred([](RQMaterialProperties_c& r) {
        withTexture(r);
        r.mappingType = RQMaterialProperties_c::RQMappingType_e{1};
        r.rotation = 0.0;
        r.width = 2.0;
        r.height = 4.0;
        r.x = 0.1;
        r.y = 0.7;
    });
    // Half the size, (1, 2), minus the position gives 0.9 and 1.3. The results are rounded to
    // float and widened again, so the expected values go through the same casts; plain doubles
    // would not compare equal.
    EXPECT_EQ(centred.t()->getTextureTransX(), static_cast<double>(static_cast<float>(1.0 - 0.1)));
    EXPECT_EQ(centred.t()->getTextureTransY(), static_cast<double>(static_cast<float>(2.0 - 0.7)));
    // A quarter turn: the angle is 270 degrees.
    const Converted turned([](RQMaterialProperties_c& r) {
        withTexture(r);
        r.mappingType = RQMaterialProperties_c::RQMappingType_e{1};
        r.rotation = 90.0;
        r.width = 2.0;
        r.height = 4.0;
    });
    // Two pi to 13 decimals, so 270 degrees are about 4.712 radians. The comparison below is
    // exact, though only after rounding to float.
    const double rad = 270.0 * 6.2831853071796 / 360.0;
    // Turns the half size (1, 2): with a cosine of about 0 and a sine of about -1 the result is
    // near (-2, 1). The position is left at its default, and nothing is subtracted for it.
    const double sx = 1.0 * std::cos(rad) + 2.0 * std::sin(rad);
    const double sy = 2.0 * std::cos(rad) - 1.0 * std::sin(rad);
    EXPECT_EQ(turned.t()->getTextureTransX(), static_cast<double>(static_cast<float>(sx)));
    EXPECT_EQ(turned.t()->getTextureTransY(), static_cast<double>(static_cast<float>(sy)));
}

TEST(RQMaterialConversion, TextureScale) {
    const struct {
        double width, height;
        // Without useQMscale the factors are ignored and the scale is one over the size: 1/4 and
        // 1/8. With it the factor is divided by the size: 2/4 = 0.5 and 3/8 = 0.375.
        int useQMscale;
        double factorU, factorV;
        double su, sv;
    } cases[] = {
        {4.0, 8.0, 0, 2.0, 3.0, 0.25, 0.125},
        {4.0, 8.0, 1, 2.0, 3.0, 0.5, 0.375},
        {3.0, 1.0, 0, 1.0, 1.0, static_cast<double>(1.0f / 3.0f), 1.0},
        // A zero size would make infinite scales: it counts as 1.
        {0.0, 0.0, 0, 1.0, 1.0, 1.0, 1.0},
        {0.0, 2.0, 1, 4.0, 1.0, 4.0, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const Converted x([&](RQMaterialProperties_c& r) {
            withTexture(r);
            r.width = c.width;
            r.height = c.height;
            r.useQMscale = c.useQMscale;
            r.scaleFactorU = c.factorU;
            r.scaleFactorV = c.factorV;
        });
        EXPECT_EQ(x.t()->getTextureScale(0), c.su);
        EXPECT_EQ(x.t()->getTextureScale(1), c.sv);
        // The sizes of 0 must not spoil the translation either.
        EXPECT_TRUE(std::isfinite(x.t()->getTextureTransX()));
    }
}

TEST(RQMaterialConversion, LightingFactors) {
    // No shader name is set, so the stored factors give way to fixed ones; only the transparency
    // is taken over. The stored numbers differ from the fixed ones, which shows that they are
    // ignored.
    const Converted unshaded([](RQMaterialProperties_c& r) {
        r.ambient = 0.5;
        r.diffuse = 0.2;
        r.specular = 0.4;
        r.shininess = 0.9;
        r.emission = 0.3;
        r.transparency = 0.25;
    });
    EXPECT_EQ(unshaded.m().getAmbient(), 1.0);
    EXPECT_EQ(unshaded.m().getDiffuse(), 1.0);
    EXPECT_EQ(unshaded.m().getEmission(), 0.0);
    EXPECT_EQ(unshaded.m().getSpecular(), 1.0);
    // The constant is a float widened to double, which differs from the double 0.31, hence the
    // cast.
    EXPECT_EQ(unshaded.m().getShininess(), static_cast<double>(0.31f));
    EXPECT_EQ(unshaded.m().getTransparency(), 0.25);

    // With a shader name the stored diffuse, specular, shininess and emission are kept. Ambient is
    // not simply copied: 0.5 comes out as 0.7 here. A transparency as small as 0.000005 becomes
    // exactly 0.
    const Converted shaded([](RQMaterialProperties_c& r) {
        r.glimraShaderName = u"brushed";
        r.ambient = 0.5;
        r.diffuse = 0.9;
        r.specular = 0.4;
        r.shininess = 0.6;
        r.emission = 0.3;
        r.transparency = 0.000005;
    });
    EXPECT_EQ(shaded.m().getAmbient(), 0.7);
    EXPECT_EQ(shaded.m().getDiffuse(), 0.9);
    EXPECT_EQ(shaded.m().getEmission(), 0.3);
    EXPECT_EQ(shaded.m().getSpecular(), 0.4);
    EXPECT_EQ(shaded.m().getShininess(), 0.6);
    EXPECT_EQ(shaded.m().getTransparency(), 0.0);
    EXPECT_EQ(u16(shaded.g().getGMShaderName()), u"brushed");
}

TEST(RQMaterialConversion, FaceWidth) {
    const struct {
        double stored, converted;
    } cases[] = {{0.0, 1.0}, {0.005, 0.005}, {0.5, 0.5}};
    for (const auto& c : cases) {
        const Converted x([&](RQMaterialProperties_c& r) { r.faceWidth = c.stored; });
        // Read back from the rendering material, not from the visual properties. A width of 0
        // becomes 1, while 0.005 shows that a small width is not taken for 0.
        EXPECT_EQ(x.rq.getFaceWidth(), c.converted) << c.stored;
    }
}

TEST(RQMaterialConversion, MappingModes) {
    const struct {
        // The modes do not follow the order of the types, so each type from 0 to 4 has its own
        // row. Types outside that range, here 7 and -1, give mode 1.
        int type, mode;
    } cases[] = {{0, 2}, {1, 4}, {2, 6}, {3, 5}, {4, 3}, {7, 1}, {-1, 1}};
    for (const auto& c : cases) {
        const Converted x([&](RQMaterialProperties_c& r) {
            r.mappingType = RQMaterialProperties_c::RQMappingType_e{c.type};
            // The eight bytes all differ, so an id cut to 32 bits or with its halves swapped would
            // not compare equal.
            r.rqMaterialPropertyID = 0x1122334455667788ull;
        });
        EXPECT_EQ(x.g().getTextureMappingMode(), c.mode) << c.type;
        EXPECT_EQ(x.g().getRQMaterialPropertyID(), 0x1122334455667788ull);
    }
}

void expectFloats(const float* f, double x, double y, double z, const char* what) {
    // The appearance holds floats and some directions have been through sines and cosines, so
    // equality is too strict: 0.6 as a float is already off by about 2.4e-8.
    EXPECT_NEAR(f[0], x, 1e-6) << what;
    EXPECT_NEAR(f[1], y, 1e-6) << what;
    EXPECT_NEAR(f[2], z, 1e-6) << what;
}

TEST(RQMaterialConversion, MappingDirections) {
    // Type 1: the directions and the centre as they are.
    const Converted axial([](RQMaterialProperties_c& r) {
        r.mappingType = RQMaterialProperties_c::RQMappingType_e{1};
        r.uDir.set(0.6, 0.8, 0.0);
        r.vDir.set(0.0, 0.0, 1.0);
        r.centerPoint = mgPoint_c(1.5, 2.5, 3.5);
    });
    expectFloats(axial.g().getUDir(), 0.6, 0.8, 0.0, "u");
    expectFloats(axial.g().getVDir(), 0.0, 0.0, 1.0, "v");
    expectFloats(axial.g().getCenter(), 1.5, 2.5, 3.5, "centre");

    // Type 2: v is unit(u x vDir); both turn -axisDirection1 about vDir, then
    // -axisDirection2 about y. x turned -90 degrees about y is +z; z is -x.
    const Converted box([](RQMaterialProperties_c& r) {
        r.mappingType = RQMaterialProperties_c::RQMappingType_e{2};
        r.uDir.set(1.0, 0.0, 0.0);
        r.vDir.set(0.0, 1.0, 0.0);
        // A first angle of 0 leaves only the turn about y to be seen; the case after this one has
        // both turns.
        r.axisDirection1 = 0.0;
        r.axisDirection2 = 90.0;
        r.faceWidth = 0.25;
    });
    expectFloats(box.g().getUDir(), 0.0, 0.0, 1.0, "u");
    expectFloats(box.g().getVDir(), -1.0, 0.0, 0.0, "v");
    // Exact comparison works because 0.25 has an exact float form, as has the 0.5 used for type 3.
    EXPECT_EQ(box.g().getFaceWidth(), 0.25f);

    // Both turns, the first about a vDir other than y: it comes first. x
    // turned -90 degrees about z is -y, which the turn about y keeps; v =
    // unit(x cross z) = -y turns to -x about z, then to -z about y.
    const Converted turnedTwice([](RQMaterialProperties_c& r) {
        r.mappingType = RQMaterialProperties_c::RQMappingType_e{2};
        r.uDir.set(1.0, 0.0, 0.0);
        r.vDir.set(0.0, 0.0, 1.0);
        r.axisDirection1 = 90.0;
        r.axisDirection2 = 90.0;
    });
    // Shows the order of the turns. Taken the other way round, x would go to +z about y and stay
    // there about z, and v would end at -x; the values expected here are -y and -z.
    expectFloats(turnedTwice.g().getUDir(), 0.0, -1.0, 0.0, "u turned twice");
    expectFloats(turnedTwice.g().getVDir(), 0.0, 0.0, -1.0, "v turned twice");

    // Type 3: u alone turns -axisDirection1 about v: x turned -90 degrees
    // about z is -y.
    const Converted cylinder([](RQMaterialProperties_c& r) {
        r.mappingType = RQMaterialProperties_c::RQMappingType_e{3};
        r.uDir.set(1.0, 0.0, 0.0);
        r.vDir.set(0.0, 0.0, 1.0);
        r.axisDirection1 = 90.0;
        r.faceWidth = 0.5;
    });
    expectFloats(cylinder.g().getUDir(), 0.0, -1.0, 0.0, "u");
    expectFloats(cylinder.g().getVDir(), 0.0, 0.0, 1.0, "v");
    EXPECT_EQ(cylinder.g().getFaceWidth(), 0.5f);

    // Type 4: the centre only.
    const Converted sphere([](RQMaterialProperties_c& r) {
        r.mappingType = RQMaterialProperties_c::RQMappingType_e{4};
        // Set to a direction that must not arrive: for type 4 the result is compared with that of
        // a newly made appearance.
        r.uDir.set(0.0, 1.0, 0.0);
        r.centerPoint = mgPoint_c(-1.0, 0.0, 1.0);
    });
    expectFloats(sphere.g().getCenter(), -1.0, 0.0, 1.0, "centre");
    // The temporaries live until the end of the whole call, so the values can be read through the
    // returned pointers here.
    expectFloats(sphere.g().getUDir(), uoGMAppearanceProperties().getUDir()[0],
                 uoGMAppearanceProperties().getUDir()[1], uoGMAppearanceProperties().getUDir()[2], "u unchanged");
}

// Only the face colour of the visual properties changes; the material keeps
// its other names.
TEST(RQMaterialConversion, LeavesTheRest) {
    const Converted x([](RQMaterialProperties_c& r) { r.colorForm = RQMaterialProperties_c::RQColorForms_e{1}; },
                      [](uoMaterialProperties& m) {
                          // Neither name is written by the conversion, so both must come through
                          // as set. They are given before it runs, as the material's earlier
                          // state.
                          m.setIdName(u"metal|brass");
                          m.setClassification(u"Metals");
                      });
    EXPECT_EQ(u16(x.m().getIdName()), u"metal|brass");
    EXPECT_EQ(u16(x.m().getClassification()), u"Metals");
    // Neither colour was set above, so these are the values that default construction gives.
    EXPECT_EQ(x.viz.getWireColor(), 0u);
    EXPECT_EQ(x.viz.getHLRColor(), 0xC0C0C0u);
}

TEST(RQMaterialConversion, VisualPropertiesWithoutMaterialGetTheColourOnly) {
    moRQMaterialProperties_c rq;
    rq.setColorForm(RQMaterialProperties_c::RQColorForms_e{1});
    // Three different bytes, so a mix-up of the colour channels would show.
    rq.setColor1(0x010203);
    // The null is the material. With none to write to, the conversion must leave out texture,
    // factors and appearance and still set the face colour.
    moVisualProperties_c viz(0, 0, 0, nullptr);
    rq.createVizProp(&viz);
    EXPECT_EQ(viz.getColor(), 0x010203u);
    // A null target is accepted and nothing is converted. There is no result to check; the call
    // only has to return.
    rq.createVizProp(nullptr);
}

}  // namespace
}  // namespace qmdl
