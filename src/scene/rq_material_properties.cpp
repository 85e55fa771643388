/*
 * Loads a stored rendering material into the record its wrapper owns, and manages that record's
 * lifetime. Serialize hands a loading archive to restore, which reads the fields strictly in
 * stored order and lets the archive's version decide which groups are present. A read that is
 * added, dropped or moved shifts everything after it. The remaining methods return constants or do
 * nothing, apart from adjustBBox, which works on its argument alone.
 */
#include "scene/rq_material_properties.h"

#include "foundation/version_registry.h"
#include "scene/archive_reads.h"

namespace qmdl {

namespace {
// The wrapper's layout, in read order.
constexpr int kMappingModelSizeFrom = 3613;
constexpr int kMappingAbsoluteFrom = 3644;  // read before the 3634 fields
constexpr int kQMScaleFrom = 3634;
constexpr int kBumpDetailGapFrom = 3870;  // 3870 to 3880 hold no bump detail
constexpr int kBumpDetailGapEnd = 3881;
constexpr int kCausticsFrom = 3215;
constexpr int kBumpUseMappingScaleFrom = 3230;
constexpr int kIgnoreMissingFileFrom = 3236;
constexpr int kDensityOfHolesFrom = 3262;
constexpr int kTransparencyMappingFrom = 3267;
constexpr int kBrightnessFrom = 3469;
constexpr int kObjectAreaLightFrom = 3511;
constexpr int kGlimraShaderFrom = 3556;
constexpr int kRealisticFalloffFrom = 3570;
constexpr int kFeatColorIndexFrom = 3691;
constexpr int kHatchFrom = 3995;
constexpr int kMatIdFrom = 4152;

// Files older than the phenomenon interface version field hold this one.
constexpr int kOldPhenInterfaceVersion = 12;

// An object list whose objects nobody uses: they stay the archive's, which
// frees them, so a reference back to one of them later stays valid.
void readAndDropObjectList(CArchive& ar) {
    // The count is read once, when the loop starts. Every object has to be read to bring the
    // archive to the next field; a count of 0 reads none.
    for (DWORD n = ar.ReadCount(); n > 0; --n) ar.ReadObject(nullptr, CArchive::Take::none);
}
}  // namespace

IMPLEMENT_SERIAL_RECORD(moRQMaterialProperties_c, CObject, VERSIONABLE_SCHEMA | 1)

moRQMaterialProperties_c::moRQMaterialProperties_c() : record(new RQMaterialProperties_c) {}

// From here on the wrapper owns r and its destructor deletes it, so r must come from new and have
// no other owner.
moRQMaterialProperties_c::moRQMaterialProperties_c(RQMaterialProperties_c* r)
    : record(r ? r : new RQMaterialProperties_c) {}

// The copy gets a record of its own, since each destructor deletes the one it holds.
moRQMaterialProperties_c::moRQMaterialProperties_c(const moRQMaterialProperties_c& other)
    : CObject(), record(new RQMaterialProperties_c(*other.record)) {}

moRQMaterialProperties_c& moRQMaterialProperties_c::operator=(const moRQMaterialProperties_c& other) {
    if (this != &other) *record = *other.record;
    return *this;
}

moRQMaterialProperties_c::~moRQMaterialProperties_c() { delete record; }

void moRQMaterialProperties_c::Serialize(CArchive& ar) {
    if (ar.IsLoading()) restore(ar);
}

void moRQMaterialProperties_c::restore(CArchive& ar) {
    const int v = getArchiveVersion(ar);
    RQMaterialProperties_c& r = *record;

    readEnum(ar, r.colorForm);
    ar >> r.colors.color1 >> r.colors.color2 >> r.colors.color3 >> r.colors.patternScale;
    // Comes after the form and the colours are loaded but before colorEffect, so it can't count on
    // the stored effect.
    r.normaliseColorForm();
    ar >> r.colors.colorEffect;
    readEnum(ar, r.mappingType);
    readEnum(ar, r.projectionReference);
    ar >> r.x >> r.y >> r.rotation >> r.width >> r.height;
    // This test and the next two have no else: an older file leaves these fields as the record had
    // them.
    if (v >= kMappingModelSizeFrom) ar >> r.mappingModelSize >> r.noUvExtraScale;
    // The tests follow stream order, not version order: a file of version 3640 has the scale
    // fields below but not this one.
    if (v >= kMappingAbsoluteFrom) ar >> r.isMappingAbsolute;
    if (v >= kQMScaleFrom) ar >> r.scaleFactorU >> r.scaleFactorV >> r.useQMscale;
    ar >> r.widthMirror >> r.heightMirror >> r.axisDirection1 >> r.axisDirection2;
    ar >> r.fixedAspect >> r.fitWidth >> r.fitHeight;
    ar >> r.q4tFileName >> r.textureFileName;
    readEnum(ar, r.illuminationShaderType);
    ar >> r.ambient >> r.diffuse >> r.specular >> r.shininess >> r.transparency >> r.emission >> r.specularColor;
    ar >> r.glossy >> r.roughness >> r.reflectivity >> r.indexOfRefraction >> r.translucency;
    ar >> r.anisotropicFloorHeight >> r.anisotropicCylinderDistance >> r.anisotropicBias;
    ar >> r.metallicMix >> r.metallicRoughness >> r.metallicScale >> r.metallicAmplitude;
    readEnum(ar, r.metallicFlakeMaterial);
    readAsStored(ar, r.uDir);
    readAsStored(ar, r.vDir);
    // Called only to get past the list; without it, centerPoint would be read from the list's
    // data.
    readAndDropObjectList(ar);
    r.centerPoint.restore(ar);
    readAndDropObjectList(ar);
    ar >> r.faceWidth >> r.faceHeight >> r.accurateReflections;
    readEnum(ar, r.surfaceFinishShaderType);
    ar >> r.bumpBlend >> r.bumpScale >> r.bumpRadius >> r.bumpAmplitude;
    // Versions 3869 and 3881 read bumpDetail; 3870 and 3880 keep the record's value.
    if (v < kBumpDetailGapFrom || v >= kBumpDetailGapEnd) ar >> r.bumpDetail;
    ar >> r.bumpSharpness >> r.bumpRoughLow >> r.bumpRoughHigh >> r.bumpDentedScale >> r.bumpDentedThreshold;
    ar >> r.bumpDentedAmplitude >> r.bumpFileName >> r.linkToFile;

    // From here to featColorIndex, a file too old for a group gets fixed values, so what the
    // record held before doesn't survive the load. The shader name is the exception.
    if (v >= kCausticsFrom) {
        ar >> r.causticsCast >> r.causticsReceive >> r.globalIlluminationCast >> r.globalIlluminationReceive;
    } else {
        r.causticsCast = r.causticsReceive = r.globalIlluminationCast = r.globalIlluminationReceive = 0;
    }
    if (v >= kBumpUseMappingScaleFrom) {
        ar >> r.bumpUseMappingScale;
    } else {
        r.bumpUseMappingScale = 0;
    }
    if (v >= kIgnoreMissingFileFrom) {
        ar >> r.ignoreMissingFile;
    } else {
        r.ignoreMissingFile = 0;
    }
    if (v >= kDensityOfHolesFrom) {
        ar >> r.densityOfHoles >> r.transparencyEffect;
    } else {
        r.densityOfHoles = 0.0;
        r.transparencyEffect = 0;
    }
    if (v >= kTransparencyMappingFrom) {
        readEnum(ar, r.transparencyMappingShaderType);
    } else {
        r.transparencyMappingShaderType = RQMaterialProperties_c::RQTransparencyMappingShaderTypes_e{-1};
    }
    if (v >= kBrightnessFrom) {
        ar >> r.brightness;
    } else {
        r.brightness = 1.0;
    }
    if (v >= kObjectAreaLightFrom) {
        ar >> r.objectAreaLight >> r.nSamples >> r.phenInterfaceVersion;
    } else {
        r.objectAreaLight = 0;
        r.nSamples = 0.0;
        r.phenInterfaceVersion = kOldPhenInterfaceVersion;
    }
    // The older branch needs q4tFileName, read further up. getQM_ShaderFromQ4T leaves its output
    // argument alone, so below 3556 the shader name stays what the record held.
    if (v >= kGlimraShaderFrom) {
        ar >> r.glimraShaderName;
    } else if (!r.q4tFileName.IsEmpty()) {
        getQM_ShaderFromQ4T(r.q4tFileName, r.glimraShaderName);
    }
    if (v >= kRealisticFalloffFrom) {
        ar >> r.realisticFalloff;
    } else {
        r.realisticFalloff = 0;
    }
    if (v >= kFeatColorIndexFrom) {
        ar >> r.featColorIndex;
    } else {
        r.featColorIndex = -1;
    }
    // As with the mapping fields, an older file leaves the hatch and matID groups untouched.
    if (v >= kHatchFrom) ar >> r.hatchName >> r.hatchAngle >> r.hatchScale >> r.hatchID;
    if (v >= kMatIdFrom) ar >> r.matID >> r.density;
}

int moRQMaterialProperties_c::getQM_ShaderFromQ4T(CString, CString&) const { return 0; }
void moRQMaterialProperties_c::setDefaultScaling(mgBBox_c) {}
int moRQMaterialProperties_c::initFromVizProp(moVisualProperties_c*, mgBBox_c, int) { return 1; }
void moRQMaterialProperties_c::removeRQMaterialsVizPropsFromScenegraph(moModel_c*) {}

mgBBox_c moRQMaterialProperties_c::getSafeBBox(moModel_c*) { return mgBBox_c(mgPoint_c(0.0, 0.0, 0.0), 0.2); }

mgBBox_c moRQMaterialProperties_c::adjustBBox(const mgBBox_c& box) {
    const mgPoint_c c = box.center();
    const mgPoint_c lo = box.low();
    const mgPoint_c hi = box.high();
    // Scales one coordinate's distance from the centre. An x range of 0 to 10 has centre 5, so its
    // corners go to 5 - 5.5 = -0.5 and 5 + 5.5 = 10.5. A range of zero width stays at zero width.
    const auto away = [](double corner, double centre) { return centre + (corner - centre) * 1.1; };
    return mgBBox_c(mgPoint_c(away(lo.x(), c.x()), lo.y(), away(lo.z(), c.z())),
                    mgPoint_c(away(hi.x(), c.x()), hi.y(), away(hi.z(), c.z())));
}

}  // namespace qmdl
