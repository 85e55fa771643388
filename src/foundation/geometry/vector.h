// Points, vectors and unit directions: three doubles each, row vectors
// throughout (a matrix acts from the right, v' = v x M). Comparisons use fixed
// tolerances: 1e-8 for points and vectors, 1e-12 for unit vectors; exact
// comparisons only skip work.
#pragma once

#include <cmath>

#include "platform/export.h"

namespace qmdl {

class CArchive;
class mgMatrix_c;
class mgXform_c;
class mgPoint_c;
class mgUnitVector_c;

// Tolerances shared by the geometry types.
inline constexpr double mgPointTol = 1e-8;
inline constexpr double mgUnitTol = 1e-12;
// A squared length below this normalises to the zero direction.
inline constexpr double mgNormaliseMinSq = 1e-17;
// The rounded constants the stored data was computed with; results must
// match them, not the full-precision values.
inline constexpr double mgPi = 3.1415926535898;
inline constexpr double mgTwoPi = 6.2831853071796;

class QMDL_EXPORT mgVector_c {
public:
    constexpr mgVector_c() = default;
    constexpr mgVector_c(double x, double y, double z) : m_v{x, y, z} {}
    explicit mgVector_c(const double* v) : m_v{v[0], v[1], v[2]} {}

    void set(double x, double y, double z) {
        m_v[0] = x;
        m_v[1] = y;
        m_v[2] = z;
    }
    void set(const double* v) { set(v[0], v[1], v[2]); }
    void set_x(double v) { m_v[0] = v; }
    void set_y(double v) { m_v[1] = v; }
    void set_z(double v) { m_v[2] = v; }

    double x() const { return m_v[0]; }
    double y() const { return m_v[1]; }
    double z() const { return m_v[2]; }
    // i is 0, 1 or 2.
    double component(int i) const { return m_v[i]; }
    void get(double* out) const {
        out[0] = m_v[0];
        out[1] = m_v[1];
        out[2] = m_v[2];
    }
    void get(float* out) const {
        out[0] = static_cast<float>(m_v[0]);
        out[1] = static_cast<float>(m_v[1]);
        out[2] = static_cast<float>(m_v[2]);
    }

    double sqlen() const { return m_v[0] * m_v[0] + m_v[1] * m_v[1] + m_v[2] * m_v[2]; }
    double len() const { return std::sqrt(sqlen()); }
    // Exactly zero.
    bool null() const { return m_v[0] == 0.0 && m_v[1] == 0.0 && m_v[2] == 0.0; }
    bool isNull() const {
        return std::fabs(m_v[0]) < mgPointTol && std::fabs(m_v[1]) < mgPointTol && std::fabs(m_v[2]) < mgPointTol;
    }
    bool isNotNull() const { return !isNull(); }

    // 0 and unchanged when isNull, else normalised and 1.
    int normalise();
    void flip() {
        m_v[0] = -m_v[0];
        m_v[1] = -m_v[1];
        m_v[2] = -m_v[2];
    }

    mgVector_c& operator+=(const mgVector_c& v) {
        m_v[0] += v.m_v[0];
        m_v[1] += v.m_v[1];
        m_v[2] += v.m_v[2];
        return *this;
    }
    mgVector_c& operator*=(double s) {
        m_v[0] *= s;
        m_v[1] *= s;
        m_v[2] *= s;
        return *this;
    }
    // As a direction: rotation and scale, no translation or perspective
    // (defined in xform.h).
    inline mgVector_c& operator*=(const mgXform_c& X);

    operator double*() { return m_v; }
    operator const double*() const { return m_v; }

    void restore(CArchive& ar);

    // Constructions and direction tests.
    mgUnitVector_c anyUnitNormal(int axisFirst) const;
    int isOrthogonal() const;
    int isParallelTo(const mgVector_c& v) const;
    int isParallelTo(const mgVector_c& v, double degrees) const;
    int isParallelToTol(const mgVector_c& v, double degrees) const;
    int isPerpendicularTo(const mgVector_c& v) const;
    int isSameDirection(const mgVector_c& v) const;
    int isOppositeDirection(const mgVector_c& v) const;
    // Coordinates of this vector in the plane spanned by a and b.
    mgVector_c pullBack(const mgVector_c& a, const mgVector_c& b) const;

