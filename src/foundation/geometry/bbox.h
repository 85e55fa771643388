// An axis-aligned box with a bounding sphere. The default box is unset
// (negative radius, low above high), so an empty extent merges with real
// ones; queries on an unset box answer (0, 0, 0) or 0.
#pragma once

#include "foundation/geometry/vector.h"
#include "platform/export.h"

namespace qmdl {

class CArchive;
class CString;
class mgPlane_c;
class mgXform_c;

class QMDL_EXPORT mgBBox_c {
public:
    mgBBox_c() = default;
    // Corners ordered per axis, with the circumsphere.
    mgBBox_c(const mgPoint_c& a, const mgPoint_c& b) { set2Points(&a, &b); }
    // The sphere (c, r) and the cube around it.
    mgBBox_c(const mgPoint_c& c, double r) { set(c, r); }

    void set(const mgPoint_c& c, double r);
    void setSphereOnly(const mgPoint_c& c, double r) {
        m_sphCenter = c;
        m_sphRadius = r;
    }
    // low = v[0..2], high = v[3..5], not ordered; circumsphere.
    void set(const double* v);
    void set2Points(const mgPoint_c* a, const mgPoint_c* b);
    void setCornersOnly(const mgPoint_c& low, const mgPoint_c& high) {
        m_low = low;
        m_high = high;
    }

    mgPoint_c low() const { return isSet() ? m_low : mgPoint_c(); }
    mgPoint_c high() const { return isSet() ? m_high : mgPoint_c(); }
    mgPoint_c sphCenter() const { return isSet() ? m_sphCenter : mgPoint_c(); }
    double sphRadius() const { return isSet() ? m_sphRadius : 0.0; }
    mgPoint_c center() const;
    double diagonalLength() const;
    double width() const { return isSet() ? std::fabs(m_high.x() - m_low.x()) : 0.0; }
    double depth() const { return isSet() ? std::fabs(m_high.y() - m_low.y()) : 0.0; }
    double height() const { return isSet() ? std::fabs(m_high.z() - m_low.z()) : 0.0; }
    double maxDimension() const;

    int isSet() const {
        return m_sphRadius >= 0.0 && m_low.x() <= m_high.x() && m_low.y() <= m_high.y() && m_low.z() <= m_high.z();
    }
    // Whether sphere and box agree.
    int isValid() const;
    int containsPoint(const mgPoint_c& p, double tol) const;
    int containsPoint(const mgPoint_c& p, double tol, int skipAxis) const;
    // p clamped into the box.
    mgPoint_c pointPerp(const mgPoint_c& p) const;
    bool operator==(const mgBBox_c& b) const;

    // "low.x low.y low.z high.x high.y high.z", replacing out's contents.
    void saveStringRep(CString& out) const;
    // The two-point box of six numbers and 1, else 0 and unchanged.
    int restoreStringRep(const CString& in);
    void dump() const;

    void translate(const mgVector_c& v);
    mgBBox_c& operator+=(const mgVector_c& v) {
        translate(v);
        return *this;
    }
    // Grows (or shrinks) by d on every side.
    mgBBox_c& operator+=(double d);
    // Scales about the centre.
    mgBBox_c& operator*=(double s);
    mgBBox_c& operator*=(const mgXform_c& X);
    // Intersection.
    mgBBox_c& operator&=(const mgBBox_c& b);
    // Unions.
    mgBBox_c& operator|=(const mgPoint_c& p);
    mgBBox_c& operator|=(const mgBBox_c& b);

    static mgBBox_c maxBox();
    static mgBBox_c correctedMaxBox();

    // Sphere centre, high corner, low corner, radius: 80 bytes.
    void restore(CArchive& ar);

    // Interference and picking; 1 for yes, 0 for no.
    int clash(const mgPlane_c& plane, double tol) const;
    int clash(const mgBBox_c* other, double tol) const;
    // Each box in its own placement.
    static int clash(const mgBBox_c& a, const mgXform_c& xa, const mgBBox_c& b, const mgXform_c& xb);
    int clashLine(const mgPoint_c* p1, const mgPoint_c* p2) const;
    int clashLine(const mgPoint_c* p1, const mgPoint_c* p2, double tol) const;
    int sphereHitByRay(const mgPoint_c& o, const mgUnitVector_c& u) const;
    int sphereHitByRay2(const mgPoint_c& o, const mgUnitVector_c& u, double tol) const;
    int isRayHit(const mgPoint_c& o, const mgUnitVector_c& u) const;
    // The parameter interval of the eight corners along the ray.
    void limitRay(const mgPoint_c& o, const mgUnitVector_c& u, double* tMin, double* tMax) const;
    // Not provided by this library: always 0, *hit untouched.
    int getFirstRayHit(const mgPoint_c& o, const mgUnitVector_c& u, mgPoint_c* hit) const;

private:
    inline void setCircumsphere();
    // The corner offset from the sphere centre farthest per axis.
    inline mgVector_c farthestOffset() const;
    inline bool validNow() const;
    inline void refitSphere();
    inline void clipCorners();
    inline void setUnset();

    mgPoint_c m_sphCenter;
    mgPoint_c m_high{-1.0, -1.0, -1.0};
    mgPoint_c m_low{1.0, 1.0, 1.0};
    double m_sphRadius = -2.0;
};

}  // namespace qmdl
