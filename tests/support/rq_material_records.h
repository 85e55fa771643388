// Record encoders for rendering materials: the layout of the serialisable
// wrapper, and the record's own fuller layout. Each answers the values a
// reader must hold afterwards (the constructor defaults, or the stated
// values of old files, where the version holds no field).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "support/archive_writer.h"

namespace qmdl::test {

using Triple = std::array<double, 3>;

struct RQMaterialValues {
    std::int32_t colorForm = -1;
    std::uint32_t color1 = 0xFFFFFF;
    std::uint32_t color2 = 0xFFFFFF;
    std::uint32_t color3 = 0;
    double patternScale = 0.0;
    std::int32_t colorEffect = -1;
    std::int32_t mappingType = 4;
    std::int32_t projectionReference = 4;
    double scaleFactorU = 0.0;
    double scaleFactorV = 0.0;
    std::int32_t useQMscale = 0;
    double x = 0.0;
    double y = 0.0;
    double rotation = 0.0;
    double width = 1.0;
    double height = 1.0;
    double mappingModelSize = -1.0;
    std::int32_t widthMirror = 0;
    std::int32_t heightMirror = 0;
    std::int32_t fixedAspect = 1;
    std::int32_t fitWidth = 0;
    std::int32_t fitHeight = 0;
    double axisDirection1 = 0.0;
    double axisDirection2 = 0.0;
    double faceWidth = 0.0;
    double faceHeight = 0.0;
    std::int32_t correctlyRemapped = 1;
    std::int32_t linkToFile = 0;
    std::u16string q4tFileName;
    std::u16string textureFileName;
    std::u16string string2;
    std::int32_t illuminationShaderType = 0;
    double ambient = 1.0;
    double diffuse = 1.0;
    double specular = 1.0;
    double shininess = 0.3125;
    double transparency = 0.0;
    double emission = 0.0;
    std::uint32_t specularColor = 0xFFFFFF;
    double glossy = 0.1;
    double roughness = 0.01;
    double reflectivity = 0.0;
    double indexOfRefraction = 1.0;
    double translucency = 0.0;
    double anisotropicFloorHeight = 0.0;
    double anisotropicCylinderDistance = 0.0;
    double anisotropicBias = 0.0;
    double metallicMix = 0.0;
    double metallicRoughness = 0.0;
    double metallicScale = 0.0;
    double metallicAmplitude = 0.0;
    std::int32_t metallicFlakeMaterial = 0;
    std::int32_t accurateReflections = 0;
    std::int32_t causticsCast = 0;
    std::int32_t causticsReceive = 0;
    std::int32_t globalIlluminationCast = 0;
    std::int32_t globalIlluminationReceive = 0;
    std::int32_t noUvExtraScale = 0;
    std::int32_t isMappingAbsolute = 0;
    double brightness = 1.0;
    Triple uDir{1.0, 0.0, 0.0};
    Triple vDir{0.0, 1.0, 0.0};
    Triple centerPoint{0.0, 0.0, 0.0};
    std::int32_t surfaceFinishShaderType = 0;
    double bumpBlend = 0.0;
    double bumpScale = 0.0;
    double bumpRadius = 0.0;
    double bumpAmplitude = 0.0;
    std::int32_t bumpDetail = 0;
    double bumpSharpness = 0.0;
    double bumpRoughLow = 0.0;
    double bumpRoughHigh = 0.0;
    double bumpDentedScale = 0.0;
    double bumpDentedThreshold = 0.0;
    double bumpDentedAmplitude = 0.0;
    std::u16string bumpFileName;
    std::int32_t bumpUseMappingScale = 0;
    std::u16string glimraShaderName;
    std::int32_t transparencyMappingShaderType = -1;
    double densityOfHoles = 0.0;
    std::int32_t transparencyEffect = 0;
    std::int32_t ignoreMissingFile = 0;
    std::int32_t objectAreaLight = 0;
    double nSamples = 0.0;
    std::int32_t phenInterfaceVersion = -1;
    std::int32_t realisticFalloff = 0;
    std::int32_t featColorIndex = -1;
    std::uint64_t rqMaterialPropertyID = 0;
    std::u16string hatchName;
    double hatchAngle = 0.0;
    double hatchScale = 0.0;
    std::int32_t hatchID = 0;
    std::int32_t matID = 0;
    double density = 0.0;
};

// Writes the references of one object list (the count is written by the
// encoder); the default writes none.
struct ObjectList {
    std::uint32_t count = 0;
    std::function<void(ArchiveWriter&)> writeReferences;
};

// The wrapper's layout (the fields of a moRQMaterialProperties_c object,
// after its class and object tag). The lists are the first and the second
// object list in stored order.
RQMaterialValues encodeRQMaterialWrapper(ArchiveWriter& w, const RQMaterialValues& in, int version,
                                         const ObjectList& firstList = {}, const ObjectList& secondList = {});

// The record's own layout. forStore writes what storing writes (the hatch
// fields whatever the version).
RQMaterialValues encodeRQMaterialRecord(ArchiveWriter& w, const RQMaterialValues& in, int version,
                                        bool forStore = false);

// Every field unlike its default and unlike the others.
RQMaterialValues distinctRQMaterial(int seed);

}  // namespace qmdl::test
