// The real-time appearance of a material: shader, texture and bump images,
// the projection of the texture, surface colours and finish parameters and a
// set of switches. Read at the place of its material's record. Image names
// under the data folder are stored relocatable and resolved when asked for.
#pragma once

#include "platform/export.h"
#include "framework/cstring.h"
#include "platform/types.h"

namespace qmdl {

// A declaration is enough here because the class only takes archives by reference; the source file
// includes the full type.
class CArchive;

class QMDL_EXPORT uoGMAppearanceProperties {
public:
    // Stored as an int; the documents name no values.
    enum GMSurfaceFinishShaderTypes_e : int {};

    // A copy takes every field, including the id and the mapping mode that hasSameProperties
    // leaves out.
    uoGMAppearanceProperties() = default;
    uoGMAppearanceProperties(const uoGMAppearanceProperties&) = default;
    uoGMAppearanceProperties& operator=(const uoGMAppearanceProperties&) = default;

    ULONGLONG getRQMaterialPropertyID() const { return m_rqMaterialPropertyID; }
    void setRQMaterialPropertyID(ULONGLONG id) { m_rqMaterialPropertyID = id; }
    const CString& getGMShaderName() const { return m_gmShaderName; }
    void setGMShaderName(const CString& name) { m_gmShaderName = name; }
    // Comes back between 0 and 255 because the setter cuts to a BYTE: 258 reads back as 2 and -1
    // as 255.
    int getTextureMappingMode() const { return m_textureMappingMode; }
    // Kept in 8 bits.
    void setTextureMappingMode(int mode) { m_textureMappingMode = static_cast<BYTE>(mode); }
    COLORREF getMaterialColor2() const { return m_materialColor2; }
    void setMaterialColor2(COLORREF c) { m_materialColor2 = c; }
    // Points at the three floats inside this object, not at a copy: it shows later setter or
    // restore calls and is valid only while the object lives. The other vector getters work alike.
    const float* getUDir() const { return m_uDir; }
    // The components are stored as given, with no scaling to unit length.
    void setUDir(float x, float y, float z) { set3(m_uDir, x, y, z); }
    const float* getVDir() const { return m_vDir; }
    void setVDir(float x, float y, float z) { set3(m_vDir, x, y, z); }
    const float* getCenter() const { return m_center; }
    void setCenter(float x, float y, float z) { set3(m_center, x, y, z); }
    float getFaceWidth() const { return m_faceWidth; }
    void setFaceWidth(float v) { m_faceWidth = v; }
    int getColorForm() const { return m_colorForm; }
    void setColorForm(int v) { m_colorForm = v; }
    float getReflectivity() const { return m_reflectivity; }
    void setReflectivity(float v) { m_reflectivity = v; }
    float getColorMix() const { return m_colorMix; }
    void setColorMix(float v) { m_colorMix = v; }
    float getOrigAmbient() const { return m_origAmbient; }
    void setOrigAmbient(float v) { m_origAmbient = v; }
    float getOrigDiffuse() const { return m_origDiffuse; }
    void setOrigDiffuse(float v) { m_origDiffuse = v; }
    float getOrigSpecular() const { return m_origSpecular; }
    void setOrigSpecular(float v) { m_origSpecular = v; }
    int getIllumShaderType() const { return m_illumShaderType; }
    void setIllumShaderType(int v) { m_illumShaderType = v; }
    float getAxisDirection1() const { return m_axisDirection1; }
    void setAxisDirection1(float v) { m_axisDirection1 = v; }
    float getAxisDirection2() const { return m_axisDirection2; }
    void setAxisDirection2(float v) { m_axisDirection2 = v; }
    // The stored name, resolved against the data folder when it is relocatable.
    CString getFilename() const;
    // Stores the name as given; within this class only restore puts a path into the relocatable
    // form. The comparisons look at this stored text, not at the resolved path.
    void setFilename(const CString& name) { m_fileName = name; }
    COLORREF getSpecularColor() const { return m_specularColor; }
    void setSpecularColor(COLORREF c) { m_specularColor = c; }
    float getRoughness() const { return m_roughness; }
    void setRoughness(float v) { m_roughness = v; }
    float getIndexOfRefraction() const { return m_indexOfRefraction; }
    void setIndexOfRefraction(float v) { m_indexOfRefraction = v; }
    CString getBumpTextureFilename() const;
    void setBumpTextureFilename(const CString& name) { m_bumpTextureFileName = name; }
    float getBumpStrength() const { return m_bumpStrength; }
    void setBumpStrength(float v) { m_bumpStrength = v; }
    float getDisplacementDistance() const { return m_displacementDistance; }
    void setDisplacementDistance(float v) { m_displacementDistance = v; }
    float getLuminousIntensity() const { return m_luminousIntensity; }
    void setLuminousIntensity(float v) { m_luminousIntensity = v; }
    float getRefractionRoughness() const { return m_refractionRoughness; }
    void setRefractionRoughness(float v) { m_refractionRoughness = v; }
    GMSurfaceFinishShaderTypes_e getSurfaceFinishShaderType() const { return m_surfaceFinishShaderType; }
    void setSurfaceFinishShaderType(GMSurfaceFinishShaderTypes_e t) { m_surfaceFinishShaderType = t; }
    const float* getAppearanceUDir() const { return m_appearanceUDir; }
    void setAppearanceUDir(float x, float y, float z) { set3(m_appearanceUDir, x, y, z); }
    const float* getAppearanceVDir() const { return m_appearanceVDir; }
    void setAppearanceVDir(float x, float y, float z) { set3(m_appearanceVDir, x, y, z); }
    float getAppearanceTransX() const { return m_appearanceTransX; }
    void setAppearanceTransX(float v) { m_appearanceTransX = v; }
    float getAppearanceTransY() const { return m_appearanceTransY; }
    void setAppearanceTransY(float v) { m_appearanceTransY = v; }
    float getKnurlHeightCap() const { return m_knurlHeightCap; }
    void setKnurlHeightCap(float v) { m_knurlHeightCap = v; }
    float getKnurlAngle() const { return m_knurlAngle; }
    void setKnurlAngle(float v) { m_knurlAngle = v; }
    float getDimpleSize() const { return m_dimpleSize; }
    void setDimpleSize(float v) { m_dimpleSize = v; }
    float getDefaultWidth() const { return m_defaultWidth; }
    void setDefaultWidth(float v) { m_defaultWidth = v; }
    float getDefaultHeight() const { return m_defaultHeight; }
    void setDefaultHeight(float v) { m_defaultHeight = v; }
    // Unlike the two image names, this one is neither relocated by restore nor resolved here, and
    // it comes back as a copy.
    CString getLXPFilename() const { return m_lxpFileName; }
    void setLXPFilename(CString name) { m_lxpFileName = std::move(name); }
    float getDecorativeFilletRadius() const { return m_decorativeFilletRadius; }
    void setDecorativeFilletRadius(float v) { m_decorativeFilletRadius = v; }
    // The whole switch word, as stored.
    DWORD getFlags() const { return m_flags; }

