/*
 * Copies, composes, inverts, compares and archives placements, and builds plain translations and
 * rotations. Matrix, translation, scale and perspective record are the master data; the point form
 * caches values from the last three for the inline point transform, so code that writes one of
 * them directly must refresh that cache before returning. Copying, assignment and settled all run
 * through copyFrom, which normalises near-identity matrices, tiny translations and invalid scales.
 * In-place routines such as operator*= can hold values that the next copy changes.
 */
#include "foundation/geometry/xform.h"

#include <algorithm>

#include "foundation/geometry/number_text.h"
#include "platform/library_global.h"
#include "framework/archive.h"

namespace qmdl {

// Both given directions go in as they are and only the middle row is computed, so the caller must
// pass them perpendicular for the matrix to be a rotation. With zDir (0,0,1) and xDir (1,0,0) the
// middle row is (0,1,0).
mgXform_c::mgXform_c(const mgUnitVector_c& zDir, const mgUnitVector_c& xDir, const mgVector_c& origin)
    : m_matrix(xDir, mg_Normalise(zDir * xDir), zDir), m_translation(origin) {
    refreshPointForm();
}

mgXform_c::mgXform_c(const mgXform_c& other) { copyFrom(other); }

mgXform_c& mgXform_c::operator=(const mgXform_c& other) {
    // Self-assignment skips the copy rules, so it does not normalise a transform in place.
    if (this != &other) copyFrom(other);
    return *this;
}

void mgXform_c::copyFrom(const mgXform_c& other) {
    // The flag is judged from the elements, so that a stale flag never turns
    // a rotation into the identity.
    if (other.m_matrix.rowsMatchAxes()) {
        m_matrix = mgMatrix_c();
    } else {
        m_matrix = other.m_matrix;
        m_matrix.m_isIdentity = 0;
    }
    m_translation = other.m_translation.isNotNull() ? other.m_translation : mgVector_c();
    m_scale = validScale(other.m_scale);
    // Needs the final translation and scale, so it follows both. The perspective half of the point
    // form is refreshed by whichever branch runs below.
    refreshPointForm();
    m_reflection = other.m_reflection;
    // A source without a record leaves none behind: keeping the target's
    // own record would project points the source never projected.
    if (other.m_persp)
        iCopyPerspectiveInfo(other);
    else
        deletePerspectiveInfo();
}

void mgXform_c::iCopyPerspectiveInfo(const mgXform_c& source) {
    if (!m_persp) m_persp = std::make_unique<mgPerspInfo_c>();
    // Field by field: a model record arrives as a plain one.
    *m_persp = *source.m_persp;
    refreshPerspectiveForm();
}

void mgXform_c::refreshPerspectiveForm() {
    PointForm& f = m_pointForm;
    // An orthographic record stays attached and hasPerspective still reports it, but projects is
    // false, so points skip the divide.
    f.projects = m_persp && !m_persp->isOrthoCamera();
    const mgPoint_c e = m_persp ? m_persp->eye() : mgPoint_c();
    e.get(f.eye);
    f.isoDistance = m_persp ? m_persp->getIsoPlaneDistance() : 0.0;
}

int mgXform_c::getPerspectiveInfo(mgPerspInfo_c* out) const {
    if (!m_persp) return 0;
    *out = *m_persp;
    return 1;
}

void mgXform_c::addPerspectiveInfo(const mgPerspInfo_c& info) {
    m_persp = std::make_unique<mgPerspInfo_c>(info);
    refreshPerspectiveForm();
}

int mgXform_c::iIsPerspectiveEqual(const mgXform_c& X) const {
    if (!m_persp && !X.m_persp) return 1;
    if (!m_persp || !X.m_persp) return 0;
    const mgPoint_c &a = m_persp->eye(), &b = X.m_persp->eye();
    return a.x() == b.x() && a.y() == b.y() && a.z() == b.z() &&
                   m_persp->getCameraFOVPlaneDistance() == X.m_persp->getCameraFOVPlaneDistance()
               ? 1
               : 0;
}

// Differences are absolute and judged per element; the reflection flag takes no part. The nine
// elements are skipped only when both matrices are flagged identity, while the perspective records
// are compared exactly, without a tolerance.
int mgXform_c::equals(const mgXform_c& X) const {
    if (std::fabs(m_scale - X.m_scale) > mgPointTol) return 0;
    if (!m_matrix.isIdentity() || !X.m_matrix.isIdentity()) {
        for (int i = 0; i < 9; ++i) {
            if (std::fabs(m_matrix.m_m[i] - X.m_matrix.m_m[i]) > mgPointTol) return 0;
        }
    }
    for (int k = 0; k < 3; ++k) {
        if (std::fabs(m_translation.component(k) - X.m_translation.component(k)) > mgPointTol) return 0;
    }
    return iIsPerspectiveEqual(X);
}

// Takes the row with the largest absolute dot product; on a tie the lower row wins, because the
// test is strict. With an identity matrix and dir (0,-0.8,0.6) the products are 0, -0.8 and 0.6,
// so the result is 2 with negative set to 1.
int mgXform_c::getNearestAxis(const mgUnitVector_c& dir, int& negative) const {
    int best = 0;
    double bestDot = 0.0;
    for (int i = 0; i < 3; ++i) {
        const double d = dir % mgVector_c(m_matrix.m_m + 3 * i);
        if (i == 0 || std::fabs(d) > std::fabs(bestDot)) {
            best = i;
            bestDot = d;
        }
    }
    negative = bestDot < 0.0 ? 1 : 0;
    return best + 1;
}

// X must not be null. Unit vectors feel only the rotation, so scale and translation do not matter.
// The inner absolute value makes opposite directions count as parallel.
int mgXform_c::sameOrParallel(const mgXform_c* X) const {
    const mgUnitVector_c z1 = mgUnitVector_c::zAxis() * *X;
    const mgUnitVector_c z2 = mgUnitVector_c::zAxis() * *this;
    return std::fabs(std::fabs(z1 % z2) - 1.0) <= mgPointTol ? 1 : 0;
}

// This transform's translation is turned and scaled by B before B's own is added. If this one
// moves by (1,0,0) and B scales by 2 and moves by (0,0,5), the result moves by (2,0,5).
mgXform_c& mgXform_c::operator*=(const mgXform_c& B) {
    // Everything taken from B first: B may be this transform.
    const mgVector_c t = m_translation.isNotNull() ? m_translation * B + B.m_translation : B.m_translation;
    const double sB = B.m_scale;
    // Two mirrors cancel, so the flags combine as an exclusive or, and any nonzero value counts as
    // a mirror.
    const int reflection = ((m_reflection != 0) != (B.m_reflection != 0)) ? 1 : 0;
    if (!(m_matrix.isIdentity() && B.m_matrix.isIdentity())) {
        double c[9];
        mgMatrix_c::multiply(m_matrix.m_m, B.m_matrix.m_m, c);
        std::copy(c, c + 9, m_matrix.m_m);
        m_matrix.settle();
    }
    m_translation = t;
    m_scale *= sB;
    refreshPointForm();
    // B acts last, so its record replaces the one held here; when B has none, the present record
    // stays.
    if (B.m_persp) iCopyPerspectiveInfo(B);
    m_reflection = reflection;
    return *this;
}

namespace geometry_detail {
mgXform_c settled(const mgXform_c& x) { return x; }

}  // namespace geometry_detail

using geometry_detail::settled;

mgXform_c operator*(const mgXform_c& A, const mgXform_c& B) {
    mgXform_c r(A);
    r *= B;
    return settled(r);
}

// Solves p' = p * M * s + t for p, which gives matrix M transposed, scale 1/s and translation -t *
// M transposed / s. For scale 2 and translation (4,0,0) that is 0.5 and (-2,0,0): x = 1 maps to 6
// and back to 1. The perspective record is not carried over.
mgXform_c mgXform_c::inverse() const {
    const bool rot = !m_matrix.isIdentity();
    const bool trans = m_translation.isNotNull();
    // An invalid scale counts as 1, as any copy of this transform would have
    // it, so that a scale of 0 never inverts to infinities.
    const double s = validScale(m_scale);
    const bool scl = std::fabs(s - 1.0) > mgPointTol;
    mgMatrix_c Mi;
    if (rot) {
        const double* m = m_matrix.m_m;
        // The transpose is the inverse only while the rows are orthonormal.
        const double t[9] = {m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]};
        Mi = mgMatrix_c(t);
    }
    // The inverse of a scale near the lower bound is beyond the upper one; it
    // then counts as 1 in the translation too, so the result stays
    // self-consistent.
    const double si = scl ? validScale(1.0 / s) : 1.0;
    mgVector_c ti;
    if (trans) {
        ti = rot ? (-m_translation) * Mi : -m_translation;
        if (scl) ti *= si;
    }
    mgXform_c r = (rot || trans || scl) ? mg_RestoreXform(Mi, ti, si) : mgXform_c();
    // Undoing a mirror is a mirror.
    r.m_reflection = m_reflection;
    return r;
}

