// The walls of an environment scene: a rectangle (a face of a cubical
// scene), a circle (the floor disc of a spherical scene) or a sphere, each
// with the visual properties it is drawn with. A wall owns the visual
// properties it makes or copies; those it reads inside a scene may be named
// by other walls and holders too, so it takes them as shared and the
// collection of the reading scene (or of the holder around it) frees them.
// Walls of files older than the appearance model stored a rendering material
// instead, which reading converts into visual properties.
#pragma once

#include "foundation/geometry/vector.h"
#include "framework/object.h"
#include "platform/export.h"

namespace qmdl {

class CArchive;
class moRQMaterialProperties_c;
class moVisualProperties_c;

class QMDL_EXPORT qmWall_c : public CObject {
    DECLARE_DYNAMIC(qmWall_c)

public:
    ~qmWall_c() override;

    // Reads the wall when loading; storing writes nothing here.
    void Serialize(CArchive& ar) override;
    // A new wall of the same kind, with copies of this one's visual
    // properties and legacy material.
    virtual qmWall_c* createCopy() const = 0;
    virtual int isRectWall() const { return 0; }
    virtual int isCircleWall() const { return 0; }
    virtual int isSphereWall() const { return 0; }

    // The visual properties; made from the legacy material first when there
    // are none yet (the material stays). Null when there is neither.
    moVisualProperties_c* getVizProp();
    moRQMaterialProperties_c* getRQMaterialProp() const { return m_legacyMaterial; }
    // Takes ownership; a material held before is deleted.
    void setRQMatProp(moRQMaterialProperties_c* material);
    void recreateVizProp() {}

    int isVisible() const { return m_visible; }
    void setVisible(int visible) { m_visible = visible; }
    int isReflective() const { return m_reflective; }
    void setReflective(int reflective) { m_reflective = reflective; }
    // The value of 4479 on, which the library keeps but does not use.
    int getValue() const { return m_value; }

protected:
    qmWall_c() = default;
    // Visible, reflective, value, and copies of the visual properties and of
    // the legacy material.
    qmWall_c(const qmWall_c& other);
    qmWall_c& operator=(const qmWall_c& other);

private:
    // Visual properties made from a rendering material: colours 255 and a
    // default material, converted.
    static moVisualProperties_c* convert(moRQMaterialProperties_c& material);
    // Holds viz, which the wall owns when owned (else a collection does),
    // and frees the visual properties held before when it owned them.
    void replaceVizProp(moVisualProperties_c* viz, bool owned);

    moVisualProperties_c* m_vizProp = nullptr;  // owned when m_ownsVizProp
    bool m_ownsVizProp = true;
    moRQMaterialProperties_c* m_legacyMaterial = nullptr;  // owned
    int m_visible = 0;
    int m_reflective = 0;
    int m_value = 0;
};

class QMDL_EXPORT qmRectWall_c : public qmWall_c {
    DECLARE_DYNAMIC(qmRectWall_c)

public:
    qmRectWall_c() = default;
    // Each double is kept as a float.
    qmRectWall_c(const mgPoint_c corners[4], const mgVector_c& normal, const mgVector_c& up);
    qmRectWall_c(const qmRectWall_c& other) : qmWall_c(other) { copyGeometry(other); }
    qmRectWall_c& operator=(const qmRectWall_c& other);

    // The base, then twelve floats of corners and six floats of normal and
    // up vector interleaved (normal x, up x, normal y, ...); storing writes
    // the eighteen floats.
    void Serialize(CArchive& ar) override;
    qmWall_c* createCopy() const override { return new qmRectWall_c(*this); }
    int isRectWall() const override { return 1; }

    void setGeometry(const mgPoint_c corners[4], const mgVector_c& normal, const mgVector_c& up);
    const float* getCorner(int i) const { return m_corners[i]; }
    const float* getNormal() const { return m_normal; }
    const float* getUpVector() const { return m_up; }

private:
    void copyGeometry(const qmRectWall_c& other);

    float m_corners[4][3] = {};
    float m_normal[3] = {};
    float m_up[3] = {};
};

class QMDL_EXPORT qmCircleWall_c : public qmWall_c {
    DECLARE_DYNAMIC(qmCircleWall_c)

public:
    qmCircleWall_c() = default;
    qmCircleWall_c(const mgPoint_c& centre, double radius);
    qmCircleWall_c(const qmCircleWall_c& other) : qmWall_c(other), m_radius(other.m_radius) { copyCentre(other); }
    // The centre and the radius; the extra value stays.
    qmCircleWall_c& operator=(const qmCircleWall_c& other);

    void Serialize(CArchive& ar) override;
    qmWall_c* createCopy() const override { return new qmCircleWall_c(*this); }
    int isCircleWall() const override { return 1; }

    double getRadius() const { return m_radius; }
    void setRadius(double radius) { m_radius = radius; }
    const float* getCenter() const { return m_centre; }
    void setCenter(const mgPoint_c& centre);
    double getExtraValue() const { return m_extra; }

private:
    void copyCentre(const qmCircleWall_c& other);

    float m_centre[3] = {};
    double m_radius = -1.0;
    double m_extra = 0.0;
};

class QMDL_EXPORT qmSphereWall_c : public qmWall_c {
    DECLARE_DYNAMIC(qmSphereWall_c)

public:
    qmSphereWall_c() = default;
    qmSphereWall_c(const qmSphereWall_c& other) = default;
    qmSphereWall_c& operator=(const qmSphereWall_c& other) = default;

    void Serialize(CArchive& ar) override;
    qmWall_c* createCopy() const override { return new qmSphereWall_c(*this); }
    int isSphereWall() const override { return 1; }

    const mgPoint_c& getCenter() const { return m_centre; }
    double getRadius() const { return m_radius; }

private:
    mgPoint_c m_centre;
    double m_radius = -1.0;
};

}  // namespace qmdl