    // The switches. The first seven getters answer the masked bit, the
    // others 0 or 1; a setter sets the bit for any non-zero value.
    int getMirrorVertical() const { return bit(kMirrorVertical); }
    void setMirrorVertical(int on) { setBit(kMirrorVertical, on); }
    int getMirrorHorizontal() const { return bit(kMirrorHorizontal); }
    void setMirrorHorizontal(int on) { setBit(kMirrorHorizontal, on); }
    int getFixedAspectRatio() const { return bit(kFixedAspectRatio); }
    void setFixedAspectRatio(int on) { setBit(kFixedAspectRatio, on); }
    int getFitWidth() const { return bit(kFitWidth); }
    void setFitWidth(int on) { setBit(kFitWidth, on); }
    int getFitHeight() const { return bit(kFitHeight); }
    void setFitHeight(int on) { setBit(kFitHeight, on); }
    int getBlurryReflections() const { return bit(kBlurryReflections); }
    void setBlurryReflections(int on) { setBit(kBlurryReflections, on); }
    // When set, this answers 64, not 1, so test it against zero; getConvert2Appearance below
    // answers 1 for its bit 0x80.
    int getDoubleSided() const { return bit(kDoubleSided); }
    void setDoubleSided(int on) { setBit(kDoubleSided, on); }
    int getConvert2Appearance() const { return flag(kConvert2Appearance); }
    void setConvert2Appearance(int on) { setBit(kConvert2Appearance, on); }
    int getIgnoreBumpMapInHX() const { return flag(kIgnoreBumpMapInHX); }
    void setIgnoreBumpMapInHX(int on) { setBit(kIgnoreBumpMapInHX, on); }
    int getHaveDisplacementMap() const { return flag(kHaveDisplacementMap); }
    void setHaveDisplacementMap(int on) { setBit(kHaveDisplacementMap, on); }
    int getUseRawLXP() const { return flag(kUseRawLXP); }
    void setUseRawLXP(int on) { setBit(kUseRawLXP, on); }
    int getApplyReflectionColor() const { return flag(kApplyReflectionColor); }
    void setApplyReflectionColor(int on) { setBit(kApplyReflectionColor, on); }
    int getCustomBumpIsStencilMap() const { return flag(kCustomBumpIsStencilMap); }
    void setCustomBumpIsStencilMap(int on) { setBit(kCustomBumpIsStencilMap, on); }

