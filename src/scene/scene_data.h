// The rendering settings of an environment scene: names, shadows, scene
// size, background and environment colours and pictures, fog, image-based
// lighting, brightness factors, and the wall infos by wall number. It stores
// itself as well as reading.
#pragma once

#include "platform/export.h"
#include <map>

#include "framework/archive.h"
#include "framework/object.h"
#include "scene/color.h"
#include "scene/wall_info.h"

namespace qmdl {

// Fields read and written as a value: getter and setter by value.
#define QMDL_SCENE_DATA_VALUES(X)                                                                    \
    X(eShadowType, getShadowType, setShadowType, shadowType)                                          \
    X(int, getShadowSoftness, setShadowSoftness, shadowSoftness)                                      \
    X(int, getShadowQuality, setShadowQuality, shadowQuality)                                         \
    X(eEnvironmentType, getEnvironmentType, setEnvironmentType, environmentType)                      \
    X(double, getFloorOffset, setFloorOffset, floorOffset)                                            \
    X(double, getSceneLength, setSceneLength, sceneLength)                                            \
    X(double, getSceneWidth, setSceneWidth, sceneWidth)                                               \
    X(double, getSceneHeight, setSceneHeight, sceneHeight)                                            \
    X(int, isFixedAspectRatio, setFixedAspectRatio, fixedAspectRatio)                                 \
    X(int, isAutoResize, setAutoResize, autoResize)                                                   \
    X(eAlignmentType, getAlignment, setAlignment, alignment)                                          \
    X(eBackgroundType, getBackgroundType, setBackgroundType, backgroundType)                          \
    X(color, getBackgroundColor1, setBackgroundColor1, backgroundColor1)                              \
    X(color, getBackgroundColor2, setBackgroundColor2, backgroundColor2)                              \
    X(double, getBackgroundMultiplier, setBackgroundMultiplier, backgroundMultiplier)                 \
    X(eReflectionMapping, getBackgroundMapping, setBackgroundMapping, backgroundMapping)              \
    X(eBackgroundImageType, getBackgroundImageType, setBackgroundImageType, backgroundImageType)      \
    X(eBackgroundType, getBackgroundEnvType, setBackgroundEnvType, backgroundEnvType)                 \
    X(color, getBackgroundEnvColor1, setBackgroundEnvColor1, backgroundEnvColor1)                     \
    X(color, getBackgroundEnvColor2, setBackgroundEnvColor2, backgroundEnvColor2)                     \
    X(double, getBackgroundEnvDiffMultiplier, setBackgroundEnvDiffMultiplier, backgroundEnvDiffMultiplier) \
    X(double, getBackgroundEnvReflMultiplier, setBackgroundEnvReflMultiplier, backgroundEnvReflMultiplier) \
    X(eReflectionMapping, getBackgroundEnvMapping, setBackgroundEnvMapping, backgroundEnvMapping)     \
    X(int, getBackgroundEnvReflectivity, setBackgroundEnvReflectivity, backgroundEnvReflectivity)     \
    X(int, getUseBackgroundEnv, setUseBackgroundEnv, useBackgroundEnv)                                \
    X(eForegroundType, getForegroundType, setForegroundType, foregroundType)                          \
    X(color, getSkyColor, setSkyColor, skyColor)                                                      \
    X(double, getStartDistance, setStartDistance, startDistance)                                      \
    X(double, getOpaqueDistance, setOpaqueDistance, opaqueDistance)                                   \
    X(int, IsUsingIBL, setUsingIBL, usingIBL)                                                         \
    X(int, IsRotatingEnvmapBackground, setRotatingEnvmapBackground, rotatingEnvmapBackground)         \
    X(int, IsAmbientOcclusion, setAmbientOcclusion, ambientOcclusion)                                 \
    X(int, getBackgroundFitToCameraFOV, setBackgroundFitToCameraFOV, backgroundFitToCameraFOV)        \
    X(int, IsBGFitToQMGraphicsArea, setBGFitToQMGraphicsArea, bgFitToQMGraphicsArea)                  \
    X(double, getFloorReflectivity, setFloorReflectivity, floorReflectivity)                          \
    X(double, getEnvRotation, setEnvRotation, envRotation)                                            \
    X(double, getHXBackgroundImageBrightness, setHXBackgroundImageBrightness, hxBackgroundImageBrightness) \
    X(double, getHXRenderingBrightness, setHXRenderingBrightness, hxRenderingBrightness)              \
    X(double, getHXSceneReflectivity, setHXSceneReflectivity, hxSceneReflectivity)                    \
    X(int, getUseSkyShader, setUseSkyShader, useSkyShader)

// A record of public fields that owns only its wall infos. The value accessors check no range and
// touch no related field, so consistency is up to the caller. The field initialisers matter beyond
// construction: a new object keeps them for each setting its archive is too old to hold.
class QMDL_EXPORT rqSceneData_c : public CObject {
    DECLARE_SERIAL(rqSceneData_c)

public:
    // The stored numbers of these settings; the library gives them no names.
    enum eShadowType : int {};
    // The fixed int base lets these types hold any int, so a number without an enumerator can be
    // kept and stored again unchanged. It also allows initialisers such as {1}.
    enum eEnvironmentType : int {};
    enum eAlignmentType : int {};
    enum eBackgroundType : int {};
    enum eReflectionMapping : int {};
    enum eBackgroundImageType : int {};
    enum eForegroundType : int {};

