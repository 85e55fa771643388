// The exact geometry of an edge: a line, a circle, an ellipse, or the plain
// record for a curve of no analytic kind.
#pragma once

#include "foundation/geometry/bbox.h"
#include "foundation/geometry/vector.h"
#include "framework/object.h"

namespace qmdl {

// The fields common to the edge kinds, and itself the record for a curve that is none of them. The
// face records own objects of this class through CObject pointers and duplicate them by the code
// that getType gives.
class gcFCEdgeData_c : public CObject {
    DECLARE_SERIAL(gcFCEdgeData_c)

public:
    // The type codes of getType.
    enum { kLine = 0, kCircle = 1, kEllipse = 2, kPlainEdge = 3 };

    gcFCEdgeData_c() = default;
    gcFCEdgeData_c(const gcFCEdgeData_c& other) = default;
    ~gcFCEdgeData_c() override = default;

    // A derived class must return the code of its own class: CopyEdge in analytic_face_data.cpp
    // casts to the class the code names without a further test. An edge that keeps kPlainEdge is
    // not copied there.
    virtual int getType() const { return kPlainEdge; }

    const mgPoint_c& getStart() const { return m_start; }
    const mgPoint_c& getEnd() const { return m_end; }
    int getValue1() const { return m_value1; }
    const mgBBox_c& getBox() const { return m_box; }
    int getValue2() const { return m_value2; }

    // Reads only; storing writes nothing.
    void Serialize(CArchive& ar) override;

private:
    mgPoint_c m_start;
    mgPoint_c m_end;
    // Stored between the end point and the box; m_value2 follows the box. Both stay 0 until a
    // record is loaded.
    int m_value1 = 0;
    mgBBox_c m_box;
    int m_value2 = 0;
};

class gcFCLine_c : public gcFCEdgeData_c {
    DECLARE_SERIAL(gcFCLine_c)

public:
    gcFCLine_c() = default;
    gcFCLine_c(const gcFCLine_c& other) = default;

    int getType() const override { return kLine; }
    const mgPoint_c& getPoint() const { return m_point; }
    const mgUnitVector_c& getDirection() const { return m_direction; }

    void Serialize(CArchive& ar) override;

private:
    mgPoint_c m_point;
    mgUnitVector_c m_direction;
};

// A circle: after the base fields the archive holds the centre, the radius and the axis, in that
// order.
class gcFCCircle_c : public gcFCEdgeData_c {
    DECLARE_SERIAL(gcFCCircle_c)

public:
    gcFCCircle_c() = default;
    gcFCCircle_c(const gcFCCircle_c& other) = default;

    int getType() const override { return kCircle; }
    const mgPoint_c& getCentre() const { return m_centre; }
    double getRadius() const { return m_radius; }
    const mgUnitVector_c& getAxis() const { return m_axis; }

    void Serialize(CArchive& ar) override;

private:
    mgPoint_c m_centre;
    // Zero until loaded, then the number from the archive as it stands.
    double m_radius = 0.0;
    mgUnitVector_c m_axis;
};

// An ellipse: the archive holds the centre, then both radii, then both axes, so a radius and the
// axis of the same number are not stored side by side.
class gcFCEllipse_c : public gcFCEdgeData_c {
    DECLARE_SERIAL(gcFCEllipse_c)

public:
    gcFCEllipse_c() = default;
    gcFCEllipse_c(const gcFCEllipse_c& other) = default;

    int getType() const override { return kEllipse; }
    const mgPoint_c& getCentre() const { return m_centre; }
    double getRadius1() const { return m_radius1; }
    double getRadius2() const { return m_radius2; }
    const mgUnitVector_c& getAxis1() const { return m_axis1; }
    const mgUnitVector_c& getAxis2() const { return m_axis2; }

    void Serialize(CArchive& ar) override;

private:
    mgPoint_c m_centre;
    double m_radius1 = 0.0;
    double m_radius2 = 0.0;
    mgUnitVector_c m_axis1;
    mgUnitVector_c m_axis2;
};

}  // namespace qmdl
