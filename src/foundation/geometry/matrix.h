// The 3x3 rotation of every transform. Rows stay orthonormal: constructors
// that take arbitrary values re-orthonormalise them, and an identity flag
// lets transform code skip the rotation. Row i is the image of axis i.
#pragma once

#include <algorithm>

#include "foundation/geometry/vector.h"
#include "platform/export.h"

namespace qmdl {

class CArchive;

class QMDL_EXPORT mgMatrix_c {
public:
    // The identity.
    mgMatrix_c() = default;
    // Rows x, y, z, re-orthonormalised, with the identity flag recomputed.
    mgMatrix_c(const mgUnitVector_c& x, const mgUnitVector_c& y, const mgUnitVector_c& z);
    // Row-major values, re-orthonormalised, with the identity flag recomputed.
    explicit inline mgMatrix_c(const double (&m)[9]);
    mgMatrix_c(const mgMatrix_c&) = default;
    mgMatrix_c& operator=(const mgMatrix_c&) = default;

    // i and j are 0 to 2.
    double element(int i, int j) const { return m_m[3 * i + j]; }
    const double* elements() const { return m_m; }
    int isIdentity() const { return m_isIdentity; }

    // Columns.
    void getXAxis(mgUnitVector_c* out) const { out->set(m_m[0], m_m[3], m_m[6]); }
    void getYAxis(mgUnitVector_c* out) const { out->set(m_m[1], m_m[4], m_m[7]); }
    void getZAxis(mgUnitVector_c* out) const { out->set(m_m[2], m_m[5], m_m[8]); }
    // Rows.
    void getIXAxis(mgUnitVector_c* out) const { out->set(m_m[0], m_m[1], m_m[2]); }
    void getIYAxis(mgUnitVector_c* out) const { out->set(m_m[3], m_m[4], m_m[5]); }
    void getIZAxis(mgUnitVector_c* out) const { out->set(m_m[6], m_m[7], m_m[8]); }

    // Unequal when the flags differ; equal when both are flagged identity;
    // otherwise every element within 1e-12.
    bool operator==(const mgMatrix_c& other) const;

    // First-order re-orthonormalisation that keeps the handedness of the
    // third row; the argument has no effect.
    inline void normalize(int = 0);
    // Snaps elements within 1e-8 of a signed axis; 1 when it changed the
    // matrix.
    int iValidateRepairOrthonormality();

    // Nine doubles, row 0 first, then re-orthonormalised.
    void restore(CArchive& ar);

    // Whether the nine elements are exactly those of the identity (not the
    // flag): the test that lets point and direction transforms skip work.
    // Kept up to date wherever the elements change.
    bool hasIdentityElements() const { return m_exactIdentity; }
    // The rule behind the flag: rows equal to the axes within 1e-12.
    inline bool rowsMatchAxes() const;

private:
    friend class mgXform_c;
    friend CArchive& operator>>(CArchive& ar, mgXform_c& X);
    friend inline mgMatrix_c operator*(const mgMatrix_c& A, const mgMatrix_c& B);

    mgMatrix_c(const mgUnitVector_c& x, const mgUnitVector_c& y, const mgUnitVector_c& z, int);
    void settle() {
        normalize();
        m_exactIdentity = elementsAreIdentity();
        m_isIdentity = rowsMatchAxes() ? 1 : 0;
    }
    bool elementsAreIdentity() const {
        return m_m[0] == 1.0 && m_m[1] == 0.0 && m_m[2] == 0.0 && m_m[3] == 0.0 && m_m[4] == 1.0 &&
               m_m[5] == 0.0 && m_m[6] == 0.0 && m_m[7] == 0.0 && m_m[8] == 1.0;
    }
    // C = A x B as stored, without settling.
    static void multiply(const double* a, const double* b, double* c);