    // The numbers of the texture files that the sizes select, truncated
    // toward zero (NaN gives 0; values beyond int are held at its limits).
    int getDimpleFileNumber() const;
    // Works from m_dimpleSize too, with a factor of 25 instead of 20: a size of 2 selects dimple
    // number 40 and hole number 50.
    int getHoleSizeFileNumber() const;
    int getKnurlFileNumber() const;

    // Equal id and the same properties.
    bool operator==(const uoGMAppearanceProperties& other) const;
    // Every property but the id and the mapping mode; floats within 1e-8.
    bool hasSameProperties(const uoGMAppearanceProperties& other) const;
    // An order in which the first difference decides, floats within 1e-8;
    // the id first unless ignoreAppearanceId. Within a tolerance this is no
    // strict weak order: never a comparator of sorted containers.
    bool isLessThan(const uoGMAppearanceProperties* other, bool ignoreAppearanceId) const;
    // The id takes part here. Ties do not chain: floats of 0, 0.8e-8 and 1.6e-8 tie in
    // neighbouring pairs, yet the first is less than the third. The mapping mode is not ranked, so
    // two appearances that differ in it alone are neither less nor unequal.
    bool operator<(const uoGMAppearanceProperties& other) const { return isLessThan(&other, false); }

    // Meant for a fresh object: most fields that the archive's version lacks keep what they held
    // before, so on a reused object old values would mix with the new ones. The archive must stand
    // at the start of the record, the low half of the id.
    void restore(CArchive& ar);
    // The leading part of the record, up to the reflectivity.
    void save(CArchive& ar) const;

