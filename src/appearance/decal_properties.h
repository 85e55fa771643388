// A decal: an image laid over some faces, with its projection, an optional
// mask, the texture and material that carry the image and the faces it
// covers. Its owner reads it in place with restore.
#pragma once

#include "platform/export.h"
#include <vector>

#include "appearance/material_properties.h"
#include "appearance/material_texture_properties.h"
#include "framework/cstring.h"
#include "platform/types.h"

namespace qmdl {

class CArchive;

class QMDL_EXPORT uoDecalProperties {
public:
    // One covered face.
    struct DecalFace_c {
        UINT faceId = 0;
        float params[6] = {};
        int intParam = 0;
    };

    uoDecalProperties() = default;

    int getTextureMappingMode() const { return m_textureMappingMode; }
    // Kept in 8 bits.
    void setTextureMappingMode(int mode) { m_textureMappingMode = static_cast<BYTE>(mode); }
    const float* getUDir() const { return m_uDir; }
    void setUDir(float x, float y, float z) { set3(m_uDir, x, y, z); }
    const float* getVDir() const { return m_vDir; }
    void setVDir(float x, float y, float z) { set3(m_vDir, x, y, z); }
    const float* getCenter() const { return m_center; }
    void setCenter(float x, float y, float z) { set3(m_center, x, y, z); }
    float getFaceWidth() const { return m_faceWidth; }
    void setFaceWidth(float v) { m_faceWidth = v; }
    const CString& getMaskFilename() const { return m_maskFileName; }
    void setMaskFilename(const CString& name) { m_maskFileName = name; }
    BYTE getMaskType() const { return m_maskType; }
    void setMaskType(BYTE t) { m_maskType = t; }
    int getMaskInvert() const { return m_maskInvert; }
    void setMaskInvert(int v) { m_maskInvert = v; }
    std::vector<COLORREF> getColorMask() const { return m_colorMask; }
    void setColorMask(std::vector<COLORREF> colors) { m_colorMask = std::move(colors); }
    const uoMaterialTextureProperties& getTextureProperties() const { return m_textureProperties; }
    void setTexturePropertes(const uoMaterialTextureProperties& t) { m_textureProperties = t; }
    const uoMaterialProperties& getMaterialProperties() const { return m_materialProperties; }
    void setMaterialProperties(const uoMaterialProperties& m) { m_materialProperties = m; }
    int getUseUnderlyingAppearance() const { return m_useUnderlyingAppearance; }
    void setUseUnderlyingAppearance(int v) { m_useUnderlyingAppearance = v; }
    const std::vector<DecalFace_c>& getDecalFaces() const { return m_decalFaces; }
    void addFace(UINT faceId, float p0, float p1, float p2, float p3, float p4, float p5, int intParam);
    int getOrigDecalId() const { return m_origDecalId; }
    void setOrigDecalId(int v) { m_origDecalId = v; }
    float getMirrorOffsetX() const { return m_mirrorOffsetX; }
    void setMirrorOffsetX(float v) { m_mirrorOffsetX = v; }
    float getMirrorOffsetY() const { return m_mirrorOffsetY; }
    void setMirrorOffsetY(float v) { m_mirrorOffsetY = v; }

    // Reads the record, appending to the lists. A negative colour or face
    // count is the generic archive exception; the lists grow as entries
    // arrive.
    void restore(CArchive& ar);
    // Writes nothing.
    void save(CArchive& ar) const;

private:
    static void set3(float (&v)[3], float x, float y, float z) {
        v[0] = x;
        v[1] = y;
        v[2] = z;
    }

    BYTE m_textureMappingMode = 2;
    float m_uDir[3] = {1, 0, 0};
    float m_vDir[3] = {0, 1, 0};
    float m_center[3] = {0, 0, 0};
    float m_faceWidth = 1.0f;
    CString m_maskFileName;
    BYTE m_maskType = 0;
    int m_maskInvert = 0;
    std::vector<COLORREF> m_colorMask;
    uoMaterialTextureProperties m_textureProperties;
    uoMaterialProperties m_materialProperties;
    int m_useUnderlyingAppearance = 1;
    std::vector<DecalFace_c> m_decalFaces;
    int m_origDecalId = 0;
    float m_mirrorOffsetX = 0.0f;
    float m_mirrorOffsetY = 0.0f;
};

}  // namespace qmdl
