// A placement: rotation, translation, uniform scale, reflection flag and an
// optional owned perspective record. A point p maps to
// (p x matrix) * scale + translation, then through the perspective record
// when there is one. A composition A * B applies A first.
#pragma once

#include <memory>

#include "foundation/geometry/matrix.h"
#include "foundation/geometry/persp_info.h"
#include "foundation/geometry/vector.h"
#include "platform/export.h"

namespace qmdl {

class suOrderedGlobal;

class CArchive;
class CString;

// Scales at or beyond these bounds are invalid and become 1.0 wherever the
// scale is validated.
inline constexpr double mgMaxScale = 6e12;
inline constexpr double mgMinScale = 1.0000000000000002e-13;

class QMDL_EXPORT mgXform_c {
public:
    mgXform_c() = default;
    // Rows xDir, unit(zDir x xDir), zDir; translation origin.
    mgXform_c(const mgUnitVector_c& zDir, const mgUnitVector_c& xDir, const mgVector_c& origin);
    // The copy rules: an identity-flagged matrix copies as the exact
    // identity, a translation below 1e-8 in every component as zero, the
    // scale is validated, and the perspective record is the source's (or
    // none).
    mgXform_c(const mgXform_c& other);
    mgXform_c& operator=(const mgXform_c& other);
    ~mgXform_c() = default;

    const mgMatrix_c& affine() const { return m_matrix; }
    const mgVector_c& translation() const { return m_translation; }
    double scaling() const { return m_scale; }
    int isReflection() const { return m_reflection; }
    void setReflection(int reflection) { m_reflection = reflection; }

    int hasPerspective() const { return m_persp ? 1 : 0; }
    // 0 when there is none; otherwise copies the record's fields into *out.
    int getPerspectiveInfo(mgPerspInfo_c* out) const;
    // Attaches a plain copy of the record, replacing any held before.
    void addPerspectiveInfo(const mgPerspInfo_c& info);
    void deletePerspectiveInfo() {
        m_persp.reset();
        refreshPerspectiveForm();
    }
    const mgPerspInfo_c* perspective() const { return m_persp.get(); }

    void getXAxis(mgUnitVector_c* out) const { m_matrix.getXAxis(out); }
    void getYAxis(mgUnitVector_c* out) const { m_matrix.getYAxis(out); }
    void getZAxis(mgUnitVector_c* out) const { m_matrix.getZAxis(out); }
    void getIXAxis(mgUnitVector_c* out) const { m_matrix.getIXAxis(out); }
    void getIYAxis(mgUnitVector_c* out) const { m_matrix.getIYAxis(out); }
    void getIZAxis(mgUnitVector_c* out) const { m_matrix.getIZAxis(out); }

    // 1 when the matrix is not flagged identity.
    int rotate() const { return m_matrix.isIdentity() ? 0 : 1; }
    // Flagged identity matrix, unit scale and no translation; reflection and
    // perspective are not considered.
    int isIdentity() const {
        return m_matrix.isIdentity() && std::fabs(1.0 - m_scale) < mgPointTol && m_translation.isNull();
    }
    int equals(const mgXform_c& X) const;
    // The row most nearly along dir: 1, 2 or 3; negative tells its sense.
    int getNearestAxis(const mgUnitVector_c& dir, int& negative) const;
    // 1 when both transforms turn the z axis onto parallel directions.
    int sameOrParallel(const mgXform_c* X) const;

    mgXform_c& operator*=(const mgXform_c& B);
    mgXform_c inverse() const;

    // Column-major 4x4 matrix for column vectors; the perspective record is
    // not represented.
    void getGLData(double* out) const;
    void getGLData(float* out) const;
    // Unit rows, translation, scale 1: a scale carried in the rows is dropped.
    static mgXform_c createFromGLData(const double* in);
    // The 16 values of getGLData as text, replacing out's contents.
    void saveStringRep(CString& out) const;
    // 0 and unchanged unless 16 numbers are read.
    int restoreStringRep(const CString& in);

    // Angles with matrix = Rz(a1) * Ry(a2) * Rx(a3); 0 when no consistent
    // set is found.
    int getThreeAngles(double& a1, double& a2, double& a3) const;
    int getThreeAnglesNew(double& a1, double& a2, double& a3) const;

    int iValidateRepairRotationMatrix();
    int iValidateRepairXForm();

    // The archive record: BYTE hasMatrix, [nine doubles], translation,
    // scale, spare BYTE.
    void restore(CArchive& ar);
    // The raw 120-byte image.
    friend CArchive& operator>>(CArchive& ar, mgXform_c& X);

    // The point transform's operands after the matrix, kept beside each
    // other so that a point reads them without a branch or a pointer:
    // - scale, twice: a scale within 1e-8 of 1 is not applied, so it is 1.0
    //   here (a product with 1.0 is the value itself);
    // - shift: a translation component of exactly 0.0 is not added, so it is
    //   -0.0 here (adding -0.0 changes nothing);
    // - projects: a perspective record is attached and is not an
    //   orthographic camera; eye and isoDistance are then the record's.
    // The x and y steps run as one pair of lanes: the pairs they read start
    // on 16 bytes, so that the arithmetic reads them straight from memory.
    struct PointForm {
        alignas(16) double scale[2] = {1.0, 1.0};
        double shift[3] = {-0.0, -0.0, -0.0};
        bool projects = false;
        alignas(16) double eye[3] = {0.0, 0.0, 0.0};
        double isoDistance = 0.0;
    };
    const PointForm& pointForm() const { return m_pointForm; }

