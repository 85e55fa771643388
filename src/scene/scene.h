// Environment scenes: the room a part or an assembly is shown in. A box
// around the model, a floor and walls with their own looks, rendering
// settings and floor and background options. The display lists create a
// cubical or spherical scene by the kind stored in the document and let it
// read itself with restore; the other operations build and update the walls
// from the box.
#pragma once

#include "platform/export.h"
#include <map>

#include "display/collected_objects.h"
#include "foundation/geometry/bbox.h"
#include "foundation/geometry/xform.h"
#include "platform/types.h"

namespace qmdl {

class CArchive;
class CString;
class diBitmap_c;
class moBaseConfiguration_c;
class moModel_c;
class qmSharedBackgroundDib_c;
class qmWall_c;
class rqSceneData_c;

// The class's static data; nothing in it is read by the library.
struct QMDL_EXPORT persistentData_c {};

// Members with a plain getter and setter: type, getter, setter, member.
#define QMDL_SCENE_ACCESSORS(X)                                                                  \
    X(mgBBox_c, getBBox, setBBox, m_box)                                                          \
    X(int, getFloorOrient, setFloorOrient, m_floorOrient)                                         \
    X(mgXform_c, getRequiredXform, setRequiredXform, m_requiredXform)                             \
    X(int, getFloorDir, setFloorDir, m_floorDir)                                                  \
    X(double, getFloorOffset, setFloorOffset, m_floorOffset)                                      \
    X(int, getFloorOffsetDir, setFloorOffsetDir, m_floorOffsetDir)                                \
    X(double, getFloorRotation, setFloorRotation, m_floorRotation)                                \
    X(double, getEnvRotation, setEnvRotation, m_envRotation)                                      \
    X(int, getTransparentShadowFloor, setTransparentShadowFloor, m_transparentShadowFloor)        \
    X(float, getFloorReflectivity, setFloorReflectivity, m_floorReflectivity)                     \
    X(int, canResizeAutomatic, setResizeAutomatic, m_resizeAutomatic)                             \
    X(int, IsHdrOn, setHdr, m_hdr)                                                                \
    X(int, IsAmbientOcclusionOn, setAmbientOcclusion, m_ambientOcclusion)                         \
    X(int, isEditing, setEditing, m_editing)                                                      \
    X(int, IsBackgroundFitToCameraFOV, setBackgroundFitToCameraFOV, m_backgroundFitToCameraFOV)   \
    X(int, getFlattenFloor, setFlattenFloor, m_flattenFloor)                                      \
    X(double, getEnvironmentSize, setEnvironmentSize, m_environmentSize)

class QMDL_EXPORT qmScene_c {
public:
    using WallMap = std::map<int, qmWall_c*>;

    qmScene_c();
    // The box, the transform (as both the required and the second
    // transform), the floor orientation and the scene data, owned from then on.
    qmScene_c(const mgBBox_c& box, const mgXform_c& xform, int floorOrient, rqSceneData_c* sceneData);
    // The defaults, with no scene data and no picture, then assignment.
    qmScene_c(const qmScene_c& other);
    // Replaces the walls by copies of the other's and copies the settings;
    // this scene ends without scene data and without picture. Flatten floor,
    // environment size and the values B, C and D stay as they were.
    qmScene_c& operator=(const qmScene_c& other);

    // Virtual operations in slot order.
    virtual qmScene_c* createCopy() const = 0;
    virtual void assign(const qmScene_c* other);
    virtual ~qmScene_c();
    virtual WallMap& getWalls() { return m_walls; }
    virtual void populateWalls() = 0;
    virtual void updateWalls() = 0;
    virtual void updateWallMaterialProps() {}
    virtual void updateWallMaterialMappingDirection() {}
    virtual int isCubical() const { return 0; }
    virtual int isSpherical() const { return 0; }
    virtual DWORD getUpdateStamp() const { return 0; }
    virtual void externalizeForConfiguration(moBaseConfiguration_c*) {}
    virtual void externalizeForModel(moModel_c*) {}
    // Reads the scene when the archive is loading; nothing is written when
    // it is storing.
    virtual void restore(CArchive& ar);

    const WallMap& getWalls() const { return m_walls; }

    rqSceneData_c* getRQSceneData() const { return m_sceneData; }
    // Takes ownership; scene data held before is deleted.
    void setRQSceneData(rqSceneData_c* sceneData);

#define QMDL_ACCESSORS(T, get, set, member)      \
    T get() const { return member; }             \
    void set(const T& value) { member = value; }
    QMDL_SCENE_ACCESSORS(QMDL_ACCESSORS)
#undef QMDL_ACCESSORS

    // Views of the values the scene keeps for the product but does not use.
    int getValueA() const { return m_valueA; }
    double getValueB() const { return m_valueB; }
    int getValueC() const { return m_valueC; }
    const mgXform_c& getSecondXform() const { return m_secondXform; }

    DWORD getUpVectorTimeStamp() const { return m_upVectorTimeStamp; }
    void UpdateUpvector() { ++m_upVectorTimeStamp; }
    int isDefaultScene() const { return m_defaultScene; }

    // The picture's bitmap; null without picture.
    diBitmap_c* getSceneBackgroundDib() const;
    void releaseSceneBackgroundDib();

