// The conversion of a rendering material into visual properties, for the
// scene walls of files older than the appearance model.
#include <cmath>

#include "appearance/advanced_material_properties.h"
#include "appearance/appearance_properties.h"
#include "appearance/material_properties.h"
#include "appearance/material_texture_properties.h"
#include "appearance/visual_properties.h"
#include "foundation/geometry/xform.h"
#include "scene/rq_material_properties.h"

namespace qmdl {

namespace {
constexpr COLORREF kWhite = 0xFFFFFF;
// Below this, the lighting factors of a shaded material are raised to it.
constexpr double kMinShadedFactor = 0.7;

// The appearance's mapping mode for the rendering mapping types 0 to 4, and
// for any other type.
constexpr int kMappingModeOfType[5] = {2, 4, 6, 5, 3};
constexpr int kMappingModeOfOtherTypes = 1;

// A size that divides: a stored zero would make infinite scales that reach
// the host as texture coordinates.
double divisor(double size) { return size == 0.0 ? 1.0 : size; }

// A value rounded to single precision. The volatile store keeps the rounding:
// g++ 12 at -O2 drops a double-float-double round trip from the pair of
// translations when it vectorises them.
double throughFloat(double v) {
    volatile float rounded = static_cast<float>(v);
    return rounded;
}

// The rotation of degrees about an axis, as a transform.
mgXform_c rotationDegrees(double degrees, const mgVector_c& axis) {
    return mg_RotateXform(-(degrees * 2.0 * mgPi) / 360.0, axis);
}

void setDirections(uoGMAppearanceProperties& g, const mgVector_c& u, const mgVector_c& v, const mgPoint_c& c) {
    g.setUDir(static_cast<float>(u.x()), static_cast<float>(u.y()), static_cast<float>(u.z()));
    g.setVDir(static_cast<float>(v.x()), static_cast<float>(v.y()), static_cast<float>(v.z()));
    g.setCenter(static_cast<float>(c.x()), static_cast<float>(c.y()), static_cast<float>(c.z()));
}
}  // namespace

void moRQMaterialProperties_c::createVizProp(moVisualProperties_c* viz) {
    if (!viz) return;
    RQMaterialProperties_c& r = *record;
    // Face width.
    if (std::fabs(r.faceWidth - 0.0) < 0.01) r.faceWidth = findFaceWidth();

    // Colours.
    uoMaterialTextureProperties texture;
    const uoAdvancedMaterialProperties advanced;
    uoGMAppearanceProperties appearance;
    COLORREF colourA = kWhite, colourB = kWhite;
    int useDefinedColor = 1;
    switch (static_cast<int>(r.colorForm)) {
    case -1:
    case 1:
        colourA = colourB = r.colors.color1;
        useDefinedColor = 0;
        break;
    case 2:
    case 3:
        colourA = r.colors.color1;
        colourB = r.colors.color2;
        useDefinedColor = 0;
        break;
    case 4:
        colourA = colourB = r.colors.color1;
        break;
    default:
        break;
    }
    // The conversion needs the material the visual properties hold; without
    // one only the face colour changes.
    uoMaterialProperties* m = viz->getMatProps();
    viz->setColor(colourA);
    if (!m) return;
    m->setUseDefinedColor(useDefinedColor);

    // Texture.
    const bool hasTexture = !r.textureFileName.IsEmpty() || !r.bumpFileName.IsEmpty() ||
                            advanced.getTextureName1().GetLength() > 1 ||
                            advanced.getTextureName2().GetLength() > 1;
    const int form = static_cast<int>(r.colorForm);
    if (!hasTexture) {
        m->setUserName(CString());
        m->removeTexture();
    } else {
        if (!r.textureFileName.IsEmpty()) {
            texture.setTextureFilename(r.textureFileName);
            if (form != 1 && form != 2 && form != 3) m->setUserName(u"texture");
        }
        texture.setIgnoreColorMaterial(0);
        float angle = 360.0f - static_cast<float>(r.rotation);
        if (angle >= 360.0f) angle -= 360.0f;
        texture.setTextureAngle(angle);
        if (r.mappingType != 0) {
            const double rad = angle * mgTwoPi / 360.0;
            const double hw = r.width / 2.0, hh = r.height / 2.0;
            const double sx = hw * std::cos(rad) + hh * std::sin(rad);
            const double sy = hh * std::cos(rad) - hw * std::sin(rad);
            texture.setTextureTransX(throughFloat(-(r.x - sx)));
            texture.setTextureTransY(throughFloat(-(r.y - sy)));
        } else {
            texture.setTextureTransX(r.x);
            texture.setTextureTransY(r.y);
        }
        double su = throughFloat(1.0 / divisor(r.width));
        double sv = throughFloat(1.0 / divisor(r.height));
        if (r.useQMscale != 0) {
            su *= r.scaleFactorU;
            sv *= r.scaleFactorV;
        }
        texture.setTextureScale(0, su);
        texture.setTextureScale(1, sv);
        texture.setTextureRenderMode(uoMaterialTextureProperties::TextureRenderModes_e{1});
        m->setTexture(texture);
    }

    // Lighting factors.
    double ambient = 1.0, diffuse = 1.0, emission = 0.0;
    double specular = advanced.getSpecularFactor(), shininess = advanced.getShininess();
    if (!r.glimraShaderName.IsEmpty()) {
        ambient = r.ambient > kMinShadedFactor ? r.ambient : kMinShadedFactor;
        diffuse = r.diffuse > kMinShadedFactor ? r.diffuse : kMinShadedFactor;
        emission = r.emission;
        specular = r.specular;
        shininess = r.shininess;
    }
    m->setAmbient(ambient);
    m->setDiffuse(diffuse);
    m->setEmission(emission);
    m->setTransparency(r.transparency);
    m->setSpecular(specular);
    m->setShininess(shininess);

    // Appearance and its mapping.
    appearance.setGMShaderName(r.glimraShaderName);
    appearance.setMaterialColor2(colourB);
    appearance.setRQMaterialPropertyID(r.rqMaterialPropertyID);
    const int type = static_cast<int>(r.mappingType);
    appearance.setTextureMappingMode(type >= 0 && type < 5 ? kMappingModeOfType[type] : kMappingModeOfOtherTypes);
    switch (type) {
    case 1:
        setDirections(appearance, r.uDir, r.vDir, r.centerPoint);
        break;
    case 2: {
        mgVector_c u = r.uDir;
        mgVector_c v = mg_Normalise(u * r.vDir);
        const mgXform_c first = rotationDegrees(r.axisDirection1, r.vDir);
        const mgXform_c second = rotationDegrees(r.axisDirection2, mgVector_c(0.0, 1.0, 0.0));
        u = u * first * second;
        v = v * first * second;
        setDirections(appearance, u, v, r.centerPoint);
        appearance.setFaceWidth(static_cast<float>(r.faceWidth));
        break;
    }
    case 3: {
        const mgVector_c u = static_cast<const mgVector_c&>(r.uDir) * rotationDegrees(r.axisDirection1, r.vDir);
        setDirections(appearance, u, r.vDir, r.centerPoint);
        appearance.setFaceWidth(static_cast<float>(r.faceWidth));
        break;
    }
    case 4:
        appearance.setCenter(static_cast<float>(r.centerPoint.x()), static_cast<float>(r.centerPoint.y()),
                             static_cast<float>(r.centerPoint.z()));
        break;
    default:
        break;
    }
    m->setGMAppProps(appearance);
}

}  // namespace qmdl
