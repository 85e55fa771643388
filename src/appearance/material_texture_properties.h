// How an image texture lies on a material or a decal: the image file, scales,
// ranges, directions, rotation, translation and render mode. Read at the place
// of its owner's record, never through object tags.
#pragma once

#include "platform/export.h"
#include "framework/cstring.h"
#include "framework/object.h"
#include "platform/types.h"

namespace qmdl {

class CArchive;

class QMDL_EXPORT uoMaterialTextureProperties : public CObject {
public:
    // Stored in 16 bits, held in 32; 0 by default, 1 for converted rendering
    // materials. The documents name no further values.
    enum TextureRenderModes_e : int {};

    uoMaterialTextureProperties() = default;
    uoMaterialTextureProperties(const uoMaterialTextureProperties&) = default;
    uoMaterialTextureProperties& operator=(const uoMaterialTextureProperties&) = default;
    ~uoMaterialTextureProperties() override = default;

    // i 0 or 1; other indexes set nothing and read 1.0.
    void setTextureScale(int i, double s);
    double getTextureScale(int i) const;
    // i 0 or 1; other indexes set nothing and leave a and b as they were. The
    // answer tells whether either value of the pair (as a and b end up) is
    // above the tolerance.
    void setTextureRanges(int i, double a, double b);
    bool getTextureRanges(int i, double& a, double& b) const;
    // i 0 or 1. False, outputs untouched, when every direction is (near)
    // zero or i is not a direction this texture has.
    void setTextureDir(int i, double x, double y, double z);
    bool getTextureDir(int i, double& x, double& y, double& z) const;

    void setTextureAngle(double a) { m_angle = a; }
    double getTextureAngle() const { return m_angle; }
    void setTextureFilename(CString name) { m_fileName = std::move(name); }
    CString getTextureFilename() const { return m_fileName; }
    void setTextureRenderMode(TextureRenderModes_e mode) { m_renderMode = mode; }
    TextureRenderModes_e getTextureRenderMode() const { return m_renderMode; }
    void setIgnoreColorMaterial(int v) { m_ignoreColorMaterial = v; }
    int getIgnoreColorMaterial() const { return m_ignoreColorMaterial; }
    void setTextureTransX(double v) { m_transX = v; }
    double getTextureTransX() const { return m_transX; }
    void setTextureTransY(double v) { m_transY = v; }
    double getTextureTransY() const { return m_transY; }
    void setTextureDecalType(int v) { m_decalType = v; }
    int getTextureDecalType() const { return m_decalType; }
    void setTextureFeatOwnerId(int v) { m_featOwnerId = v; }
    int getTextureFeatOwnerId() const { return m_featOwnerId; }

    // Fields compared in a fixed order, doubles within 1e-8, the file name
    // case-sensitively; the decal type takes no part. The tolerance makes
    // this no strict weak order: never a comparator of sorted containers.
    bool operator==(const uoMaterialTextureProperties& other) const { return compare(other) == 0; }
    bool operator!=(const uoMaterialTextureProperties& other) const { return compare(other) != 0; }
    bool operator<(const uoMaterialTextureProperties& other) const { return compare(other) < 0; }

    void restore(CArchive& ar);
    // The record in its newest form.
    void save(CArchive& ar) const;

private:
    // -1, 0 or 1 at the first field that differs, in the comparison order.
    int compare(const uoMaterialTextureProperties& other) const;

    double m_scale[2] = {1.0, 1.0};
    double m_range[2][2] = {};  // range i: (first, second)
    double m_dir[2][3] = {};    // direction i: (x, y, z)
    double m_angle = 0.0;       // degrees
    CString m_fileName;
    TextureRenderModes_e m_renderMode{};
    int m_ignoreColorMaterial = 1;
    double m_transX = 0.0;
    double m_transY = 0.0;
    int m_decalType = 0;
    int m_featOwnerId = -1;
};

}  // namespace qmdl
