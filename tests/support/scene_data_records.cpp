/*
 * Encodes wall information and scene data for a given file version and returns the values that a
 * reader must hold after reading those bytes. The writer calls alone fix the stored layout; the
 * copies into the result may come in another order. Fields that the version lacks keep their
 * defaults in the result. The scene encoder runs the wall encoder for each entry and gathers the
 * answers by key, and two generators supply input in which misplaced fields show.
 */
#include "support/scene_data_records.h"

#include <map>

namespace qmdl::test {

// Returns nothing, so callers copy the colour into their own result.
void encodeColor(ArchiveWriter& w, const ColorValues& c) { w.f64(c.red).f64(c.green).f64(c.blue); }

// Strings text1 and text2; ints value1, value2, value3; from 3601 int
// mappingFitToSize (0 before).
WallInfoValues encodeWallInfo(ArchiveWriter& w, const WallInfoValues& in, int version) {
    WallInfoValues out;
    w.wstr(in.text1).wstr(in.text2).i32(in.value1).i32(in.value2).i32(in.value3);
    out.text1 = in.text1;
    out.text2 = in.text2;
    out.value1 = in.value1;
    out.value2 = in.value2;
    out.value3 = in.value3;
    // At 3600 the input's value is dropped and the result keeps 0; at 3601 it is written and
    // expected back.
    if (version >= 3601) {
        w.i32(in.mappingFitToSize);
        out.mappingFitToSize = in.mappingFitToSize;
    }
    return out;
}

SceneDataValues encodeSceneData(ArchiveWriter& w, const SceneDataValues& in, int version) {
    SceneDataValues out;
    // 1. strings; 2. four ints.
    w.wstr(in.sceneFileName).wstr(in.displayName).wstr(in.lightFile);
    out.sceneFileName = in.sceneFileName;
    out.displayName = in.displayName;
    out.lightFile = in.lightFile;
    w.i32(in.shadowType).i32(in.shadowSoftness).i32(in.shadowQuality).i32(in.environmentType);
    out.shadowType = in.shadowType;
    out.shadowSoftness = in.shadowSoftness;
    out.shadowQuality = in.shadowQuality;
    out.environmentType = in.environmentType;

    // 3. DWORD count; from 3576 key and record pairs, before that records
    // under the keys 0, 1, ...
    w.u32(static_cast<std::uint32_t>(in.wallInfos.size()));
    // Sorts the entries and lets a later one replace an earlier one. At 3576 the keys 7, 3, 7
    // store a count of 3 and three records, but the result has two entries, 3 and 7, the latter
    // with the third record.
    std::map<std::uint32_t, WallInfoValues> byKey;
    std::uint32_t position = 0;
    for (const auto& [key, info] : in.wallInfos) {
        // Before 3576 the input keys are lost: 3 and 13 come back as 0 and 1, and repeated keys
        // stay separate entries.
        const std::uint32_t k = version >= 3576 ? key : position;
        if (version >= 3576) w.u32(key);
        // The record follows its key directly. Versions 3576 to 3600 have keys but no
        // mappingFitToSize.
        byKey[k] = encodeWallInfo(w, info, version);
        ++position;
    }
    out.wallInfos.assign(byKey.begin(), byKey.end());

    // 4.-8.
    w.f64(in.floorOffset).f64(in.sceneLength).f64(in.sceneWidth).f64(in.sceneHeight);
    out.floorOffset = in.floorOffset;
    out.sceneLength = in.sceneLength;
    out.sceneWidth = in.sceneWidth;
    out.sceneHeight = in.sceneHeight;
    w.i32(in.fixedAspectRatio).i32(in.autoResize).i32(in.alignment).i32(in.backgroundType);
    out.fixedAspectRatio = in.fixedAspectRatio;
    out.autoResize = in.autoResize;
    out.alignment = in.alignment;
    out.backgroundType = in.backgroundType;
    encodeColor(w, in.backgroundColor1);
    encodeColor(w, in.backgroundColor2);
    w.wstr(in.backgroundImage).f64(in.backgroundMultiplier).i32(in.backgroundMapping).i32(in.backgroundEnvType);
    out.backgroundColor1 = in.backgroundColor1;
    out.backgroundColor2 = in.backgroundColor2;
    out.backgroundImage = in.backgroundImage;
    out.backgroundMultiplier = in.backgroundMultiplier;
    out.backgroundMapping = in.backgroundMapping;
    out.backgroundEnvType = in.backgroundEnvType;
    encodeColor(w, in.backgroundEnvColor1);
    encodeColor(w, in.backgroundEnvColor2);
    w.wstr(in.backgroundEnvImage).f64(in.backgroundEnvDiffMultiplier).f64(in.backgroundEnvReflMultiplier);
    w.i32(in.backgroundEnvMapping).i32(in.foregroundType);
    out.backgroundEnvColor1 = in.backgroundEnvColor1;
    out.backgroundEnvColor2 = in.backgroundEnvColor2;
    out.backgroundEnvImage = in.backgroundEnvImage;
    out.backgroundEnvDiffMultiplier = in.backgroundEnvDiffMultiplier;
    out.backgroundEnvReflMultiplier = in.backgroundEnvReflMultiplier;
    out.backgroundEnvMapping = in.backgroundEnvMapping;
    out.foregroundType = in.foregroundType;
    encodeColor(w, in.skyColor);
    w.f64(in.startDistance).f64(in.opaqueDistance).i32(in.usingIBL).i32(in.rotatingEnvmapBackground);
    out.skyColor = in.skyColor;
    out.startDistance = in.startDistance;
    out.opaqueDistance = in.opaqueDistance;
    out.usingIBL = in.usingIBL;
    out.rotatingEnvmapBackground = in.rotatingEnvmapBackground;

    // 9.-13.
    if (version >= 3596) {
        // Below 3596 the result holds 0, 0 and, for useBackgroundEnv, its default of 1.
        w.i32(in.backgroundImageType).i32(in.backgroundEnvReflectivity).i32(in.useBackgroundEnv);
        out.backgroundImageType = in.backgroundImageType;
        out.backgroundEnvReflectivity = in.backgroundEnvReflectivity;
        out.useBackgroundEnv = in.useBackgroundEnv;
    }
    if (version >= 3898) {
        w.i32(in.backgroundFitToCameraFOV);
        out.backgroundFitToCameraFOV = in.backgroundFitToCameraFOV;
    }
    // Each gate adds to the ones before: version 4600 writes the 3596, 3898 and 4501 blocks and
    // stops there.
    if (version >= 4501) {
        w.f64(in.hxBackgroundImageBrightness).f64(in.hxRenderingBrightness).f64(in.hxSceneReflectivity);
        out.hxBackgroundImageBrightness = in.hxBackgroundImageBrightness;
        out.hxRenderingBrightness = in.hxRenderingBrightness;
        out.hxSceneReflectivity = in.hxSceneReflectivity;
    }
    if (version >= 4884) {
        w.i32(in.bgFitToQMGraphicsArea);
        out.bgFitToQMGraphicsArea = in.bgFitToQMGraphicsArea;
    }
    if (version >= 6109) {
        w.i32(in.useSkyShader);
        out.useSkyShader = in.useSkyShader;
    }
    return out;
}

WallInfoValues distinctWallInfo(int seed) {
    WallInfoValues v;
    // Seed 3 gives "wall-d" and "q4t-d", with the numbers 103, 203, 303 and 403. The letter
    // repeats after 26 seeds, but the numbers go on differing.
    const std::u16string tag(1, static_cast<char16_t>(u'a' + seed % 26));
    v.text1 = u"wall-" + tag;
    v.text2 = u"q4t-" + tag;
    v.value1 = 100 + seed;
    v.value2 = 200 + seed;
    v.value3 = 300 + seed;
    v.mappingFitToSize = 400 + seed;
    return v;
}

SceneDataValues distinctSceneData(int seed, int wallInfoCount) {
    SceneDataValues v;
    const double s = seed * 1000.0;
    int n = 0;
    // The counter is shared with the reals below. Starting at 11 keeps the integers clear of the
    // defaults 0, 1 and 2 even with seed 0.
    const auto next = [&] { return static_cast<std::int32_t>(seed * 1000 + 11 + n++); };
    // Seed 1 draws 1004.25 for floorOffset, after four integers. The quarter is exact in a double
    // and keeps reals apart from the whole-number defaults.
    const auto real = [&] { return s + 0.25 + n++; };
    // Braces fix the order as red, green, blue: backgroundColor1 with seed 1 is 1012.25, 1013.25,
    // 1014.25.
    const auto rgb = [&] { return ColorValues{real(), real(), real()}; };
    v.sceneFileName = u"scene.p2s";
    v.displayName = u"Studio";
    v.lightFile = u"lights.lgt";
    v.shadowType = next();
    v.shadowSoftness = next();
    v.shadowQuality = next();
    v.environmentType = next();
    // Keys run 3, 13, 23, so none matches the position that replaces it in old versions. Beyond
    // ten walls, neighbouring seeds produce some equal entries.
    for (int i = 0; i < wallInfoCount; ++i)
        v.wallInfos.emplace_back(static_cast<std::uint32_t>(10 * i + 3), distinctWallInfo(seed * 10 + i));
    v.floorOffset = real();
    v.sceneLength = real();
    v.sceneWidth = real();
    v.sceneHeight = real();
    v.fixedAspectRatio = next();
    v.autoResize = next();
    v.alignment = next();
    v.backgroundType = next();
    v.backgroundColor1 = rgb();
    v.backgroundColor2 = rgb();
    v.backgroundImage = u"back.png";
    v.backgroundMultiplier = real();
    v.backgroundMapping = next();
    v.backgroundEnvType = next();
    v.backgroundEnvColor1 = rgb();
    v.backgroundEnvColor2 = rgb();
    v.backgroundEnvImage = u"env.hdr";
    v.backgroundEnvDiffMultiplier = real();
    v.backgroundEnvReflMultiplier = real();
    v.backgroundEnvMapping = next();
    v.foregroundType = next();
    v.skyColor = rgb();
    v.startDistance = real();
    v.opaqueDistance = real();
    v.usingIBL = next();
    v.rotatingEnvmapBackground = next();
    // Fields behind version gates are filled too, so that at an old version the expected default
    // differs from the input.
    v.backgroundImageType = next();
    v.backgroundEnvReflectivity = next();
    v.useBackgroundEnv = next();
    v.backgroundFitToCameraFOV = next();
    v.hxBackgroundImageBrightness = real();
    v.hxRenderingBrightness = real();
    v.hxSceneReflectivity = real();
    v.bgFitToQMGraphicsArea = next();
    v.useSkyShader = next();
    return v;
}

}  // namespace qmdl::test
