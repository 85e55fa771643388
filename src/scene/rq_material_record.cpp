/*
 * Moves a material record to and from an archive, copies it and compares it. Serialize hands over
 * to load or store, two mirrored lists of fields whose order is the layout, with later additions
 * at the end behind version numbers. Assignment copies the values but leaves the target its own
 * identity and editing state. Comparison has an exact and a tolerant mode, and operator== builds
 * on the exact one. A new field therefore has to be considered in load, store and hasSameProps,
 * while assignment picks it up through the base struct.
 */
#include "scene/rq_material_record.h"

#include <cmath>

#include "foundation/version_registry.h"
#include "scene/archive_reads.h"

namespace qmdl {

namespace {
// The record's own layout, in read order.
constexpr int kHatchFrom = 3997;  // loading only: storing always writes it
// Unlike the hatch limit, this one and the next hold in both directions, so load and store agree
// on whether the fields are present. At version 4100, for instance, string2 is in the stream but
// matID and density are not.
constexpr int kString2From = 4019;
constexpr int kMatIdFrom = 4152;

// An absolute tolerance, not a relative one: a roughness of 0.01 matches 0.002, though one is five
// times the other.
constexpr double kNearlyEqual = 0.01;

}  // namespace

// The field initialisers run before the assignment, so the three members that assignment leaves
// alone start at 0 in the copy instead of taking the source's values.
RQMaterialProperties_c::RQMaterialProperties_c(const RQMaterialProperties_c& other) : CObject() { *this = other; }

// The base assignment copies all the fields in one go, including the three that must stay. They
// are therefore saved before it and put back after it. A field added to the base struct is copied
// without any change here; one that belongs to the individual record needs the same saving and
// restoring.
RQMaterialProperties_c& RQMaterialProperties_c::operator=(const RQMaterialProperties_c& other) {
    if (this == &other) return *this;
    const int keptEditing = isEditing;
    const ULONGLONG keptId = rqMaterialPropertyID;
    const ULONGLONG keptSecondId = secondId;
    RQMaterialFields_c::operator=(other);
    isEditing = keptEditing;
    rqMaterialPropertyID = keptId;
    secondId = keptSecondId;
    return *this;
}

// Only color1 is overwritten; color2 and color3 keep their values. A second call changes nothing,
// since the form is then 4.
void RQMaterialProperties_c::normaliseColorForm() {
    if (colorForm == 0) {
        colors.color1 = 0xFFFFFF;
        colorForm = RQColorForms_e{4};
    }
}

// The archive's own state picks the direction. Both branches must handle the same fields with the
// same types in the same order, because a mismatch shifts every later value.
void RQMaterialProperties_c::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        store(ar);
    } else {
        load(ar);
    }
}

// Reads straight into the members, so a read that throws leaves the earlier fields already
// replaced. Members outside the layout, such as isEditing, secondId, rqDefault and isCopy, keep
// the values they had.
void RQMaterialProperties_c::load(CArchive& ar) {
    const int v = getArchiveVersion(ar);
    readEnum(ar, colorForm);
    ar >> colors.color1 >> colors.color2 >> colors.color3 >> colors.patternScale;
    // Has to follow the colour reads, or the stored color1 would replace the white set here. A
    // record read with form 0 is written back with form 4.
    normaliseColorForm();

    ar >> colors.colorEffect;
    readEnum(ar, mappingType);
    readEnum(ar, projectionReference);
    ar >> x >> y >> rotation >> width >> height >> mappingModelSize;
    ar >> noUvExtraScale >> isMappingAbsolute >> scaleFactorU >> scaleFactorV;
    ar >> useQMscale >> widthMirror >> heightMirror >> axisDirection1 >> axisDirection2;
    ar >> fixedAspect >> fitWidth >> fitHeight;

    ar >> q4tFileName >> textureFileName;
    readEnum(ar, illuminationShaderType);
    ar >> ambient >> diffuse >> specular >> shininess >> transparency >> emission >> specularColor;
    ar >> glossy >> roughness >> reflectivity >> indexOfRefraction >> translucency >> anisotropicFloorHeight;
    ar >> anisotropicCylinderDistance >> anisotropicBias >> metallicMix >> metallicRoughness >> metallicScale;
    ar >> metallicAmplitude;
    readEnum(ar, metallicFlakeMaterial);

    // Each direction stands for the three components that store writes one by one as x, y and z.
    readAsStored(ar, uDir);
    readAsStored(ar, vDir);
    centerPoint.restore(ar);
    ar >> faceWidth >> faceHeight >> accurateReflections;
    readEnum(ar, surfaceFinishShaderType);
    ar >> bumpBlend >> bumpScale >> bumpRadius >> bumpAmplitude >> bumpDetail;
    ar >> bumpSharpness >> bumpRoughLow >> bumpRoughHigh >> bumpDentedScale >> bumpDentedThreshold;
    ar >> bumpDentedAmplitude >> bumpFileName;

    ar >> linkToFile >> causticsCast >> causticsReceive >> globalIlluminationCast >> globalIlluminationReceive;
    ar >> bumpUseMappingScale >> ignoreMissingFile >> densityOfHoles >> transparencyEffect;
    readEnum(ar, transparencyMappingShaderType);
    ar >> brightness >> objectAreaLight >> nSamples >> phenInterfaceVersion >> glimraShaderName;
    ar >> realisticFalloff >> featColorIndex;
    DWORD low, high;
    ar >> low >> high;
    // The widening cast comes before the shift, because shifting a 32-bit value by 32 bits is
    // undefined. With low 5 and high 1 the result is 4294967301. Loading thus replaces the id that
    // assignment preserves.
    rqMaterialPropertyID = (static_cast<ULONGLONG>(high) << 32) | low;

    // Fields too new for the archive's version are not reset: a fresh record shows their defaults,
    // a reused one its earlier values. The limits rise in stream order, so a new field belongs
    // after these with a higher limit.
    if (v >= kHatchFrom) ar >> hatchName >> hatchAngle >> hatchScale >> hatchID;
    if (v >= kString2From) ar >> string2;
    if (v >= kMatIdFrom) ar >> matID >> density;
}

