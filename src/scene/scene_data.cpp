/*
 * Copies, frees, loads and stores the settings of an environment scene together with the wall
 * infos it owns. Serialize picks load or store by the archive's direction; both walk the fields in
 * one fixed order, which is the file format, so a change to one needs its match in the other.
 * Version gates in load skip what an older archive lacks, and those fields keep the value the
 * object already had. Wall infos read from an archive enter the map through setWallInfo, while
 * assignment swaps in finished copies.
 */
#include "scene/scene_data.h"

#include <memory>

#include "foundation/version_registry.h"
#include "scene/archive_reads.h"
#include "scene/owned_map.h"

namespace qmdl {

namespace {
// Loading, in read order.
constexpr int kKeyedWallInfosFrom = 3576;
// Each limit is inclusive: version 3596 reads the three fields behind this gate, version 3595 does
// not.
constexpr int kBackgroundImageTypeFrom = 3596;
constexpr int kFitToCameraFrom = 3898;
constexpr int kBrightnessFrom = 4501;
constexpr int kFitToGraphicsAreaFrom = 4884;
constexpr int kSkyShaderFrom = 6109;
}  // namespace

IMPLEMENT_SERIAL_RECORD(rqSceneData_c, CObject, VERSIONABLE_SCHEMA | 1)

rqSceneData_c::rqSceneData_c(const rqSceneData_c& other) : CObject() { *this = other; }

rqSceneData_c::~rqSceneData_c() { deleteOwnedValues(m_wallInfos); }

// find, unlike operator[], adds no null entry for an unknown key; store calls through each entry
// without a null test.
rqWallInfo_c* rqSceneData_c::getWallInfo(int key) const {
    const auto found = m_wallInfos.find(key);
    return found == m_wallInfos.end() ? nullptr : found->second;
}

void rqSceneData_c::setWallInfo(int key, rqWallInfo_c* info) { setOwnedValue(m_wallInfos, key, info); }

rqSceneData_c& rqSceneData_c::operator=(const rqSceneData_c& other) {
    // Assigning to itself would otherwise replace the wall infos and leave pointers from
    // getWallInfo dangling.
    if (this == &other) return *this;
    // The copies are made first, so that a failure leaves this object as it was.
    std::map<int, rqWallInfo_c*> infos =
        copyOwnedValues(other.m_wallInfos, [](const rqWallInfo_c& info) { return new rqWallInfo_c(info); });
    deleteOwnedValues(m_wallInfos);
    m_wallInfos.swap(infos);

    sceneFileName = other.sceneFileName;
    displayName = other.displayName;
    lightFile = other.lightFile;
    backgroundImage = other.backgroundImage;
    backgroundEnvImage = other.backgroundEnvImage;
    // Every value of the table except the three that are never stored.
    const double keptSceneRotation = sceneRotation;
    // This field and envRotation are rows of the table, so the copy below overwrites them until
    // they are put back.
    const double keptFloorReflectivity = floorReflectivity;
    const double keptEnvRotation = envRotation;
#define QMDL_COPY(T, get, set, field) field = other.field;
    QMDL_SCENE_DATA_VALUES(QMDL_COPY)
#undef QMDL_COPY
    sceneRotation = keptSceneRotation;
    // In a copy-constructed object the values put back are the initial 0.0, whatever the source
    // holds.
    floorReflectivity = keptFloorReflectivity;
    envRotation = keptEnvRotation;
    return *this;
}

void rqSceneData_c::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        store(ar);
    } else {
        load(ar);
    }
}