    // The centre of the box's floor (its low z), mapped by the required
    // transform, and the floor's normal (0, 0, 1) mapped as a direction.
    void getFloorLocation(mgPoint_c& point, mgVector_c& normal) const;
    // Half the smaller of width and depth.
    float getFloorRadius() const;
    // A box around the scene's box mapped through the required transform
    // (all eight corners).
    mgBBox_c getSceneBounds(const mgXform_c& T) const;

    static persistentData_c& getPersistentData();

    // Operations of the product that do nothing here.
    void createDisplayName() {}
    void markAsDefaultScene(int) {}
    void createSceneBackgroundDib(const CString&) {}
    void populateFlattenedFloorWalls() {}
    void removeFlattenedFloorWalls() {}

protected:
    // Enters a wall under the key (taking it); a wall held there is deleted.
    void setWall(int key, qmWall_c* wall);
    void deleteWalls() noexcept;

    WallMap m_walls;  // owned
    mgBBox_c m_box;
    int m_floorOrient = 0;
    mgXform_c m_requiredXform;
    int m_floorDir = 0;
    double m_floorOffset = 0.0;
    int m_floorOffsetDir = 0;
    double m_floorRotation = 0.0;
    double m_envRotation = 0.0;
    int m_transparentShadowFloor = 0;
    float m_floorReflectivity = 0.0f;

private:
    void readWalls(CArchive& ar, int version);

    rqSceneData_c* m_sceneData = nullptr;                   // owned
    // The visual properties that walls read shared, when no holder around
    // the scene collected them; freed after the walls.
    suCollectedObjects m_readVisProps;
    qmSharedBackgroundDib_c* m_backgroundPicture = nullptr;  // one reference held
    int m_resizeAutomatic = 1;
    int m_hdr = 0;
    int m_ambientOcclusion = 0;
    DWORD m_upVectorTimeStamp = 0;
    int m_editing = 0;
    int m_defaultScene = 0;
    int m_backgroundFitToCameraFOV = 1;
    int m_valueA = 1;
    int m_flattenFloor = 0;
    double m_environmentSize = 0.0;
    double m_valueB = 0.0;
    int m_valueC = 0;
    mgXform_c m_secondXform;
    int m_valueD = 0;
};

// Six rectangle walls on the faces of the box.
class QMDL_EXPORT qmCubicalScene_c : public qmScene_c {
public:
    qmCubicalScene_c() = default;
    qmCubicalScene_c(const mgBBox_c& box, const mgXform_c& xform, int floorOrient, rqSceneData_c* sceneData)
        : qmScene_c(box, xform, floorOrient, sceneData) {}
    qmCubicalScene_c(const qmCubicalScene_c& other) = default;
    qmCubicalScene_c& operator=(const qmCubicalScene_c& other) = default;

    qmScene_c* createCopy() const override { return new qmCubicalScene_c(*this); }
    // Rectangle walls 0 to 5 from the box, under their numbers.
    void populateWalls() override;
    // New corners, normal and up vector for every rectangle wall numbered 0
    // to 5 (others are left alone); nothing when the floor is flattened.
    void updateWalls() override;
    int isCubical() const override { return 1; }

    // The four corners of wall k (0 to 5); other walls leave them unchanged.
    void computeWallCorners(int k, mgPoint_c corners[4]) const;

private:
    // The normal (into the room) and up vector of a wall whose corners are
    // mapped already.
    void wallFrame(const mgPoint_c corners[4], mgVector_c& normal, mgVector_c& up) const;
    void mappedWallCorners(int k, mgPoint_c corners[4]) const;
};

// One circular floor disc under key 0.
class QMDL_EXPORT qmSphericalScene_c : public qmScene_c {
public:
    qmSphericalScene_c() = default;
    qmSphericalScene_c(const mgBBox_c& box, const mgXform_c& xform, int floorOrient, rqSceneData_c* sceneData)
        : qmScene_c(box, xform, floorOrient, sceneData) {}
    qmSphericalScene_c(const qmSphericalScene_c& other) = default;
    qmSphericalScene_c& operator=(const qmSphericalScene_c& other) = default;

    qmScene_c* createCopy() const override { return new qmSphericalScene_c(*this); }
    void populateWalls() override;
    // The circle wall under key 0 gets the new centre and radius (nothing
    // when there is none).
    void updateWalls() override;
    int isSpherical() const override { return 1; }

    // Half the larger of width and depth; the centre of the box's floor.
    void computeFloorDimension(mgPoint_c& centre, double& radius) const;
};

// A scene without walls of its own.
class QMDL_EXPORT qmBodyBasedScene_c : public qmScene_c {
public:
    qmBodyBasedScene_c() = default;
    qmBodyBasedScene_c(const qmBodyBasedScene_c& other) = default;
    qmBodyBasedScene_c& operator=(const qmBodyBasedScene_c& other) = default;

    qmScene_c* createCopy() const override { return new qmBodyBasedScene_c(*this); }
    void populateWalls() override {}
    void updateWalls() override {}

private:
    [[maybe_unused]] int m_value = 0;  // a value of the product's, not read here
};

}  // namespace qmdl