// The version is asked for when writing too, since it decides whether the last fields go out.
// Enums are cast to int so that they are written as plain numbers.
void RQMaterialProperties_c::store(CArchive& ar) {
    const int v = getArchiveVersion(ar);
    ar << static_cast<int>(colorForm) << colors.color1 << colors.color2 << colors.color3 << colors.patternScale;

    ar << colors.colorEffect << static_cast<int>(mappingType) << static_cast<int>(projectionReference);
    ar << x << y << rotation << width << height << mappingModelSize;
    ar << noUvExtraScale << isMappingAbsolute << scaleFactorU << scaleFactorV;
    ar << useQMscale << widthMirror << heightMirror << axisDirection1 << axisDirection2;
    ar << fixedAspect << fitWidth << fitHeight;

    ar << q4tFileName << textureFileName << static_cast<int>(illuminationShaderType);
    ar << ambient << diffuse << specular << shininess << transparency << emission << specularColor;
    ar << glossy << roughness << reflectivity << indexOfRefraction << translucency << anisotropicFloorHeight;
    ar << anisotropicCylinderDistance << anisotropicBias << metallicMix << metallicRoughness << metallicScale;
    ar << metallicAmplitude << static_cast<int>(metallicFlakeMaterial);

    ar << uDir.x() << uDir.y() << uDir.z() << vDir.x() << vDir.y() << vDir.z();
    centerPoint.save(ar);
    ar << faceWidth << faceHeight << accurateReflections << static_cast<int>(surfaceFinishShaderType);
    ar << bumpBlend << bumpScale << bumpRadius << bumpAmplitude << bumpDetail;
    ar << bumpSharpness << bumpRoughLow << bumpRoughHigh << bumpDentedScale << bumpDentedThreshold;
    ar << bumpDentedAmplitude << bumpFileName;

    ar << linkToFile << causticsCast << causticsReceive << globalIlluminationCast << globalIlluminationReceive;
    ar << bumpUseMappingScale << ignoreMissingFile << densityOfHoles << transparencyEffect;
    ar << static_cast<int>(transparencyMappingShaderType);
    ar << brightness << objectAreaLight << nSamples << phenInterfaceVersion << glimraShaderName;
    ar << realisticFalloff << featColorIndex;
    // Low half first, as load expects; the cast to DWORD drops the upper 32 bits.
    ar << static_cast<DWORD>(rqMaterialPropertyID) << static_cast<DWORD>(rqMaterialPropertyID >> 32);

    ar << hatchName << hatchAngle << hatchScale << hatchID;
    if (v >= kString2From) ar << string2;
    if (v >= kMatIdFrom) ar << matID << density;
}