    static const mgVector_c& nullVector();

protected:
    double m_v[3] = {0.0, 0.0, 0.0};
};

class QMDL_EXPORT mgPoint_c : public mgVector_c {
public:
    constexpr mgPoint_c() = default;
    constexpr mgPoint_c(double x, double y, double z) : mgVector_c(x, y, z) {}
    explicit mgPoint_c(const mgVector_c& v) : mgVector_c(v) {}
    explicit mgPoint_c(const double* v) : mgVector_c(v) {}

    void set(const double* v) { mgVector_c::set(v); }
    void set(const float* v) { mgVector_c::set(v[0], v[1], v[2]); }

    mgPoint_c& operator+=(const mgVector_c& v) {
        mgVector_c::operator+=(v);
        return *this;
    }
    mgPoint_c& operator-=(const mgVector_c& v) {
        m_v[0] -= v.x();
        m_v[1] -= v.y();
        m_v[2] -= v.z();
        return *this;
    }
    // Rotation, scale, translation, then the perspective mapping (defined
    // in xform.h).
    inline mgPoint_c& operator*=(const mgXform_c& X);
    // Maps a point of the projected picture back through X; changes this
    // point and answers a copy of the result.
    mgPoint_c xformByPerspInverse(const mgXform_c& X);

    void save(CArchive& ar) const;
    void restore(CArchive& ar);

    // Tolerant comparisons; a negative tol means 1e-8.
    int isSame(const mgPoint_c& q, double tol) const;
    int isSame2(const mgPoint_c& q, double tol) const;
    int isLessThan(const mgPoint_c& q, double tol) const;
    static int checkCollinear(const mgPoint_c pts[3], mgPoint_c& origin, mgVector_c& normal);
    double getParamOnLine(const mgPoint_c& a, const mgPoint_c& b) const;
    mgPoint_c mirror(const mgPoint_c& p0, const mgUnitVector_c& n) const;
    double distToRay(const mgPoint_c& o, const mgUnitVector_c& u, double* t) const;
    // Stroke pairs p1-p2 and p3-p4 of a plus or a cross symbol at this point.
    void getPLUSrep(mgPoint_c& p1, mgPoint_c& p2, mgPoint_c& p3, mgPoint_c& p4, double size) const;
    void getXrep(mgPoint_c& p1, mgPoint_c& p2, mgPoint_c& p3, mgPoint_c& p4, double size) const;
};

class QMDL_EXPORT mgUnitVector_c : public mgVector_c {
public:
    // (0, 0, 0), not normalised: the value for no direction.
    constexpr mgUnitVector_c() = default;
    mgUnitVector_c(double x, double y, double z) { assignNormalised(x, y, z); }
    explicit mgUnitVector_c(const double* v) { assignNormalised(v[0], v[1], v[2]); }
    // Always the normalised v; the flag has no lasting effect.
    mgUnitVector_c(const mgVector_c& v, int flag);
    mgUnitVector_c(const mgUnitVector_c&) = default;
    mgUnitVector_c& operator=(const mgUnitVector_c&) = default;

    int isEqual(const mgUnitVector_c& u) const {
        return std::fabs(m_v[0] - u.m_v[0]) < mgUnitTol && std::fabs(m_v[1] - u.m_v[1]) < mgUnitTol &&
               std::fabs(m_v[2] - u.m_v[2]) < mgUnitTol;
    }
    // Rotation only, then normalised; unchanged when X's matrix is flagged
    // identity (defined in xform.h).
    inline mgUnitVector_c& operator*=(const mgXform_c& X);