    rqSceneData_c() = default;
    // Empty members, then assignment.
    rqSceneData_c(const rqSceneData_c& other);
    // Replaces every serialised field and the wall infos with copies of the
    // source's (sceneRotation, floorReflectivity and envRotation stay).
    rqSceneData_c& operator=(const rqSceneData_c& other);
    ~rqSceneData_c() override;

    // Loading fills the existing object field by field, so an exception midway leaves a mix of new
    // and old values.
    void Serialize(CArchive& ar) override;

    CString getSceneFileName() const { return sceneFileName; }
    void setSceneFileName(const CString& name) { sceneFileName = name; }
    // Unlike the other name getters this returns a reference, which is valid only while the object
    // lives and shows later changes by setDisplayName.
    const CString& getDisplayName() const { return displayName; }
    void setDisplayName(const CString& name) { displayName = name; }
    // The argument is ignored: each value gives the same stored name. The same goes for the two
    // image getters below.
    CString getLightFile(int) const { return lightFile; }
    void setLightFile(const CString& name) { lightFile = name; }
    CString getBackgroundImage(int) const { return backgroundImage; }
    void setBackgroundImage(const CString& name) { backgroundImage = name; }
    CString getBackgroundEnvImage(int) const { return backgroundEnvImage; }
    void setBackgroundEnvImage(const CString& name) { backgroundEnvImage = name; }
    // The field is not a row of the value table, so it has a setter alone, and neither assignment
    // nor Serialize carries it.
    void setSceneRotation(double rotation) { sceneRotation = rotation; }
    int isBackgroundImageHDR() const { return 0; }

#define QMDL_ACCESSORS(T, get, set, field) \
    T get() const { return field; }        \
    void set(T value) { field = value; }
    // The table feeds both these accessors and the copying in operator=. A new row gets those two
    // for free, but is saved only once load and store each handle it at the same place in the
    // order.
    QMDL_SCENE_DATA_VALUES(QMDL_ACCESSORS)
#undef QMDL_ACCESSORS

    // The wall info under key, or null.
    rqWallInfo_c* getWallInfo(int key) const;
    // Takes ownership of info; an entry held under the key before is deleted.
    void setWallInfo(int key, rqWallInfo_c* info);
    // The map itself is read-only, but the infos can be changed through its pointers. Iteration
    // runs in ascending key order. setWallInfo and assignment can delete infos a caller still
    // points to.
    const std::map<int, rqWallInfo_c*>& wallInfos() const { return m_wallInfos; }

    CString sceneFileName;
    // Starting name of a new object; load replaces it whatever the version, even by an empty one.
    CString displayName = u"SCENE";
    CString lightFile;
    eShadowType shadowType{};
    int shadowSoftness = 0;
    int shadowQuality = 0;
    eEnvironmentType environmentType{};
    double floorOffset = 0.0;
    double sceneLength = 0.0;
    double sceneWidth = 0.0;
    double sceneHeight = 0.0;
    double sceneRotation = 0.0;
    int fixedAspectRatio = 0;
    int autoResize = 0;
    eAlignmentType alignment{};
    eBackgroundType backgroundType{1};
    color backgroundColor1{1.0, 1.0, 1.0};
    color backgroundColor2{1.0, 1.0, 1.0};
    CString backgroundImage;
    double backgroundMultiplier = 1.0;
    eReflectionMapping backgroundMapping{};
    // Read from version 3596 on, with backgroundEnvReflectivity and useBackgroundEnv; an older
    // archive leaves a new object at 0, 0 and 1.
    eBackgroundImageType backgroundImageType{};
    eBackgroundType backgroundEnvType{};
    color backgroundEnvColor1;
    color backgroundEnvColor2;
    CString backgroundEnvImage;
    double backgroundEnvDiffMultiplier = 1.0;
    double backgroundEnvReflMultiplier = 1.0;
    eReflectionMapping backgroundEnvMapping{2};
    int backgroundEnvReflectivity = 0;
    int useBackgroundEnv = 1;
    eForegroundType foregroundType{};
    color skyColor;
    double startDistance = 0.0;
    double opaqueDistance = 0.0;
    int usingIBL = 0;
    int rotatingEnvmapBackground = 1;
    // Copied by assignment through the table but neither loaded nor stored, so a loaded object
    // keeps the value it had.
    int ambientOcclusion = 0;
    // Stays 1 in a new object when the archive is older than version 3898.
    int backgroundFitToCameraFOV = 1;
    // Read from version 4884 on, so an archive at 4000 sets the flag above but leaves this one at
    // 1.
    int bgFitToQMGraphicsArea = 1;
    // This field and envRotation are in the table, yet operator= puts the target's own values back
    // and Serialize passes them by.
    double floorReflectivity = 0.0;
    double envRotation = 0.0;
    // The three factors are read or skipped together: below version 4501 each stays at 1.0 in a
    // new object.
    double hxBackgroundImageBrightness = 1.0;
    double hxRenderingBrightness = 1.0;
    double hxSceneReflectivity = 1.0;
    // The last field of the stored form, read from version 6109 on; an older archive leaves it 0
    // in a new object.
    int useSkyShader = 0;

private:
    // Adds to the wall infos already held: one under a key the archive does not name stays.
    void load(CArchive& ar);
    void store(CArchive& ar);

    // Raw owning pointers: a member-wise copy would make two objects delete the same infos, hence
    // the hand-written copy operations and destructor.
    std::map<int, rqWallInfo_c*> m_wallInfos;  // owned
};

}  // namespace qmdl