void mgXform_c::getGLData(double* out) const {
    const double* m = m_matrix.m_m;
    // Each matrix row fills one column of the result, so the scale multiplies the rotation part
    // and leaves the translation alone. out must hold 16 values.
    for (int i = 0; i < 3; ++i) {
        out[4 * i] = m[3 * i] * m_scale;
        out[4 * i + 1] = m[3 * i + 1] * m_scale;
        out[4 * i + 2] = m[3 * i + 2] * m_scale;
        out[4 * i + 3] = 0.0;
    }
    out[12] = m_translation.x();
    out[13] = m_translation.y();
    out[14] = m_translation.z();
    out[15] = 1.0;
}

void mgXform_c::getGLData(float* out) const {
    double d[16];
    getGLData(d);
    for (int i = 0; i < 16; ++i) out[i] = static_cast<float>(d[i]);
}

mgXform_c mgXform_c::createFromGLData(const double* in) {
    const mgMatrix_c M(mgUnitVector_c(in), mgUnitVector_c(in + 4), mgUnitVector_c(in + 8));
    return mg_RestoreXform(M, mgVector_c(in[12], in[13], in[14]), 1.0);
}

void mgXform_c::saveStringRep(CString& out) const {
    double d[16];
    getGLData(d);
    out = geometry_detail::formatNumbers(d, 16);
}