void rqSceneData_c::load(CArchive& ar) {
    const int v = getArchiveVersion(ar);
    ar >> sceneFileName >> displayName >> lightFile;
    readEnum(ar, shadowType);
    ar >> shadowSoftness >> shadowQuality;
    readEnum(ar, environmentType);

    // Each wall info reads itself in place (no object tag); the count only
    // bounds a loop that the data must feed, so nothing is reserved from it.
    DWORD n;
    ar >> n;
    for (DWORD i = 0; i < n; ++i) {
        // Before version 3576 the position is the key, so three infos get 0, 1 and 2. Later data
        // names its own keys, and a repeated key keeps the last info.
        DWORD key = i;
        if (v >= kKeyedWallInfosFrom) ar >> key;
        // The smart pointer holds the info until setWallInfo takes it, so a read that throws does
        // not leak it.
        auto info = std::make_unique<rqWallInfo_c>();
        info->Serialize(ar);
        setWallInfo(static_cast<int>(key), info.release());
    }

    ar >> floorOffset >> sceneLength >> sceneWidth >> sceneHeight;
    ar >> fixedAspectRatio >> autoResize;
    readEnum(ar, alignment);
    readEnum(ar, backgroundType);
    backgroundColor1.Serialize(ar);
    backgroundColor2.Serialize(ar);
    ar >> backgroundImage >> backgroundMultiplier;
    readEnum(ar, backgroundMapping);
    readEnum(ar, backgroundEnvType);
    backgroundEnvColor1.Serialize(ar);
    backgroundEnvColor2.Serialize(ar);
    ar >> backgroundEnvImage >> backgroundEnvDiffMultiplier >> backgroundEnvReflMultiplier;
    readEnum(ar, backgroundEnvMapping);
    readEnum(ar, foregroundType);
    skyColor.Serialize(ar);
    ar >> startDistance >> opaqueDistance >> usingIBL >> rotatingEnvmapBackground;
    if (v >= kBackgroundImageTypeFrom) {
        readEnum(ar, backgroundImageType);
        ar >> backgroundEnvReflectivity >> useBackgroundEnv;
    }
    if (v >= kFitToCameraFrom) ar >> backgroundFitToCameraFOV;
    // An archive at version 4000 does not reach this gate, so in a new object the three factors
    // stay at 1.0.
    if (v >= kBrightnessFrom) ar >> hxBackgroundImageBrightness >> hxRenderingBrightness >> hxSceneReflectivity;
    if (v >= kFitToGraphicsAreaFrom) ar >> bgFitToQMGraphicsArea;
    if (v >= kSkyShaderFrom) ar >> useSkyShader;
}

// The newest form, except that the brightness factors follow the version.
void rqSceneData_c::store(CArchive& ar) {
    const int v = getArchiveVersion(ar);
    ar << sceneFileName << displayName << lightFile;
    ar << static_cast<int>(shadowType) << shadowSoftness << shadowQuality << static_cast<int>(environmentType);
    ar << static_cast<DWORD>(m_wallInfos.size());
    for (const auto& [key, info] : m_wallInfos) {
        // A key of -1 goes out as 4294967295, and the cast to int in load turns it back into -1.
        ar << static_cast<DWORD>(key);
        info->Serialize(ar);
    }
    ar << floorOffset << sceneLength << sceneWidth << sceneHeight;
    ar << fixedAspectRatio << autoResize << static_cast<int>(alignment) << static_cast<int>(backgroundType);
    backgroundColor1.Serialize(ar);
    backgroundColor2.Serialize(ar);
    ar << backgroundImage << backgroundMultiplier << static_cast<int>(backgroundMapping)
       << static_cast<int>(backgroundEnvType);
    backgroundEnvColor1.Serialize(ar);
    backgroundEnvColor2.Serialize(ar);
    ar << backgroundEnvImage << backgroundEnvDiffMultiplier << backgroundEnvReflMultiplier
       << static_cast<int>(backgroundEnvMapping) << static_cast<int>(foregroundType);
    skyColor.Serialize(ar);
    ar << startDistance << opaqueDistance << usingIBL << rotatingEnvmapBackground;
    ar << static_cast<int>(backgroundImageType) << backgroundEnvReflectivity << useBackgroundEnv
       << backgroundFitToCameraFOV;
    // load tests the same limit, so at version 4500 neither side moves these three doubles.
    if (v >= kBrightnessFrom) ar << hxBackgroundImageBrightness << hxRenderingBrightness << hxSceneReflectivity;
    ar << bgFitToQMGraphicsArea << useSkyShader;
}

}  // namespace qmdl
