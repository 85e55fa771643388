/*
 * Writes rendering materials to an archive in two stored layouts, and builds beside the bytes the
 * values that a reader of them must end up with. Both encoders start from default values and pass
 * fields through a chained helper that writes the input and copies it to the result. A field
 * skipped for the version thus keeps its default, unless a value for old files is set explicitly.
 * The order of the chained calls is the stream order, so moving one changes the layout.
 */
#include "support/rq_material_records.h"

namespace qmdl::test {

namespace {
using V = RQMaterialValues;

// Writes a field and records it as read.
struct Fields {
    // Filled by position as {w, in, out}. All three are references, so the archive and both value
    // sets must outlive the helper.
    ArchiveWriter& w;
    const V& in;
    V& out;

    // The pointer to member picks the same field in both in and out. Returning *this lets calls
    // chain, and they write from left to right.
    Fields& i(std::int32_t V::*f) {
        w.i32(in.*f);
        out.*f = in.*f;
        return *this;
    }
    Fields& u(std::uint32_t V::*f) {
        w.u32(in.*f);
        out.*f = in.*f;
        return *this;
    }
    Fields& d(double V::*f) {
        w.f64(in.*f);
        out.*f = in.*f;
        return *this;
    }
    Fields& s(std::u16string V::*f) {
        w.wstr(in.*f);
        out.*f = in.*f;
        return *this;
    }
    Fields& t(Triple V::*f) {
        // Three doubles with no count in front; the type fixes the length.
        for (double c : in.*f) w.f64(c);
        out.*f = in.*f;
        return *this;
    }
};

// A stored colour form 0 reads as form 4 with white.
void colourFormRule(V& out) {
    // Changes only the expected values, as the stored 0 is already in the stream. Form 0 with
    // color1 0x0000FF is expected back as form 4 with 0xFFFFFF; form 2 passes unchanged.
    if (out.colorForm == 0) {
        out.colorForm = 4;
        out.color1 = 0xFFFFFF;
    }
}

void objectList(ArchiveWriter& w, const ObjectList& list) {
    // Nothing compares the count with what the callback writes, so the caller must keep them in
    // step. An empty callback is skipped because calling an empty std::function throws.
    w.count(list.count);
    if (list.writeReferences) list.writeReferences(w);
}
}  // namespace

// string2 and rqMaterialPropertyID belong to this layout at no version and come back as defaults.
// The two object lists reach the stream but have no place in the returned values.
RQMaterialValues encodeRQMaterialWrapper(ArchiveWriter& w, const RQMaterialValues& in, int v,
                                         const ObjectList& firstList, const ObjectList& secondList) {
    V out;
    Fields f{w, in, out};
    // 1-3.
    f.i(&V::colorForm).u(&V::color1).u(&V::color2).u(&V::color3).d(&V::patternScale);
    // Must run after color1 is copied, or the copy would overwrite the white set here.
    colourFormRule(out);
    f.i(&V::colorEffect).i(&V::mappingType).i(&V::projectionReference);
    f.d(&V::x).d(&V::y).d(&V::rotation).d(&V::width).d(&V::height);
    // 4-6: the 3644 field comes before the 3634 ones.
    if (v >= 3613) f.d(&V::mappingModelSize).i(&V::noUvExtraScale);
    // Version 3640 writes the scale factors but not this field, which then stays 0.
    if (v >= 3644) f.i(&V::isMappingAbsolute);
    if (v >= 3634) f.d(&V::scaleFactorU).d(&V::scaleFactorV).i(&V::useQMscale);
    // 7-10.
    f.i(&V::widthMirror).i(&V::heightMirror).d(&V::axisDirection1).d(&V::axisDirection2);
    f.i(&V::fixedAspect).i(&V::fitWidth).i(&V::fitHeight);
    f.s(&V::q4tFileName).s(&V::textureFileName);
    f.i(&V::illuminationShaderType).d(&V::ambient).d(&V::diffuse).d(&V::specular).d(&V::shininess);
    f.d(&V::transparency).d(&V::emission).u(&V::specularColor);
    f.d(&V::glossy).d(&V::roughness).d(&V::reflectivity).d(&V::indexOfRefraction).d(&V::translucency);
    f.d(&V::anisotropicFloorHeight).d(&V::anisotropicCylinderDistance).d(&V::anisotropicBias);
    f.d(&V::metallicMix).d(&V::metallicRoughness).d(&V::metallicScale).d(&V::metallicAmplitude);
    f.i(&V::metallicFlakeMaterial);
    // 11-14.
    f.t(&V::uDir).t(&V::vDir);
    objectList(w, firstList);
    f.t(&V::centerPoint);
    objectList(w, secondList);
    // 15-17.
    f.d(&V::faceWidth).d(&V::faceHeight).i(&V::accurateReflections).i(&V::surfaceFinishShaderType);
    f.d(&V::bumpBlend).d(&V::bumpScale).d(&V::bumpRadius).d(&V::bumpAmplitude);
    // Absent from 3870 to 3880 inclusive: 3869 writes it, 3875 leaves it 0, 3881 writes it again.
    if (v < 3870 || v >= 3881) f.i(&V::bumpDetail);
    f.d(&V::bumpSharpness).d(&V::bumpRoughLow).d(&V::bumpRoughHigh).d(&V::bumpDentedScale);
    f.d(&V::bumpDentedThreshold).d(&V::bumpDentedAmplitude).s(&V::bumpFileName).i(&V::linkToFile);
    // 18-29; below each gate the stated values of old files.
    if (v >= 3215) f.i(&V::causticsCast).i(&V::causticsReceive).i(&V::globalIlluminationCast).i(&V::globalIlluminationReceive);
    if (v >= 3230) f.i(&V::bumpUseMappingScale);
    if (v >= 3236) f.i(&V::ignoreMissingFile);
    if (v >= 3262) f.d(&V::densityOfHoles).i(&V::transparencyEffect);
    if (v >= 3267) f.i(&V::transparencyMappingShaderType);
    if (v >= 3469) f.d(&V::brightness);
    if (v >= 3511) {
        f.i(&V::objectAreaLight).d(&V::nSamples).i(&V::phenInterfaceVersion);
    } else {
        // The default is -1, so old files need this explicit value. Version 3510 gives 12 here,
        // while objectAreaLight and nSamples keep their 0.
        out.phenInterfaceVersion = 12;
    }
    if (v >= 3556) f.s(&V::glimraShaderName);
    if (v >= 3570) f.i(&V::realisticFalloff);
    if (v >= 3691) f.i(&V::featColorIndex);
    // Starts two versions earlier than the same fields in the record's own layout, so at 3995 and
    // 3996 the encoders differ unless forStore is set.
    if (v >= 3995) f.s(&V::hatchName).d(&V::hatchAngle).d(&V::hatchScale).i(&V::hatchID);
    if (v >= 4152) f.i(&V::matID).d(&V::density);
    return out;
}

// Unlike the wrapper, this layout writes everything up to the property ID at every version; only
// the tail is gated.
RQMaterialValues encodeRQMaterialRecord(ArchiveWriter& w, const RQMaterialValues& in, int v, bool forStore) {
    V out;
    Fields f{w, in, out};
    // 1.
    f.i(&V::colorForm).u(&V::color1).u(&V::color2).u(&V::color3).d(&V::patternScale);
    // When storing, the result keeps form 0 and the given color1, just as written.
    if (!forStore) colourFormRule(out);
    // 2.
    f.i(&V::colorEffect).i(&V::mappingType).i(&V::projectionReference);
    f.d(&V::x).d(&V::y).d(&V::rotation).d(&V::width).d(&V::height).d(&V::mappingModelSize);
    f.i(&V::noUvExtraScale).i(&V::isMappingAbsolute).d(&V::scaleFactorU).d(&V::scaleFactorV);
    f.i(&V::useQMscale).i(&V::widthMirror).i(&V::heightMirror).d(&V::axisDirection1).d(&V::axisDirection2);
    f.i(&V::fixedAspect).i(&V::fitWidth).i(&V::fitHeight);
    // 3.
    f.s(&V::q4tFileName).s(&V::textureFileName).i(&V::illuminationShaderType);
    f.d(&V::ambient).d(&V::diffuse).d(&V::specular).d(&V::shininess).d(&V::transparency).d(&V::emission);
    f.u(&V::specularColor);
    f.d(&V::glossy).d(&V::roughness).d(&V::reflectivity).d(&V::indexOfRefraction).d(&V::translucency);
    f.d(&V::anisotropicFloorHeight).d(&V::anisotropicCylinderDistance).d(&V::anisotropicBias);
    f.d(&V::metallicMix).d(&V::metallicRoughness).d(&V::metallicScale).d(&V::metallicAmplitude);
    f.i(&V::metallicFlakeMaterial);
    // 4.
    f.t(&V::uDir).t(&V::vDir).t(&V::centerPoint).d(&V::faceWidth).d(&V::faceHeight);
    f.i(&V::accurateReflections).i(&V::surfaceFinishShaderType);
    f.d(&V::bumpBlend).d(&V::bumpScale).d(&V::bumpRadius).d(&V::bumpAmplitude).i(&V::bumpDetail);
    f.d(&V::bumpSharpness).d(&V::bumpRoughLow).d(&V::bumpRoughHigh).d(&V::bumpDentedScale);
    f.d(&V::bumpDentedThreshold).d(&V::bumpDentedAmplitude).s(&V::bumpFileName);
    // 5.
    f.i(&V::linkToFile).i(&V::causticsCast).i(&V::causticsReceive).i(&V::globalIlluminationCast);
    f.i(&V::globalIlluminationReceive).i(&V::bumpUseMappingScale).i(&V::ignoreMissingFile);
    f.d(&V::densityOfHoles).i(&V::transparencyEffect).i(&V::transparencyMappingShaderType);
    f.d(&V::brightness).i(&V::objectAreaLight).d(&V::nSamples).i(&V::phenInterfaceVersion);
    f.s(&V::glimraShaderName).i(&V::realisticFalloff).i(&V::featColorIndex);
    // The 64-bit ID goes out as two 32-bit words, low one first: 0x0123456789ABCDF0 becomes
    // 0x89ABCDF0, then 0x01234567.
    w.u32(static_cast<std::uint32_t>(in.rqMaterialPropertyID));
    w.u32(static_cast<std::uint32_t>(in.rqMaterialPropertyID >> 32));
    out.rqMaterialPropertyID = in.rqMaterialPropertyID;
    // 6-8.
    if (forStore || v >= 3997) f.s(&V::hatchName).d(&V::hatchAngle).d(&V::hatchScale).i(&V::hatchID);
    // forStore does not lift this gate or the next: storing at version 3900 writes the hatch
    // fields but leaves string2, matID and density at their defaults.
    if (v >= 4019) f.s(&V::string2);
    if (v >= 4152) f.i(&V::matID).d(&V::density);
    return out;
}

RQMaterialValues distinctRQMaterial(int seed) {
    V v;
    // One counter feeds both lambdas, and a call draws far fewer than 1000 numbers, so different
    // seeds never share one. Seed 1 gives patternScale 1001.5, then colorEffect 1002. An added
    // draw shifts the values after it.
    int n = seed * 1000;
    const auto next = [&] { return static_cast<std::int32_t>(++n); };
    // The half is exact in a double, so values compare exactly, and no real equals an integer
    // field.
    const auto real = [&] { return ++n + 0.5; };
    v.colorForm = 2;
    v.color1 = 0x000000FFu + static_cast<std::uint32_t>(seed);
    v.color2 = 0x0000FF00u;
    v.color3 = 0x00FF0000u;
    v.patternScale = real();
    v.colorEffect = next();
    v.mappingType = next();
    v.projectionReference = next();
    v.scaleFactorU = real();
    v.scaleFactorV = real();
    v.useQMscale = next();
    v.x = real();
    v.y = real();
    v.rotation = real();
    v.width = real();
    v.height = real();
    v.mappingModelSize = real();
    v.widthMirror = next();
    v.heightMirror = next();
    v.fixedAspect = next();
    v.fitWidth = next();
    v.fitHeight = next();
    v.axisDirection1 = real();
    v.axisDirection2 = real();
    v.faceWidth = real();
    v.faceHeight = real();
    v.linkToFile = next();
    v.q4tFileName = u"shader.q4t";
    v.textureFileName = u"wood.png";
    v.string2 = u"second";
    v.illuminationShaderType = next();
    v.ambient = real();
    v.diffuse = real();
    v.specular = real();
    v.shininess = real();
    v.transparency = real();
    v.emission = real();
    v.specularColor = 0x00123456u;
    v.glossy = real();
    v.roughness = real();
    v.reflectivity = real();
    v.indexOfRefraction = real();
    v.translucency = real();
    v.anisotropicFloorHeight = real();
    v.anisotropicCylinderDistance = real();
    v.anisotropicBias = real();
    v.metallicMix = real();
    v.metallicRoughness = real();
    v.metallicScale = real();
    v.metallicAmplitude = real();
    v.metallicFlakeMaterial = next();
    v.accurateReflections = next();
    v.causticsCast = next();
    v.causticsReceive = next();
    v.globalIlluminationCast = next();
    v.globalIlluminationReceive = next();
    v.noUvExtraScale = next();
    v.isMappingAbsolute = next();
    v.brightness = real();
    v.uDir = {0.6, 0.8, 0.0};
    v.vDir = {0.0, 0.0, 2.0};  // stored as given, not normalised
    // A braced list is evaluated left to right: seed 1 gives 1052.5, 1053.5, 1054.5.
    v.centerPoint = {real(), real(), real()};
    v.surfaceFinishShaderType = next();
    v.bumpBlend = real();
    v.bumpScale = real();
    v.bumpRadius = real();
    v.bumpAmplitude = real();
    v.bumpDetail = next();
    v.bumpSharpness = real();
    v.bumpRoughLow = real();
    v.bumpRoughHigh = real();
    v.bumpDentedScale = real();
    v.bumpDentedThreshold = real();
    v.bumpDentedAmplitude = real();
    v.bumpFileName = u"bump.png";
    v.bumpUseMappingScale = next();
    v.glimraShaderName = u"glimra";
    v.transparencyMappingShaderType = next();
    v.densityOfHoles = real();
    v.transparencyEffect = next();
    v.ignoreMissingFile = next();
    v.objectAreaLight = next();
    v.nSamples = real();
    // Seed 1 gives 1074, which cannot be mistaken for the default -1 or the 12 of old files.
    v.phenInterfaceVersion = next();
    v.realisticFalloff = next();
    v.featColorIndex = next();
    v.rqMaterialPropertyID = 0x0123456789ABCDEFull + static_cast<std::uint64_t>(seed);
    v.hatchName = u"ANSI31";
    v.hatchAngle = real();
    v.hatchScale = real();
    v.hatchID = next();
    v.matID = next();
    v.density = real();
    return v;
}

}  // namespace qmdl::test
