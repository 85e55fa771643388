// Record encoders for the rendering settings of scenes: the colour, the wall
// information and the scene data. Each encoder writes the stored layout for
// the given file version and answers the values that a reader must hold
// afterwards: the values written, and the constructor defaults for the
// fields that the version does not hold.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/archive_writer.h"

namespace qmdl::test {

struct ColorValues {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    friend bool operator==(const ColorValues&, const ColorValues&) = default;
};

// Three doubles.
void encodeColor(ArchiveWriter& w, const ColorValues& c);

struct WallInfoValues {
    std::u16string text1;
    std::u16string text2;
    std::int32_t value1 = 0;
    std::int32_t value2 = 0;
    std::int32_t value3 = 0;
    std::int32_t mappingFitToSize = 0;
    friend bool operator==(const WallInfoValues&, const WallInfoValues&) = default;
};

WallInfoValues encodeWallInfo(ArchiveWriter& w, const WallInfoValues& in, int version);

struct SceneDataValues {
    std::u16string sceneFileName;
    std::u16string displayName = u"SCENE";
    std::u16string lightFile;
    std::int32_t shadowType = 0;
    std::int32_t shadowSoftness = 0;
    std::int32_t shadowQuality = 0;
    std::int32_t environmentType = 0;
    // In stored order; a key may repeat (the later entry replaces the earlier).
    std::vector<std::pair<std::uint32_t, WallInfoValues>> wallInfos;
    double floorOffset = 0.0;
    double sceneLength = 0.0;
    double sceneWidth = 0.0;
    double sceneHeight = 0.0;
    std::int32_t fixedAspectRatio = 0;
    std::int32_t autoResize = 0;
    std::int32_t alignment = 0;
    std::int32_t backgroundType = 1;
    ColorValues backgroundColor1{1.0, 1.0, 1.0};
    ColorValues backgroundColor2{1.0, 1.0, 1.0};
    std::u16string backgroundImage;
    double backgroundMultiplier = 1.0;
    std::int32_t backgroundMapping = 0;
    std::int32_t backgroundEnvType = 0;
    ColorValues backgroundEnvColor1;
    ColorValues backgroundEnvColor2;
    std::u16string backgroundEnvImage;
    double backgroundEnvDiffMultiplier = 1.0;
    double backgroundEnvReflMultiplier = 1.0;
    std::int32_t backgroundEnvMapping = 2;
    std::int32_t foregroundType = 0;
    ColorValues skyColor;
    double startDistance = 0.0;
    double opaqueDistance = 0.0;
    std::int32_t usingIBL = 0;
    std::int32_t rotatingEnvmapBackground = 1;
    std::int32_t backgroundImageType = 0;
    std::int32_t backgroundEnvReflectivity = 0;
    std::int32_t useBackgroundEnv = 1;
    std::int32_t backgroundFitToCameraFOV = 1;
    double hxBackgroundImageBrightness = 1.0;
    double hxRenderingBrightness = 1.0;
    double hxSceneReflectivity = 1.0;
    std::int32_t bgFitToQMGraphicsArea = 1;
    std::int32_t useSkyShader = 0;
};

// The expected values hold the wall infos by key, in ascending key order,
// each entry the last one stored under its key.
SceneDataValues encodeSceneData(ArchiveWriter& w, const SceneDataValues& in, int version);

// Values unlike every default and unlike each other, so that a field read
// into the wrong place shows; seed varies them between records.
SceneDataValues distinctSceneData(int seed, int wallInfoCount);
WallInfoValues distinctWallInfo(int seed);

}  // namespace qmdl::test
