// The serialisable wrapper of a rendering material record. Scene walls of
// old documents store their material this way; it is read through object
// tags and converted into visual properties (createVizProp).
#pragma once

#include "platform/export.h"
#include <utility>

#include "foundation/geometry/bbox.h"
#include "framework/archive.h"
#include "framework/object.h"
#include "scene/rq_material_record.h"

namespace qmdl {

// Declarations are enough for these three because the header only handles pointers to them. Code
// that looks inside one must include its full definition, as the conversion does for
// moVisualProperties_c.
class CObList;
class moModel_c;
class moVisualProperties_c;

// The wrapper's forwarding accessors: type, getter, setter, record field.
#define QMDL_RQ_MATERIAL_ACCESSORS(X)                                                                      \
    X(RQMaterialProperties_c::RQColorForms_e, getColorForm, setColorForm, colorForm)                       \
    X(COLORREF, getColor1, setColor1, colors.color1)                                                        \
    X(COLORREF, getColor2, setColor2, colors.color2)                                                        \
    X(COLORREF, getColor3, setColor3, colors.color3)                                                        \
    X(double, getPatternScale, setPatternScale, colors.patternScale)                                        \
    X(int, getColorEffect, setColorEffect, colors.colorEffect)                                              \
    X(RQMaterialProperties_c::RQMappingType_e, getMappingType, setMappingType, mappingType)                \
    X(RQMaterialProperties_c::RQProjectionDirections_e, getProjectionReference, setProjectionReference,    \
      projectionReference)                                                                                  \
    X(int, getUseQMscale, setUseQMscale, useQMscale)                                                        \
    X(double, getX, setX, x)                                                                                \
    X(double, getY, setY, y)                                                                                \
    X(double, getRotation, setRotation, rotation)                                                           \
    X(double, getWidth, setWidth, width)                                                                    \
    X(double, getHeight, setHeight, height)                                                                 \
    X(int, getWidthMirror, setWidthMirror, widthMirror)                                                     \
    X(int, getHeightMirror, setHeightMirror, heightMirror)                                                  \
    X(int, getFixedAspect, setFixedAspect, fixedAspect)                                                     \
    X(int, getFitWidth, setFitWidth, fitWidth)                                                              \
    X(int, getFitHeight, setFitHeight, fitHeight)                                                           \
    X(double, getAxisDirection1, setAxisDirection1, axisDirection1)                                         \
    X(double, getAxisDirection2, setAxisDirection2, axisDirection2)                                         \
    X(double, getFaceWidth, setFaceWidth, faceWidth)                                                        \
    X(double, getFaceHeight, setFaceHeight, faceHeight)                                                     \
    X(int, getCorrectlyRemapped, setCorrectlyRemapped, correctlyRemapped)                                   \
    X(int, getLinkToFile, setLinkToFile, linkToFile)                                                        \
    X(RQMaterialProperties_c::RQIlluminationShaderTypes_e, getIlluminationShaderType,                      \
      setIlluminationShaderType, illuminationShaderType)                                                    \
    X(double, getAmbient, setAmbient, ambient)                                                              \
    X(double, getDiffuse, setDiffuse, diffuse)                                                              \
    X(double, getSpecular, setSpecular, specular)                                                           \
    X(double, getShininess, setShininess, shininess)                                                        \
    X(double, getEmission, setEmission, emission)                                                           \
    X(COLORREF, getSpecularColor, setSpecularColor, specularColor)                                          \
    X(double, getGlossy, setGlossy, glossy)                                                                 \
    X(double, getRoughness, setRoughness, roughness)                                                        \
    X(double, getReflectivity, setReflectivity, reflectivity)                                               \
    X(double, getIndexOfRefraction, setIndexOfRefraction, indexOfRefraction)                                \
    X(double, getTranslucency, setTranslucency, translucency)                                               \
    X(double, getAnisotropicFloorHeight, setAnisotropicFloorHeight, anisotropicFloorHeight)                 \
    X(double, getAnisotropicCylinderDistance, setAnisotropicCylinderDistance, anisotropicCylinderDistance)  \
    X(double, getAnisotropicBias, setAnisotropicBias, anisotropicBias)                                      \
    X(double, getMetallicMix, setMetallicMix, metallicMix)                                                  \
    X(double, getMetallicRoughness, setMetallicRoughness, metallicRoughness)                                \
    X(double, getMetallicScale, setMetallicScale, metallicScale)                                            \
    X(double, getMetallicAmplitude, setMetallicAmplitude, metallicAmplitude)                                \
    X(RQMaterialProperties_c::RQMetallicFlakeMaterials_e, getMetallicFlakeMaterial, setMetallicFlakeMaterial, \
      metallicFlakeMaterial)                                                                                \
    X(int, getAccurateReflections, setAccurateReflections, accurateReflections)                             \
    X(int, getCausticsCast, setCausticsCast, causticsCast)                                                  \
    X(int, getCausticsReceive, setCausticsReceive, causticsReceive)                                         \
    X(int, getGlobalIlluminationCast, setGlobalIlluminationCast, globalIlluminationCast)                    \
    X(int, getGlobalIlluminationReceive, setGlobalIlluminationReceive, globalIlluminationReceive)           \
    X(int, getIsMappingAbsolute, setIsMappingAbsolute, isMappingAbsolute)                                   \
    X(double, getBrightness, setBrightness, brightness)                                                     \
    X(int, getId, setId, id)                                                                                \
    X(mgUnitVector_c, getUDir, setUDir, uDir)                                                               \
    X(mgUnitVector_c, getVDir, setVDir, vDir)                                                               \
    X(mgPoint_c, getCenterPoint, setCenterPoint, centerPoint)                                               \
    X(RQMaterialProperties_c::RQSurfaceFinishShaderTypes_e, getSurfaceFinishShaderType,                    \
      setSurfaceFinishShaderType, surfaceFinishShaderType)                                                  \
    X(RQMaterialProperties_c::RQSurfaceFinishShaderTypes_e, getBumpMap, setBumpMap, surfaceFinishShaderType) \
    X(double, getBumpBlend, setBumpBlend, bumpBlend)                                                        \
    X(double, getBumpScale, setBumpScale, bumpScale)                                                        \
    X(double, getBumpRadius, setBumpRadius, bumpRadius)                                                     \
    X(double, getBumpAmplitude, setBumpAmplitude, bumpAmplitude)                                            \
    X(int, getBumpDetail, setBumpDetail, bumpDetail)                                                        \
    X(double, getBumpSharpness, setBumpSharpness, bumpSharpness)                                            \
    X(double, getBumpRoughLow, setBumpRoughLow, bumpRoughLow)                                               \
    X(double, getBumpRoughHigh, setBumpRoughHigh, bumpRoughHigh)                                            \
    X(double, getBumpDentedScale, setBumpDentedScale, bumpDentedScale)                                      \
    X(double, getBumpDentedThreshold, setBumpDentedThreshold, bumpDentedThreshold)                          \
    X(double, getBumpDentedAmplitude, setBumpDentedAmplitude, bumpDentedAmplitude)                          \
    X(int, getBumpUseMappingScale, setBumpUseMappingScale, bumpUseMappingScale)                             \
    X(CString, getGlimraShaderName, setGlimraShaderName, glimraShaderName)                                  \
    X(RQMaterialProperties_c::RQTransparencyMappingShaderTypes_e, getTransparencyMappingShaderType,        \
      setTransparencyMappingShaderType, transparencyMappingShaderType)                                      \
    X(double, getDensityOfHoles, setDensityOfHoles, densityOfHoles)                                         \
    X(int, getTransparencyEffect, setTransparencyEffect, transparencyEffect)                                \
    X(int, getIgnoreMissingFile, setIgnoreMissingFile, ignoreMissingFile)                                   \
    X(CString, getSceneryWallUserName, setSceneryWallUserName, sceneryWallUserName)                         \
    X(int, getSceneryWallId, setSceneryWallId, sceneryWallId)                                               \
    X(int, isRQDefault, setRQDefault, rqDefault)                                                            \
    X(int, getObjectAreaLight, setObjectAreaLight, objectAreaLight)                                         \
    X(double, getNSamples, setNSamples, nSamples)                                                           \
    X(int, getPhenInterfaceVersion, setPhenInterfaceVersion, phenInterfaceVersion)                          \
    X(int, getRealisticFalloff, setRealisticFalloff, realisticFalloff)                                      \
    X(int, getIsCopy, setIsCopy, isCopy)                                                                    \
    X(ULONGLONG, getRQMaterialPropertyID, setRQMaterialPropertyID, rqMaterialPropertyID)                    \
    X(int, getmatID, setmatID, matID)                                                                       \
    X(double, getDensity, setDensity, density)

// Fields with a getter only.
#define QMDL_RQ_MATERIAL_GETTERS(X) \
    X(double, getTransparency, transparency) \
    X(int, getNoUvExtraScale, noUvExtraScale)

// Fields with a setter only.
#define QMDL_RQ_MATERIAL_SETTERS(X)                 \
    X(double, setMappingModelSize, mappingModelSize) \
    X(int, setIsEditing, isEditing)                  \
    X(int, setFeatColorIndex, featColorIndex)        \
    X(CString, setHatchName, hatchName)              \
    X(double, setHatchAngle, hatchAngle)             \
    X(double, setHatchScale, hatchScale)             \
    X(int, setHatchID, hatchID)

// Holds one heap-allocated record and puts an object interface around it. In the usual path an
// archive calls Serialize, restore fills the record, and createVizProp turns the record into
// visual properties; the accessors read or change single fields in between. Every constructor
// leaves a record in place and the accessors rely on that, as they follow the pointer without a
// test. Copying duplicates the record, so two wrappers never share one. No move operations are
// declared, so moving a wrapper copies it as well.
class QMDL_EXPORT moRQMaterialProperties_c : public CObject {
    DECLARE_SERIAL(moRQMaterialProperties_c)

public:
    // A new default record.
    moRQMaterialProperties_c();
    // Takes the record (a null record stands for a new default one).
    explicit moRQMaterialProperties_c(RQMaterialProperties_c* record);
    // A new default record, assigned from the other's.
    moRQMaterialProperties_c(const moRQMaterialProperties_c& other);
    // Overwrites the contents of the record already held instead of replacing the record. Pointers
    // obtained earlier from getRecord or getColorProperties therefore stay valid and see the new
    // values. Assigning a wrapper to itself changes nothing.
    moRQMaterialProperties_c& operator=(const moRQMaterialProperties_c& other);
    // Deletes the record it owns.
    ~moRQMaterialProperties_c() override;