    // These bit values are stored in files, since restore reads the switch word whole, so a value
    // must not be changed or reused. The masks 0x100 and 0x2000 have no name here; such bits
    // survive the setters and show in getFlags.
    static constexpr DWORD kMirrorVertical = 0x1;
    static constexpr DWORD kMirrorHorizontal = 0x2;
    static constexpr DWORD kFixedAspectRatio = 0x4;
    static constexpr DWORD kFitWidth = 0x8;
    static constexpr DWORD kFitHeight = 0x10;
    static constexpr DWORD kBlurryReflections = 0x20;
    static constexpr DWORD kDoubleSided = 0x40;
    static constexpr DWORD kConvert2Appearance = 0x80;
    static constexpr DWORD kIgnoreBumpMapInHX = 0x200;
    static constexpr DWORD kHaveDisplacementMap = 0x400;
    static constexpr DWORD kUseRawLXP = 0x800;
    static constexpr DWORD kApplyReflectionColor = 0x1000;
    static constexpr DWORD kCustomBumpIsStencilMap = 0x4000;

private:
    static void set3(float (&v)[3], float x, float y, float z) {
        v[0] = x;
        v[1] = y;
        v[2] = z;
    }
    // Keeps the bit in its place, so the answer is the mask itself or 0.
    int bit(DWORD mask) const { return static_cast<int>(m_flags & mask); }
    int flag(DWORD mask) const { return (m_flags & mask) ? 1 : 0; }
    // Touches only the masked bit, so unnamed bits stay. With flags 0x81, switching 0x80 off
    // leaves 0x01; an on of 5 sets the bit just as 1 does.
    void setBit(DWORD mask, int on) { m_flags = on ? (m_flags | mask) : (m_flags & ~mask); }
    // -1, 0 or 1 at the first difference, in the order of isLessThan.
    int compare(const uoGMAppearanceProperties& other, bool ignoreAppearanceId) const;

    ULONGLONG m_rqMaterialPropertyID = 0;
    CString m_gmShaderName;
    BYTE m_textureMappingMode = 2;
    // COLORREF keeps red in the low byte, so 255 is full red.
    COLORREF m_materialColor2 = 255;
    float m_uDir[3] = {1, 0, 0};
    float m_vDir[3] = {0, 1, 0};
    float m_center[3] = {0, 0, 0};
    float m_faceWidth = 1.0f;
    // Stays -1 when a fresh object reads a record below version 4178, which holds no colour form.
    int m_colorForm = -1;
    // The same value that restore derives for old records whose shader is not texture; restore
    // overwrites it on both of its branches.
    float m_reflectivity = 0.7f;
    float m_colorMix = 0.0f;
    float m_origAmbient = 0.0f;
    float m_origDiffuse = 0.0f;
    float m_origSpecular = 0.0f;
    int m_illumShaderType = 0;
    float m_axisDirection1 = 0.0f;
    float m_axisDirection2 = 0.0f;
    // Holds the relocatable form after restore for a path under the data folder; getFilename
    // resolves it on every call, so no resolved path is cached here.
    CString m_fileName;
    COLORREF m_specularColor = 0xFFFFFF;
    float m_roughness = 0.0f;
    float m_indexOfRefraction = 1.0f;
    CString m_bumpTextureFileName;
    float m_bumpStrength = 0.02f;
    float m_displacementDistance = 0.005f;
    float m_luminousIntensity = 0.0f;
    float m_refractionRoughness = 0.0f;
    // Starts with every switch off, whereas a record below version 4453 leaves Convert2Appearance
    // alone switched on.
    DWORD m_flags = 0;
    // The braces give the value 0; a plain = 0 would not compile, because an int does not convert
    // to an enum implicitly.
    GMSurfaceFinishShaderTypes_e m_surfaceFinishShaderType{};
    float m_appearanceUDir[3] = {1, 0, 0};
    float m_appearanceVDir[3] = {0, 1, 0};
    float m_appearanceTransX = 0.0f;
    float m_appearanceTransY = 0.0f;
    // Selects knurl file 10: 1.0 plus 0.05, times 10, is 10.5, which is truncated.
    float m_knurlHeightCap = 1.0f;
    float m_knurlAngle = 90.0f;
    // Feeds two file numbers; this default selects dimple file 20 and hole file 25.
    float m_dimpleSize = 1.0f;
    // Both default sizes stay at -1 when a fresh object reads a record older than version 5142.
    float m_defaultWidth = -1.0f;
    float m_defaultHeight = -1.0f;
    CString m_lxpFileName;
    // Goes through the exact comparison in both hasSameProperties and compare, so no tolerance
    // applies to it.
    float m_decorativeFilletRadius = 0.0f;
};

}  // namespace qmdl
