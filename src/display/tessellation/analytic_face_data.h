// The exact geometry of a face: a plane, cylinder, cone, sphere or torus, or
// the plain record for a surface of no analytic kind, each holding the
// analytic records of the face's edges.
#pragma once

#include "display/tessellation/analytic_edge_data.h"
#include "framework/collections.h"
#include "foundation/geometry/cone.h"
#include "foundation/geometry/plane.h"
#include "foundation/geometry/vector.h"
#include "framework/object.h"

namespace qmdl {

class gcFCAnalyticData_c : public CObject {
    DECLARE_SERIAL(gcFCAnalyticData_c)

public:
    // The type codes of getType.
    enum { kPlane = 0, kCylinder = 1, kCone = 2, kSphere = 3, kTorus = 4, kPlainSurface = 5 };

    gcFCAnalyticData_c() = default;
    // Deletes the edge records.
    ~gcFCAnalyticData_c() override;
    gcFCAnalyticData_c(const gcFCAnalyticData_c&) = delete;
    gcFCAnalyticData_c& operator=(const gcFCAnalyticData_c&) = delete;

    virtual int getType() const { return kPlainSurface; }
    // Replaces the edges by copies of the source's: a line, circle or ellipse
    // is copied, any other edge (and a null one) gives a null entry.
    virtual void copyEdges(const gcFCAnalyticData_c& source);

    // gcFCEdgeData_c records or null entries, owned.
    const CObList& getEdges() const { return m_edges; }
    int getValue1() const { return m_value1; }

    // Reads the edges; an edge of any other class is a file exception.
    // Storing writes nothing.
    void Serialize(CArchive& ar) override;

private:
    void deleteEdges() noexcept;

    CObList m_edges;
    int m_value1 = 0;
};

class gcFCPlane_c : public gcFCAnalyticData_c {
    DECLARE_SERIAL(gcFCPlane_c)

public:
    int getType() const override { return kPlane; }
    const mgPlane_c& getPlane() const { return m_plane; }
    void Serialize(CArchive& ar) override;

private:
    mgPlane_c m_plane;
};

// A cylinder and a cone share the cone's archive form.
class gcFCCylinder_c : public gcFCAnalyticData_c {
    DECLARE_SERIAL(gcFCCylinder_c)

public:
    int getType() const override { return kCylinder; }
    const mgCone_c& getCone() const { return m_cone; }
    void Serialize(CArchive& ar) override;

private:
    mgCone_c m_cone{mgPoint_c(), mgUnitVector_c(0.0, 0.0, 1.0), 0.01, 0.0};
};

class gcFCCone_c : public gcFCAnalyticData_c {
    DECLARE_SERIAL(gcFCCone_c)

public:
    int getType() const override { return kCone; }
    const mgCone_c& getCone() const { return m_cone; }
    void Serialize(CArchive& ar) override;

private:
    mgCone_c m_cone{mgPoint_c(), mgUnitVector_c(0.0, 0.0, 1.0), -2.0, -2.0};
};

class gcFCSphere_c : public gcFCAnalyticData_c {
    DECLARE_SERIAL(gcFCSphere_c)

public:
    int getType() const override { return kSphere; }
    const mgPoint_c& getCentre() const { return m_centre; }
    double getRadius() const { return m_radius; }
    void Serialize(CArchive& ar) override;

private:
    mgPoint_c m_centre;
    double m_radius = 0.0;
};

class gcFCTorus_c : public gcFCSphere_c {
    DECLARE_SERIAL(gcFCTorus_c)

public:
    int getType() const override { return kTorus; }
    double getMinorRadius() const { return m_minorRadius; }
    const mgUnitVector_c& getAxis() const { return m_axis; }
    // The sphere's form, then the axis, then the minor radius.
    void Serialize(CArchive& ar) override;

private:
    double m_minorRadius = 0.0;
    mgUnitVector_c m_axis;
};

}  // namespace qmdl
