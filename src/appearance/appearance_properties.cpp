/*
 * Reads a material's appearance from an archive whose version decides which fields are present,
 * and compares and orders two such appearances. restore takes the fields in a fixed order, puts
 * image paths into their stored form on the way in and leaves most fields that the record lacks as
 * they were; the filename getters resolve that form when asked. Equality is a yes-or-no test in
 * hasSameProperties, while ordering goes through compare, which reports the first difference. The
 * two keep separate field lists, so a new property has to be added to both as well as to restore.
 */
#include "appearance/appearance_properties.h"

#include <cmath>
#include <limits>

#include "appearance/property_compare.h"
#include "appearance/system_texture_name.h"
#include "foundation/version_registry.h"
#include "framework/archive.h"

namespace qmdl {

namespace {

// Version gates, in read order.
constexpr int kColorFormFrom = 4178;  // below: no colour form, reflectivity derived
// A gate is the first version whose record holds the fields, so version 4258 carries the colour
// mix and 4257 does not.
constexpr int kColorMixFrom = 4258;
constexpr int kOriginalFactorsFrom = 4288;
constexpr int kImagesFrom = 4453;  // below: only Convert2Appearance set
constexpr int kFinishFrom = 4474;
constexpr int kKnurlFrom = 4511;
constexpr int kDimpleFrom = 4525;
constexpr int kDefaultSizeFrom = 5142;
constexpr int kLxpFrom = 5154;
constexpr int kFilletRadiusFrom = 5219;

constexpr float kDerivedReflectivity = 0.7f;
constexpr DWORD kFlagsBeforeImages = uoGMAppearanceProperties::kConvert2Appearance;

// A file number from a size read from a file: the truncation of a double
// outside int (or NaN) would be undefined.
int truncateToInt(double v) {
    // NaN has to go first: it fails both comparisons below and would otherwise reach the cast.
    if (std::isnan(v)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Taking a reference to exactly three floats makes an array of another length fail to compile. The
// component order has to match write3.
void read3(CArchive& ar, float (&v)[3]) { ar >> v[0] >> v[1] >> v[2]; }
void write3(CArchive& ar, const float (&v)[3]) { ar << v[0] << v[1] << v[2]; }

bool same3(const float (&a)[3], const float (&b)[3]) {
    return property_compare::nearlyEqual(a[0], b[0]) && property_compare::nearlyEqual(a[1], b[1]) &&
           property_compare::nearlyEqual(a[2], b[2]);
}

}  // namespace

CString uoGMAppearanceProperties::getFilename() const { return resolveTextureName(m_fileName); }

CString uoGMAppearanceProperties::getBumpTextureFilename() const { return resolveTextureName(m_bumpTextureFileName); }

int uoGMAppearanceProperties::getDimpleFileNumber() const { return truncateToInt(static_cast<double>(m_dimpleSize) * 20); }

int uoGMAppearanceProperties::getHoleSizeFileNumber() const {
    return truncateToInt(static_cast<double>(m_dimpleSize) * 25);
}

// Adding 0.05, half a tenth, before scaling makes the truncation round a positive height to the
// nearest tenth: 0.96 gives 10.1 and number 10, 0.94 gives 9.9 and number 9.
int uoGMAppearanceProperties::getKnurlFileNumber() const {
    return truncateToInt((static_cast<double>(m_knurlHeightCap) + 0.05) * 10);
}

bool uoGMAppearanceProperties::operator==(const uoGMAppearanceProperties& other) const {
    return m_rqMaterialPropertyID == other.m_rqMaterialPropertyID && hasSameProperties(other);
}

bool uoGMAppearanceProperties::hasSameProperties(const uoGMAppearanceProperties& o) const {
    using property_compare::nearlyEqual;
    // Everything in this group must match exactly, including three floats: the default height, the
    // default width and the fillet radius get no tolerance here. Image names are compared in their
    // stored form, before resolving.
    const bool exactlyEqual =
        m_gmShaderName == o.m_gmShaderName && m_materialColor2 == o.m_materialColor2 &&
        m_colorForm == o.m_colorForm && m_illumShaderType == o.m_illumShaderType && m_fileName == o.m_fileName &&
        m_specularColor == o.m_specularColor && m_bumpTextureFileName == o.m_bumpTextureFileName &&
        m_surfaceFinishShaderType == o.m_surfaceFinishShaderType && m_defaultHeight == o.m_defaultHeight &&
        m_defaultWidth == o.m_defaultWidth && m_flags == o.m_flags && m_lxpFileName == o.m_lxpFileName &&
        m_decorativeFilletRadius == o.m_decorativeFilletRadius;
    if (!exactlyEqual) return false;
    // The two arrays are paired by position, so a field added or moved here needs the same change
    // in the other one; a mismatch of equal length would still compile and compare unrelated
    // fields.
    const float mine[] = {m_faceWidth,      m_reflectivity,     m_colorMix,          m_origAmbient,
                          m_origDiffuse,    m_origSpecular,     m_axisDirection1,    m_axisDirection2,
                          m_roughness,      m_indexOfRefraction, m_bumpStrength,     m_displacementDistance,
                          m_refractionRoughness, m_appearanceTransX, m_appearanceTransY, m_luminousIntensity,
                          m_knurlHeightCap, m_knurlAngle,       m_dimpleSize};
    const float theirs[] = {o.m_faceWidth,      o.m_reflectivity,      o.m_colorMix,          o.m_origAmbient,
                            o.m_origDiffuse,    o.m_origSpecular,      o.m_axisDirection1,    o.m_axisDirection2,
                            o.m_roughness,      o.m_indexOfRefraction, o.m_bumpStrength,      o.m_displacementDistance,
                            o.m_refractionRoughness, o.m_appearanceTransX, o.m_appearanceTransY, o.m_luminousIntensity,
                            o.m_knurlHeightCap, o.m_knurlAngle,        o.m_dimpleSize};
    for (std::size_t k = 0; k < std::size(mine); ++k)
        if (!nearlyEqual(mine[k], theirs[k])) return false;
    return same3(m_uDir, o.m_uDir) && same3(m_vDir, o.m_vDir) && same3(m_center, o.m_center) &&
           same3(m_appearanceUDir, o.m_appearanceUDir) && same3(m_appearanceVDir, o.m_appearanceVDir);
}

bool uoGMAppearanceProperties::isLessThan(const uoGMAppearanceProperties* other, bool ignoreAppearanceId) const {
    // A null other answers false instead of being dereferenced, and the address test spares an
    // object the whole walk against itself.
    if (!other || other == this) return false;
    return compare(*other, ignoreAppearanceId) < 0;
}

// The sequence of tests is the order itself: moving one changes which of two appearances sorts
// first. The first non-zero result is returned, so later fields count only when the earlier ones
// tie.
int uoGMAppearanceProperties::compare(const uoGMAppearanceProperties& o, bool ignoreAppearanceId) const {
    using namespace property_compare;
    if (!ignoreAppearanceId)
        if (const int c = exact(m_rqMaterialPropertyID, o.m_rqMaterialPropertyID)) return c;

    if (const int c = text(m_gmShaderName, o.m_gmShaderName)) return c;
    if (const int c = exact(m_materialColor2, o.m_materialColor2)) return c;
    if (const int c = exact(m_colorForm, o.m_colorForm)) return c;
    if (const int c = text(m_fileName, o.m_fileName)) return c;
    if (const int c = exact(m_specularColor, o.m_specularColor)) return c;
    if (const int c = text(m_bumpTextureFileName, o.m_bumpTextureFileName)) return c;
    if (const int c = text(m_lxpFileName, o.m_lxpFileName)) return c;
    if (const int c = exact(m_decorativeFilletRadius, o.m_decorativeFilletRadius)) return c;
    if (const int c = exact(static_cast<int>(m_flags), static_cast<int>(o.m_flags))) return c;

    // The floats are split into groups because integer fields are ranked between them; merging the
    // groups would change the order.
    const float first[][2] = {{m_faceWidth, o.m_faceWidth},       {m_reflectivity, o.m_reflectivity},
                              {m_colorMix, o.m_colorMix},         {m_origAmbient, o.m_origAmbient},
                              {m_origDiffuse, o.m_origDiffuse},   {m_origSpecular, o.m_origSpecular}};
    for (const auto& pair : first)
        if (const int c = within(pair[0], pair[1])) return c;
    if (const int c = exact(m_illumShaderType, o.m_illumShaderType)) return c;
    const float second[][2] = {{m_axisDirection1, o.m_axisDirection1},
                               {m_axisDirection2, o.m_axisDirection2},
                               {m_roughness, o.m_roughness},
                               {m_indexOfRefraction, o.m_indexOfRefraction},
                               {m_bumpStrength, o.m_bumpStrength},
                               {m_displacementDistance, o.m_displacementDistance}};
    for (const auto& pair : second)
        if (const int c = within(pair[0], pair[1])) return c;
    if (const int c = exact<int>(m_surfaceFinishShaderType, o.m_surfaceFinishShaderType)) return c;
    const float third[][2] = {{m_luminousIntensity, o.m_luminousIntensity},
                              {m_refractionRoughness, o.m_refractionRoughness},
                              {m_appearanceTransX, o.m_appearanceTransX},
                              {m_appearanceTransY, o.m_appearanceTransY},
                              {m_knurlHeightCap, o.m_knurlHeightCap},
                              {m_knurlAngle, o.m_knurlAngle},
                              {m_dimpleSize, o.m_dimpleSize}};
    for (const auto& pair : third)
        if (const int c = within(pair[0], pair[1])) return c;

    // The walk goes by axis, not by vector: the x of all five is compared before any y, so a
    // difference in m_vDir[0] decides ahead of one in m_uDir[1].
    for (int k = 0; k < 3; ++k) {
        const float components[][2] = {{m_uDir[k], o.m_uDir[k]},
                                       {m_vDir[k], o.m_vDir[k]},
                                       {m_center[k], o.m_center[k]},
                                       {m_appearanceUDir[k], o.m_appearanceUDir[k]},
                                       {m_appearanceVDir[k], o.m_appearanceVDir[k]}};
        for (const auto& pair : components)
            if (const int c = within(pair[0], pair[1])) return c;
    }

    if (const int c = within(m_defaultWidth, o.m_defaultWidth)) return c;
    return within(m_defaultHeight, o.m_defaultHeight);
}

// The fields are read by position alone, so a skipped or reordered read shifts all the rest.
// Version 4300, for example, reads up to m_illumShaderType, sets the flags to 0x80 and takes
// nothing more.
void uoGMAppearanceProperties::restore(CArchive& ar) {
    const int v = getArchiveVersion(ar);
    DWORD idLow, idHigh;
    ar >> idLow >> idHigh;
    // The cast has to come before the shift, as shifting a 32-bit value by 32 is undefined. Low 5
    // and high 1 give 0x100000005.
    m_rqMaterialPropertyID = (static_cast<ULONGLONG>(idHigh) << 32) | idLow;
    ar >> m_gmShaderName;
    ar >> m_textureMappingMode;
    ar >> m_materialColor2;
    read3(ar, m_uDir);
    read3(ar, m_vDir);
    read3(ar, m_center);
    ar >> m_faceWidth;
    // CompareNoCase answers 0 on a match, so a shader named texture in any letter case gets 0 and
    // any other name gets 0.7. m_colorForm is not touched on this branch.
    if (v < kColorFormFrom) {
        m_reflectivity = m_gmShaderName.CompareNoCase(CString(u"texture")) != 0 ? kDerivedReflectivity : 0.0f;
    } else {
        ar >> m_colorForm >> m_reflectivity;
    }
    if (v >= kColorMixFrom) ar >> m_colorMix;
    if (v >= kOriginalFactorsFrom) ar >> m_origAmbient >> m_origDiffuse >> m_origSpecular >> m_illumShaderType;
    if (v >= kImagesFrom) {
        ar >> m_axisDirection1 >> m_axisDirection2;
        ar >> m_fileName;
        relocateTextureName(m_fileName, kGraphicsTextureFolder);
        ar >> m_specularColor;
        ar >> m_roughness >> m_indexOfRefraction;
        ar >> m_bumpTextureFileName;
        relocateTextureName(m_bumpTextureFileName, kImagesTextureFolder);
        ar >> m_bumpStrength >> m_displacementDistance >> m_luminousIntensity;
        ar >> m_flags;
    } else {
        // Assigned outright, not left alone like the other absent fields, so it replaces any
        // switches the object held before.
        m_flags = kFlagsBeforeImages;
    }
    if (v >= kFinishFrom) {
        int finish;
        ar >> m_refractionRoughness >> finish;
        m_surfaceFinishShaderType = static_cast<GMSurfaceFinishShaderTypes_e>(finish);
        read3(ar, m_appearanceUDir);
        read3(ar, m_appearanceVDir);
        ar >> m_appearanceTransX >> m_appearanceTransY;
    }
    if (v >= kKnurlFrom) ar >> m_knurlHeightCap >> m_knurlAngle;
    if (v >= kDimpleFrom) ar >> m_dimpleSize;
    if (v >= kDefaultSizeFrom) ar >> m_defaultWidth >> m_defaultHeight;
    if (v >= kLxpFrom) ar >> m_lxpFileName;
    if (v >= kFilletRadiusFrom) ar >> m_decorativeFilletRadius;
}

void uoGMAppearanceProperties::save(CArchive& ar) const {
    // The low half goes first, the order in which restore joins them; the first cast drops the
    // upper 32 bits.
    ar << static_cast<DWORD>(m_rqMaterialPropertyID) << static_cast<DWORD>(m_rqMaterialPropertyID >> 32);
    ar << m_gmShaderName;
    ar << m_textureMappingMode;
    ar << m_materialColor2;
    write3(ar, m_uDir);
    write3(ar, m_vDir);
    write3(ar, m_center);
    ar << m_faceWidth;
    ar << m_colorForm << m_reflectivity;
}

}  // namespace qmdl