    // The one static default transform the graphics buckets read and assign.
    static mgXform_c& defaultXform();
    // Its storage, which the start-up unit builds and destroys.
    QMDL_INTERNAL static suOrderedGlobal& defaultXformGlobal();

    // s when it is a valid scale, else 1.0 (NaN included).
    static double validScale(double s) { return s > mgMinScale && s < mgMaxScale ? s : 1.0; }

private:
    friend mgXform_c mg_RestoreXform(const mgMatrix_c& M, const mgVector_c& t, double s);
    friend mgXform_c mg_ScaleXform(mgXform_c X, double s);

    void iCopyPerspectiveInfo(const mgXform_c& source);
    int iIsPerspectiveEqual(const mgXform_c& X) const;
    void copyFrom(const mgXform_c& other);
    // Recompute the point form: the first wherever the scale or the
    // translation changes, the second wherever the perspective record does.
    void refreshPointForm() {
        m_pointForm.scale[0] = m_pointForm.scale[1] = std::fabs(m_scale - 1.0) > mgPointTol ? m_scale : 1.0;
        for (int k = 0; k < 3; ++k) {
            const double t = m_translation.component(k);
            m_pointForm.shift[k] = t != 0.0 ? t : -0.0;
        }
    }
    void refreshPerspectiveForm();

    mgMatrix_c m_matrix;
    mgVector_c m_translation;
    double m_scale = 1.0;
    int m_reflection = 0;
    std::unique_ptr<mgPerspInfo_c> m_persp;
    PointForm m_pointForm;
};

QMDL_EXPORT mgXform_c operator*(const mgXform_c& A, const mgXform_c& B);

// Matrix M with its flag, translation t, scale s after validation;
// reflection 0, no perspective.
QMDL_EXPORT mgXform_c mg_RestoreXform(const mgMatrix_c& M, const mgVector_c& t, double s);
QMDL_EXPORT mgXform_c mg_TranslateXform(const mgVector_c& t);
QMDL_EXPORT mgXform_c mg_RotateXform(double angle, const mgVector_c& axis);

namespace geometry_detail {
// A copy of x through the copy rules: what a transform returned by value
// must look like (a named return value would skip them).
QMDL_EXPORT mgXform_c settled(const mgXform_c& x);

}  // namespace geometry_detail

namespace geometry_detail {
// The point transform into out (which may be the input).
inline void transformPoint(const mgXform_c& X, const double* in, double* out) {
    double x = in[0], y = in[1], z = in[2];
    const mgMatrix_c& M = X.affine();
    if (!M.hasIdentityElements()) {
        const double* m = M.elements();
        const double rx = x * m[0] + y * m[3] + z * m[6];
        const double ry = x * m[1] + y * m[4] + z * m[7];
        const double rz = x * m[2] + y * m[5] + z * m[8];
        x = rx;
        y = ry;
        z = rz;
    }
    const mgXform_c::PointForm& f = X.pointForm();
    x = x * f.scale[0] + f.shift[0];
    y = y * f.scale[1] + f.shift[1];
    z = z * f.scale[0] + f.shift[2];
    if (f.projects) [[unlikely]] {
        const double dz = z - f.eye[2];
        if (std::fabs(dz) > mgPointTol) {
            const double q = f.isoDistance / dz;
            x = (x - f.eye[0]) * q + f.eye[0];
            y = (y - f.eye[1]) * q + f.eye[1];
        }
    }
    out[0] = x;
    out[1] = y;
    out[2] = z;
}
}  // namespace geometry_detail

inline mgPoint_c& mgPoint_c::operator*=(const mgXform_c& X) {
    geometry_detail::transformPoint(X, m_v, m_v);
    return *this;
}

inline mgPoint_c operator*(const mgPoint_c& p, const mgXform_c& X) {
    double r[3];
    geometry_detail::transformPoint(X, p, r);
    return mgPoint_c(r);
}

inline mgVector_c& mgVector_c::operator*=(const mgXform_c& X) {
    if (null()) return *this;
    *this = *this * X.affine();
    const double s = X.scaling();
    if (std::fabs(s - 1.0) > mgPointTol) *this *= s;
    return *this;
}

inline mgVector_c operator*(const mgVector_c& v, const mgXform_c& X) {
    mgVector_c r(v);
    r *= X;
    return r;
}

inline mgUnitVector_c& mgUnitVector_c::operator*=(const mgXform_c& X) {
    if (X.rotate()) *this = mg_Normalise(static_cast<const mgVector_c&>(*this) * X.affine());
    return *this;
}

inline mgUnitVector_c operator*(const mgUnitVector_c& u, const mgXform_c& X) {
    mgUnitVector_c r(u);
    r *= X;
    return r;
}

}  // namespace qmdl