    // Reads the wrapper's layout into the record; storing writes nothing.
    void Serialize(CArchive& ar) override;
    // The record's texture name (always empty; setting does nothing).
    virtual CString getTextureName() const { return record->getTextureName(); }
    // Takes the name by value and moves it on, so a caller that passes a temporary avoids an extra
    // copy.
    virtual void setTextureName(CString name) { record->setTextureName(std::move(name)); }
    // query0 and query1 answer with constants, whatever the record holds; being virtual, they can
    // be overridden by a derived class.
    virtual int query0() const { return 0; }
    virtual int query1() const { return 1; }

// Turns one entry of the accessor list into a getter and a setter. The entry (double, getX, setX,
// x) gives getX, which returns record->x, and setX, which assigns it. The field may be a path such
// as colors.color1. Getters return by value, so a caller holds a copy that later changes don't
// reach. Setters store what they get, with no range check and no follow-up: setColorForm doesn't
// call normaliseColorForm, which restore does after loading.
#define QMDL_GET_SET(T, get, set, field)           \
    T get() const { return record->field; }        \
    void set(const T& value) { record->field = value; }
// For fields that have no plain setter. Transparency is listed here because setTransparency,
// written out below, alters small values before storing them.
#define QMDL_GET(T, get, field) \
    T get() const { return record->field; }
// For fields that have no plain getter. The model size is listed here because getMappingModelSize,
// written out below, has to replace a negative value with the caller's fallback.
#define QMDL_SET(T, set, field) \
    void set(const T& value) { record->field = value; }
    // The lists are expanded here, while the three helper macros still exist; they are undefined
    // straight afterwards so that they don't leak into files that include this header. A new plain
    // accessor needs only a new entry in the matching list. Two entries may name the same field:
    // getBumpMap and getSurfaceFinishShaderType both read surfaceFinishShaderType, so setting
    // either one changes both.
    QMDL_RQ_MATERIAL_ACCESSORS(QMDL_GET_SET)
    QMDL_RQ_MATERIAL_GETTERS(QMDL_GET)
    QMDL_RQ_MATERIAL_SETTERS(QMDL_SET)
#undef QMDL_GET_SET
#undef QMDL_GET
#undef QMDL_SET