// Returns at the first difference. The fields id, correctlyRemapped, isEditing,
// phenInterfaceVersion, featColorIndex, rqDefault and the two 64-bit ids take no part in the
// answer.
bool RQMaterialProperties_c::hasSameProps(const RQMaterialProperties_c& o, int exact) const {
    // With exact 0, 0.500 and 0.509 match while 0.50 and 0.52 do not. Such matches do not chain:
    // 0.0 matches 0.009 and 0.009 matches 0.018, yet 0.0 does not match 0.018. A NaN matches
    // nothing in either mode, not even itself.
    const auto same = [exact](double a, double b) { return exact ? a == b : std::fabs(a - b) < kNearlyEqual; };
    const moRQMaterialColorProperties_c& c = colors;
    const moRQMaterialColorProperties_c& oc = o.colors;
    // Compared exactly whatever the flag.
    if (colorForm != o.colorForm || c.color1 != oc.color1 || c.color2 != oc.color2 || c.color3 != oc.color3 ||
        c.colorEffect != oc.colorEffect || mappingType != o.mappingType ||
        projectionReference != o.projectionReference)
        return false;
    // Placement and size are doubles too, but the tolerance does not reach them: widths of 1.0 and
    // 1.001 make the records differ even with exact 0.
    if (x != o.x || y != o.y || rotation != o.rotation || width != o.width || height != o.height ||
        mappingModelSize != o.mappingModelSize || scaleFactorU != o.scaleFactorU || scaleFactorV != o.scaleFactorV)
        return false;
    if (useQMscale != o.useQMscale || noUvExtraScale != o.noUvExtraScale || isMappingAbsolute != o.isMappingAbsolute ||
        faceWidth != o.faceWidth || faceHeight != o.faceHeight || widthMirror != o.widthMirror ||
        heightMirror != o.heightMirror || axisDirection1 != o.axisDirection1 || axisDirection2 != o.axisDirection2 ||
        fixedAspect != o.fixedAspect || fitWidth != o.fitWidth || fitHeight != o.fitHeight ||
        linkToFile != o.linkToFile)
        return false;
    if (q4tFileName != o.q4tFileName || textureFileName != o.textureFileName) return false;
    if (!(uDir == o.uDir) || !(vDir == o.vDir)) return false;
    if (illuminationShaderType != o.illuminationShaderType || specularColor != o.specularColor ||
        metallicFlakeMaterial != o.metallicFlakeMaterial || accurateReflections != o.accurateReflections ||
        causticsCast != o.causticsCast || causticsReceive != o.causticsReceive ||
        globalIlluminationCast != o.globalIlluminationCast ||
        globalIlluminationReceive != o.globalIlluminationReceive)
        return false;
    if (!(centerPoint == o.centerPoint)) return false;
    // The scenery wall name and number count here although the record's layout does not store
    // them, so a record loaded into a fresh object can differ from its source.
    if (surfaceFinishShaderType != o.surfaceFinishShaderType || bumpDetail != o.bumpDetail ||
        bumpFileName != o.bumpFileName || bumpUseMappingScale != o.bumpUseMappingScale ||
        sceneryWallUserName != o.sceneryWallUserName || sceneryWallId != o.sceneryWallId ||
        ignoreMissingFile != o.ignoreMissingFile || transparencyMappingShaderType != o.transparencyMappingShaderType ||
        transparencyEffect != o.transparencyEffect || objectAreaLight != o.objectAreaLight ||
        glimraShaderName != o.glimraShaderName || realisticFalloff != o.realisticFalloff)
        return false;
    // The density compared here is exact; the tolerant list below holds densityOfHoles, a
    // different field.
    if (hatchName != o.hatchName || hatchAngle != o.hatchAngle || hatchScale != o.hatchScale ||
        hatchID != o.hatchID || matID != o.matID || density != o.density || string2 != o.string2 ||
        isCopy != o.isCopy)
        return false;

    // Exact or within 0.01, by the flag.
    const double mine[] = {c.patternScale,      ambient,         diffuse,
                           specular,            shininess,       transparency,
                           emission,            glossy,          roughness,
                           reflectivity,        indexOfRefraction, translucency,
                           anisotropicFloorHeight, anisotropicCylinderDistance, anisotropicBias,
                           metallicMix,         metallicRoughness, metallicScale,
                           metallicAmplitude,   bumpBlend,       bumpScale,
                           bumpRadius,          bumpAmplitude,   bumpSharpness,
                           bumpRoughLow,        bumpRoughHigh,   bumpDentedScale,
                           bumpDentedThreshold, bumpDentedAmplitude, densityOfHoles,
                           brightness,          nSamples};
    // Must keep the order of the list above, since values are paired by position.
    const double theirs[] = {oc.patternScale,       o.ambient,         o.diffuse,
                             o.specular,            o.shininess,       o.transparency,
                             o.emission,            o.glossy,          o.roughness,
                             o.reflectivity,        o.indexOfRefraction, o.translucency,
                             o.anisotropicFloorHeight, o.anisotropicCylinderDistance, o.anisotropicBias,
                             o.metallicMix,         o.metallicRoughness, o.metallicScale,
                             o.metallicAmplitude,   o.bumpBlend,       o.bumpScale,
                             o.bumpRadius,          o.bumpAmplitude,   o.bumpSharpness,
                             o.bumpRoughLow,        o.bumpRoughHigh,   o.bumpDentedScale,
                             o.bumpDentedThreshold, o.bumpDentedAmplitude, o.densityOfHoles,
                             o.brightness,          o.nSamples};
    // Catches an entry added to one list only; two entries swapped in one list would still
    // compile.
    static_assert(std::size(mine) == std::size(theirs));
    for (std::size_t i = 0; i < std::size(mine); ++i)
        if (!same(mine[i], theirs[i])) return false;
    return true;
}

// Stricter than hasSameProps: two records can pass that test with exact set and still be unequal
// here because rqDefault differs.
bool RQMaterialProperties_c::operator==(const RQMaterialProperties_c& other) const {
    return hasSameProps(other, 1) && rqDefault == other.rqDefault;
}

}  // namespace qmdl