    static const mgUnitVector_c& xAxis();
    static const mgUnitVector_c& yAxis();
    static const mgUnitVector_c& zAxis();

private:
    friend class mgMatrix_c;
    void assignNormalised(double x, double y, double z) {
        const double s = x * x + y * y + z * z;
        if (s < mgNormaliseMinSq) {
            set(0.0, 0.0, 0.0);
            return;
        }
        const double k = 1.0 / std::sqrt(s);
        set(x * k, y * k, z * k);
    }
};

class QMDL_EXPORT mg2DPoint_c {
public:
    constexpr mg2DPoint_c() = default;
    constexpr mg2DPoint_c(double x, double y) : m_x(x), m_y(y) {}
    double x() const { return m_x; }
    double y() const { return m_y; }
    void set_x(double v) { m_x = v; }
    void set_y(double v) { m_y = v; }

private:
    double m_x = 0.0;
    double m_y = 0.0;
};

inline mgUnitVector_c mg_Normalise(const mgVector_c& v) { return mgUnitVector_c(v.x(), v.y(), v.z()); }

// Sums and differences: a point moved by a vector stays a point; the
// difference of two points is a vector.
inline mgVector_c operator+(const mgVector_c& a, const mgVector_c& b) {
    return {a.x() + b.x(), a.y() + b.y(), a.z() + b.z()};
}
inline mgPoint_c operator+(const mgPoint_c& a, const mgVector_c& b) {
    return {a.x() + b.x(), a.y() + b.y(), a.z() + b.z()};
}
inline mgPoint_c operator+(const mgVector_c& a, const mgPoint_c& b) {
    return {a.x() + b.x(), a.y() + b.y(), a.z() + b.z()};
}
inline mgVector_c operator-(const mgVector_c& a, const mgVector_c& b) {
    return {a.x() - b.x(), a.y() - b.y(), a.z() - b.z()};
}
inline mgVector_c operator-(const mgPoint_c& a, const mgPoint_c& b) {
    return {a.x() - b.x(), a.y() - b.y(), a.z() - b.z()};
}
inline mgPoint_c operator-(const mgPoint_c& a, const mgVector_c& b) {
    return {a.x() - b.x(), a.y() - b.y(), a.z() - b.z()};
}
inline mgVector_c operator-(const mgVector_c& v) { return {-v.x(), -v.y(), -v.z()}; }
// The negated direction, normalised again.
inline mgUnitVector_c operator-(const mgUnitVector_c& u) { return {-u.x(), -u.y(), -u.z()}; }
inline mgVector_c operator*(double s, const mgVector_c& v) { return {s * v.x(), s * v.y(), s * v.z()}; }
inline mgVector_c operator*(const mgVector_c& v, double s) { return {v.x() * s, v.y() * s, v.z() * s}; }
// (0, 0, 0) for a divisor below 1e-8 in magnitude.
inline mgVector_c operator/(const mgVector_c& v, double s) {
    if (std::fabs(s) < mgPointTol) return {};
    return {v.x() / s, v.y() / s, v.z() / s};
}
// Dot product.
inline double operator%(const mgVector_c& a, const mgVector_c& b) {
    return a.x() * b.x() + a.y() * b.y() + a.z() * b.z();
}
// Cross product.
inline mgVector_c operator*(const mgVector_c& a, const mgVector_c& b) {
    return {a.y() * b.z() - a.z() * b.y(), a.z() * b.x() - a.x() * b.z(), a.x() * b.y() - a.y() * b.x()};
}
// Every component within 1e-8 (strict).
inline bool operator==(const mgVector_c& a, const mgVector_c& b) {
    return std::fabs(a.x() - b.x()) < mgPointTol && std::fabs(a.y() - b.y()) < mgPointTol &&
           std::fabs(a.z() - b.z()) < mgPointTol;
}
// Some component off by more than 1e-8, so a difference of exactly 1e-8 is
// neither equal nor unequal.
inline bool operator!=(const mgVector_c& a, const mgVector_c& b) {
    return std::fabs(a.x() - b.x()) > mgPointTol || std::fabs(a.y() - b.y()) > mgPointTol ||
           std::fabs(a.z() - b.z()) > mgPointTol;
}

// Products with matrices and transforms are declared in matrix.h and xform.h.

inline mgPoint_c interpolate(double t, const mgPoint_c& a, const mgPoint_c& b) { return a + t * (b - a); }
inline mgVector_c interpolate(double t, const mgVector_c& a, const mgVector_c& b) { return a + t * (b - a); }
inline double sqDist(const mgVector_c& a, const mgVector_c& b) { return (b - a).sqlen(); }
inline double dist(const mgVector_c& a, const mgVector_c& b) { return (b - a).len(); }

// Angle in [0, pi]; with a reference direction, the angle measured the other
// way round (2pi - angle, with the stored constant) when a x b points away
// from it.
QMDL_EXPORT double mg_AngleBetween(const mgVector_c& a, const mgVector_c& b);
QMDL_EXPORT double mg_AngleBetween(const mgVector_c& a, const mgVector_c& b, const mgVector_c& ref);
QMDL_EXPORT double mg_AngleBetween2d(const mgVector_c& a, const mgVector_c& b);
QMDL_EXPORT double vol(const mgVector_c& a, const mgVector_c& b, const mgVector_c& c);
inline bool operator||(const mgVector_c& a, const mgVector_c& b) { return a.isParallelTo(b) != 0; }

QMDL_EXPORT CArchive& operator<<(CArchive& ar, const mgPoint_c& p);
QMDL_EXPORT CArchive& operator>>(CArchive& ar, mgPoint_c& p);

}  // namespace qmdl