    moRQMaterialColorProperties_c* getColorProperties() { return &record->colors; }
    // A const wrapper gives out a read-only record. This has to be spelled out, because constness
    // of the wrapper covers the pointer and not the record it points to.
    const RQMaterialProperties_c* getRecord() const { return record; }
    // Direct access to all fields, including those with no accessor, such as textureFileName. The
    // wrapper keeps ownership: the caller must not delete the record, and the pointer ends with
    // the wrapper.
    RQMaterialProperties_c* getRecord() { return record; }

    // fallback when no model size was set (negative), else the model size.
    double getMappingModelSize(double fallback) const {
        // Zero counts as a size that was set. With a fallback of 3, a stored -1 gives 3, a stored
        // 0 gives 0 and a stored 2 gives 2.
        return record->mappingModelSize < 0.0 ? fallback : record->mappingModelSize;
    }
    // Below 0.00001 the transparency is 0.
    void setTransparency(double t) { record->transparency = t < 0.00001 ? 0.0 : t; }
    // Only an exact zero is replaced: 0.0 gives 1.0, while 0.005 comes back as it is. The record
    // isn't changed here; createVizProp is the one that stores the result back, so that the width
    // it passes to the appearance isn't zero.
    double findFaceWidth() const { return record->faceWidth == 0.0 ? 1.0 : record->faceWidth; }