int mgXform_c::restoreStringRep(const CString& in) {
    double d[16];
    // Scanning into a local array keeps this transform intact on failure. On success the
    // assignment also resets the scale to 1 and drops the reflection flag and perspective record.
    if (geometry_detail::scanNumbers(in, d, 16) < 16) return 0;
    *this = createFromGLData(d);
    return 1;
}

int mgXform_c::iValidateRepairRotationMatrix() { return m_matrix.iValidateRepairOrthonormality(); }

int mgXform_c::iValidateRepairXForm() {
    int changed = 0;
    if (m_translation.x() > 1e8 || m_translation.x() < -1e8) {
        m_translation.set_x(0.0);
        changed = 1;
    }
    if (m_translation.y() > 1e8 || m_translation.y() < -1e8) {
        m_translation.set_y(0.0);
        changed = 1;
    }
    if (m_scale > mgMaxScale || m_scale < mgMinScale) {
        m_scale = 1.0;
        changed = 1;
    }
    refreshPointForm();
    return changed;
}

void mgXform_c::restore(CArchive& ar) {
    BYTE hasMatrix = 0;
    ar >> hasMatrix;
    // Starts from the current matrix, so a record without one keeps the present rotation.
    // Reflection and perspective are left as they were too.
    mgMatrix_c M = m_matrix;
    if (hasMatrix != 0) M.restore(ar);
    mgVector_c t;
    t.restore(ar);
    double s = 0.0;
    BYTE spare = 0;
    ar >> s >> spare;
    m_matrix = M;
    m_translation = t;
    // Validated here, as every copy would: a stored 0 must not reach inverse.
    m_scale = validScale(s);
    refreshPointForm();
}

CArchive& operator>>(CArchive& ar, mgXform_c& X) {
    double m[9];
    for (double& e : m) ar >> e;
    int storedFlag = 0;
    // Read only to keep the stream in step: 72 bytes of matrix, 8 of flag and padding, 24 of
    // translation, 8 of scale and two 4-byte words make the 120.
    DWORD padding = 0;
    ar >> storedFlag >> padding;
    double t[3];
    ar >> t[0] >> t[1] >> t[2];
    double s = 0.0;
    int reflection = 0;
    DWORD perspectiveWord = 0;
    ar >> s >> reflection >> perspectiveWord;
    // The elements are kept as stored; the flag is not trusted but judged
    // from them, and the pointer word means nothing here.
    std::copy(m, m + 9, X.m_matrix.m_m);
    X.m_matrix.m_isIdentity = X.m_matrix.rowsMatchAxes() ? 1 : 0;
    X.m_matrix.m_exactIdentity = X.m_matrix.elementsAreIdentity();
    X.m_translation.set(t);
    X.m_scale = mgXform_c::validScale(s);
    X.refreshPointForm();
    X.m_reflection = reflection;
    X.deletePerspectiveInfo();
    return ar;
}

namespace {
constinit suLibraryGlobal<mgXform_c> g_defaultXform;
}  // namespace

mgXform_c& mgXform_c::defaultXform() { return g_defaultXform.get(); }

suOrderedGlobal& mgXform_c::defaultXformGlobal() { return g_defaultXform; }

mgXform_c mg_RestoreXform(const mgMatrix_c& M, const mgVector_c& t, double s) {
    mgXform_c x;
    x.m_matrix = M;
    x.m_translation = t;
    x.m_scale = mgXform_c::validScale(s);
    x.refreshPointForm();
    return settled(x);
}

mgXform_c mg_TranslateXform(const mgVector_c& t) {
    return mg_RestoreXform(mgMatrix_c(), t.isNotNull() ? t : mgVector_c(), 1.0);
}

mgXform_c mg_RotateXform(double angle, const mgVector_c& axis) {
    // A null axis gives no direction to turn about, so it yields the identity, as does an angle
    // within 1e-11 of zero.
    if (axis.isNotNull() && std::fabs(angle) > 1e-11)
        return mg_RestoreXform(mg_RotationMatrix(angle, axis), mgVector_c(), 1.0);
    return mgXform_c();
}

}  // namespace qmdl
