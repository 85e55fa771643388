// The material record of the rendering side: colours, texture mapping,
// lighting factors, reflection and refraction, metallic and bump shaders,
// transparency shading, hatch and density. Owned by the serialisable
// wrapper moRQMaterialProperties_c, which reads it in its own layout; the
// record's own Serialize (both directions) is a second, fuller layout.
#pragma once

#include "foundation/geometry/vector.h"
#include "framework/archive.h"
#include "framework/object.h"
#include "platform/export.h"

namespace qmdl {

// The colour part of the record, held by value.
struct QMDL_EXPORT moRQMaterialColorProperties_c {
    COLORREF color1 = 0xFFFFFF;
    COLORREF color2 = 0xFFFFFF;
    COLORREF color3 = 0;
    double patternScale = 0.0;
    int colorEffect = -1;
};

// The record's values, kept apart from its interface so that assignment can
// copy them as one and leave out the three that it does not copy.
struct QMDL_EXPORT RQMaterialFields_c {
    // Stored numbers; the library gives them no names.
    enum RQColorForms_e : int {};
    enum RQMappingType_e : int {};
    enum RQProjectionDirections_e : int {};
    enum RQIlluminationShaderTypes_e : int {};
    enum RQMetallicFlakeMaterials_e : int {};
    enum RQSurfaceFinishShaderTypes_e : int {};
    enum RQTransparencyMappingShaderTypes_e : int {};

    RQColorForms_e colorForm{-1};
    moRQMaterialColorProperties_c colors;
    RQMappingType_e mappingType{4};
    RQProjectionDirections_e projectionReference{4};
    double scaleFactorU = 0.0;
    double scaleFactorV = 0.0;
    int useQMscale = 0;
    double x = 0.0;
    double y = 0.0;
    double rotation = 0.0;  // degrees
    double width = 1.0;
    double height = 1.0;
    double mappingModelSize = -1.0;
    int widthMirror = 0;
    int heightMirror = 0;
    int fixedAspect = 1;
    int fitWidth = 0;
    int fitHeight = 0;
    double axisDirection1 = 0.0;  // degrees
    double axisDirection2 = 0.0;  // degrees
    double faceWidth = 0.0;
    double faceHeight = 0.0;
    int correctlyRemapped = 1;
    int linkToFile = 0;
    CString q4tFileName;
    CString textureFileName;
    CString string2;
    RQIlluminationShaderTypes_e illuminationShaderType{};
    double ambient = 1.0;
    double diffuse = 1.0;
    double specular = 1.0;
    double shininess = 0.3125;
    double transparency = 0.0;
    double emission = 0.0;
    COLORREF specularColor = 0xFFFFFF;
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
    RQMetallicFlakeMaterials_e metallicFlakeMaterial{};
    int accurateReflections = 0;
    int causticsCast = 0;
    int causticsReceive = 0;
    int globalIlluminationCast = 0;
    int globalIlluminationReceive = 0;
    int noUvExtraScale = 0;
    int isMappingAbsolute = 0;
    double brightness = 1.0;
    int id = 0;
    mgUnitVector_c uDir{1.0, 0.0, 0.0};
    mgUnitVector_c vDir{0.0, 1.0, 0.0};
    mgPoint_c centerPoint;
    RQSurfaceFinishShaderTypes_e surfaceFinishShaderType{};
    double bumpBlend = 0.0;
    double bumpScale = 0.0;
    double bumpRadius = 0.0;
    double bumpAmplitude = 0.0;
    int bumpDetail = 0;
    double bumpSharpness = 0.0;
    double bumpRoughLow = 0.0;
    double bumpRoughHigh = 0.0;
    double bumpDentedScale = 0.0;
    double bumpDentedThreshold = 0.0;
    double bumpDentedAmplitude = 0.0;
    CString bumpFileName;
    int bumpUseMappingScale = 0;
    CString glimraShaderName;
    RQTransparencyMappingShaderTypes_e transparencyMappingShaderType{-1};
    double densityOfHoles = 0.0;
    int transparencyEffect = 0;
    int ignoreMissingFile = 0;
    CString sceneryWallUserName;
    int sceneryWallId = -1;
    int rqDefault = 0;
    int objectAreaLight = 0;
    double nSamples = 0.0;
    int phenInterfaceVersion = -1;
    int realisticFalloff = 0;
    int isCopy = 0;
    int isEditing = 0;
    int featColorIndex = -1;
    ULONGLONG rqMaterialPropertyID = 0;
    ULONGLONG secondId = 0;
    CString hatchName;
    double hatchAngle = 0.0;
    double hatchScale = 0.0;
    int hatchID = 0;
    int matID = 0;
    double density = 0.0;
};

class QMDL_EXPORT RQMaterialProperties_c : public CObject, public RQMaterialFields_c {
public:
    RQMaterialProperties_c() = default;
    // Default construction, then assignment.
    RQMaterialProperties_c(const RQMaterialProperties_c& other);
    // Every field except isEditing, rqMaterialPropertyID and secondId.
    RQMaterialProperties_c& operator=(const RQMaterialProperties_c& other);
    ~RQMaterialProperties_c() override = default;

    // The record's full layout, in either direction.
    void Serialize(CArchive& ar) override;
    // The texture name: always empty; setting it does nothing.
    virtual CString getTextureName() const { return {}; }
    virtual void setTextureName(CString) {}
    // Two queries of the record's interface that answer fixed values.
    virtual int query0() const { return 0; }
    virtual int query1() const { return 1; }

    // Equal stored properties. With exact 0 the pattern scale and the
    // lighting, reflection, metallic, bump and density factors compare within
    // 0.01; everything else compares exactly.
    bool hasSameProps(const RQMaterialProperties_c& other, int exact) const;
    // hasSameProps exactly, and equal rqDefault.
    bool operator==(const RQMaterialProperties_c& other) const;

    // A stored colour form 0 means form 4 with white.
    void normaliseColorForm();

    double getDensity() const { return density; }
    void setDensity(double value) { density = value; }

private:
    void load(CArchive& ar);
    void store(CArchive& ar);
};

}  // namespace qmdl