    // This getter and the next two all return the record's one texture name, without going through
    // the virtual getTextureName, so an override of that method doesn't affect them. The file
    // names that restore loads, textureFileName and bumpFileName, are separate fields and are
    // reached through getRecord.
    CString getTextureFilename() const { return record->getTextureName(); }
    CString getTexture2Filename() const { return record->getTextureName(); }
    CString getBumpTextureFilename() const { return record->getTextureName(); }
    // These three setters likewise pass straight to the record and bypass the virtual
    // setTextureName. They don't touch the textureFileName and bumpFileName that createVizProp
    // looks at; to change those, write to the record.
    void setTextureFilename(CString name) { record->setTextureName(std::move(name)); }
    void setTexture2Filename(CString name) { record->setTextureName(std::move(name)); }
    void setBumpTextureFilename(CString name) { record->setTextureName(std::move(name)); }

    // The operations of the rendering side that have no effect here.
    int getQM_ShaderFromQ4T(CString q4tFileName, CString& shaderName) const;
    void setDefaultScaling(mgBBox_c box);
    // Returns 1 whatever it is given and reads none of its arguments, so the result says nothing
    // about the record, which keeps its values.
    int initFromVizProp(moVisualProperties_c* viz, mgBBox_c box, int flag);
    void removeRQMaterialsVizPropsFromScenegraph(moModel_c* model);
    // Fills visual properties from this material: the face colour, and the
    // user name, lighting factors, texture mapping and real-time appearance
    // of the material they hold. Changes this record's face width when it is
    // (nearly) zero.
    void createVizProp(moVisualProperties_c* viz);

    // Both answers are fixed at 0 and don't depend on the record. Neither method is virtual, so a
    // call through this class gives 0 even for a derived object.
    int isPartMaterial() const { return 0; }
    int hasAssemblyTexture() const { return 0; }

    // The comparison is the record's own; exact is handed through unchanged, 1 from the equality
    // operators and 0 from isAlmostEqual. Only the records take part, so two wrappers that differ
    // in value1 alone can still compare equal.
    bool hasSameProps(const moRQMaterialProperties_c& other, int exact) const {
        return record->hasSameProps(*other.record, exact);
    }
    bool isAlmostEqual(const moRQMaterialProperties_c& other) const { return hasSameProps(other, 0); }
    // Compares the contents of the records, not their addresses: a wrapper and its copy hold
    // different records.
    bool operator==(const moRQMaterialProperties_c& other) const { return hasSameProps(other, 1); }
    // Negates the same exact comparison that == uses; keep the two in step when either changes.
    bool operator!=(const moRQMaterialProperties_c& other) const { return !hasSameProps(other, 1); }

    // The box of centre (0, 0, 0) and radius 0.2, whatever the model.
    static mgBBox_c getSafeBBox(moModel_c* model);
    // The same centre, the corners moved away from it to 1.1 times their
    // distance in x and z; y unchanged.
    static mgBBox_c adjustBBox(const mgBBox_c& box);

    // Belongs to the wrapper and not to the record: restore doesn't read it, a copy-constructed
    // wrapper starts again at 0, and assignment leaves the target's value alone.
    int value1 = 0;

private:
    // Expects an archive that is loading; Serialize checks this before the call. It writes into
    // the existing record field by field, so an exception thrown by a read partway leaves the
    // earlier fields already changed. A field the file is too old for is either set to a fixed
    // value or left alone, and in a newly built wrapper the latter means the record's default.
    void restore(CArchive& ar);

    // Owned, and deleted by the destructor. No method points it at another record after
    // construction. Code that did so would have to delete the old one first, and would break
    // pointers handed out by getRecord.
    RQMaterialProperties_c* record;
    // Object lists of the stored layout; their objects are read and dropped,
    // so neither holds a list after reading.
    CObList* legacyList1 = nullptr;
    // In the file the first list follows vDir and the second follows centerPoint. The destructor
    // frees only the record, so code that stores a list in either pointer must also settle who
    // deletes it.
    CObList* legacyList2 = nullptr;
};

}  // namespace qmdl