    double m_m[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
    int m_isIdentity = 1;
    bool m_exactIdentity = true;
};

// v x (A * B) applies A first, then B.
inline mgMatrix_c operator*(const mgMatrix_c& A, const mgMatrix_c& B);
// Right-handed rotation by angle radians about axis through the origin.
QMDL_EXPORT mgMatrix_c mg_RotationMatrix(double angle, const mgVector_c& axis);

// Row vector times matrix, skipped (v unchanged) when the elements are
// exactly the identity; an exactly zero vector stays zero.
inline mgVector_c operator*(const mgVector_c& v, const mgMatrix_c& M) {
    if (M.hasIdentityElements() || v.null()) return v;
    const double* m = M.elements();
    return {v.x() * m[0] + v.y() * m[3] + v.z() * m[6], v.x() * m[1] + v.y() * m[4] + v.z() * m[7],
            v.x() * m[2] + v.y() * m[5] + v.z() * m[8]};
}
// Row vector times matrix, always computed.
inline mgPoint_c operator*(const mgPoint_c& p, const mgMatrix_c& M) {
    const double* m = M.elements();
    return {p.x() * m[0] + p.y() * m[3] + p.z() * m[6], p.x() * m[1] + p.y() * m[4] + p.z() * m[7],
            p.x() * m[2] + p.y() * m[5] + p.z() * m[8]};
}
// The matrix times a column vector.
inline mgPoint_c operator*(const mgMatrix_c& M, const mgPoint_c& p) {
    const double* m = M.elements();
    return {m[0] * p.x() + m[1] * p.y() + m[2] * p.z(), m[3] * p.x() + m[4] * p.y() + m[5] * p.z(),
            m[6] * p.x() + m[7] * p.y() + m[8] * p.z()};
}

// The matrix and transform products run often enough to stay in line.
inline mgMatrix_c::mgMatrix_c(const double (&m)[9]) {
    std::copy(m, m + 9, m_m);
    settle();
}

inline bool mgMatrix_c::rowsMatchAxes() const {
    for (int i = 0; i < 9; ++i) {
        const double axis = (i % 4 == 0) ? 1.0 : 0.0;
        if (!(std::fabs(m_m[i] - axis) < mgUnitTol)) return false;
    }
    return true;
}

inline void mgMatrix_c::normalize(int) {
    double* r0 = m_m;
    double* r1 = m_m + 3;
    const double* r2 = m_m + 6;
    auto dot = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    const double e0 = 1.0 - dot(r0, r0), e1 = 1.0 - dot(r1, r1), e2 = 1.0 - dot(r2, r2);
    const double d01 = dot(r0, r1), d02 = dot(r0, r2), d12 = dot(r1, r2);
    if (std::fabs(e0) + std::fabs(e1) + std::fabs(e2) + std::fabs(d01) + std::fabs(d02) + std::fabs(d12) < 1e-15)
        return;
    const double k0 = e0 / 2.0 + 1.0, k1 = e1 / 2.0 + 1.0;
    for (int j = 0; j < 3; ++j) {
        r0[j] *= k0;
        r1[j] *= k1;
    }
    const double k = -d01;
    for (int j = 0; j < 3; ++j) r1[j] = r1[j] + k * r0[j];
    double n[3] = {r0[1] * r1[2] - r0[2] * r1[1], r0[2] * r1[0] - r0[0] * r1[2], r0[0] * r1[1] - r0[1] * r1[0]};
    if (dot(n, r2) < 0.0) {
        for (double& v : n) v = -v;
    }
    std::copy(n, n + 3, m_m + 6);
    m_exactIdentity = elementsAreIdentity();
}

inline mgMatrix_c operator*(const mgMatrix_c& A, const mgMatrix_c& B) {
    if (A.m_isIdentity && B.m_isIdentity) return mgMatrix_c();
    double c[9];
    mgMatrix_c::multiply(A.m_m, B.m_m, c);
    return mgMatrix_c(c);
}

inline void mgMatrix_c::multiply(const double* a, const double* b, double* c) {
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            c[3 * i + j] = a[3 * i] * b[j] + a[3 * i + 1] * b[3 + j] + a[3 * i + 2] * b[6 + j];
    }
}

}  // namespace qmdl
