/*
 * Turns a face's vertex positions into (u, v) pairs, or falls back on the pairs stored with the
 * face, and applies the material's texture transform on request. A request enters at get, which
 * answers from the stored array, from the pairs it holds, or through compute. compute takes the
 * mapping from the material's appearance, runs one of four projections and then the transform. The
 * projections append to an array that the caller has emptied, while the transform rewrites it in
 * place. The held pairs and the key they were computed for must change together.
 */
#include "api/face_tessellation_uv.h"

#include <algorithm>
#include <cmath>

#include "appearance/appearance_properties.h"
#include "appearance/material_properties.h"
#include "appearance/material_texture_properties.h"
#include "appearance/visual_properties.h"
#include "display/tessellation/face_tess_record.h"
#include "foundation/geometry/matrix.h"
#include "foundation/geometry/vector.h"

namespace qmdl {
namespace {

// The angle bounds of the cylindrical and spherical mappings: near the axis
// (or pole) the angle round it is 0. The upper bound is the system's own,
// 0.0001 short of pi; the full turn subtracted by the side test is the
// single-precision 2 pi.
constexpr double kMinAxisAngle = 0.0001;
constexpr double kMaxAxisAngle = 3.1414926535898;
constexpr double kFullTurnSingle = static_cast<double>(6.2831855f);
// A vertex this close to the mapping's centre has no usable direction, so the round mappings give
// it (0, 0) before any vector is normalised.
constexpr double kPointTol = 1e-8;

mgVector_c VectorOf(const float* v) { return mgVector_c(v[0], v[1], v[2]); }
mgVector_c UnitOf(const mgVector_c& v) { return mg_Normalise(v); }

// The angle from e to U about axis: the angle between them, or the full
// turn less it when U lies on the side that e reaches by turning backwards.
double AngleAbout(const mgVector_c& e, const mgVector_c& U, const mgVector_c& axis) {
    double phi = mg_AngleBetween(e, U);
    const mgVector_c q1 = UnitOf(e * mg_RotationMatrix(phi, axis));
    const mgVector_c q2 = UnitOf(e * mg_RotationMatrix(-phi, axis));
    if (U % q2 > U % q1) phi = kFullTurnSingle - phi;
    return phi;
}

// One side of the box: direction is compared with the vertex normal, and r1 and r2 are the axes
// along which u and v are measured.
struct Frame {
    mgVector_c direction;
    mgVector_c r1;
    mgVector_c r2;
};

// Box mapping's six sides, in the order they are tested.
const Frame kBoxFrames[6] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
    {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}},
};

void Append(std::vector<float>& out, double u, double v) {
    out.push_back(static_cast<float>(u));
    out.push_back(static_cast<float>(v));
}

void ProjectBox(const mgPoint_c& c, const float* vertices, const float* normals, int count, std::vector<float>& out) {
    for (int k = 0; k < count; ++k) {
        const mgVector_c n = VectorOf(normals + 3 * static_cast<std::size_t>(k));
        const Frame* best = &kBoxFrames[0];
        double bestDot = n % best->direction;
        for (const Frame& f : kBoxFrames) {
            const double dot = n % f.direction;
            // The strict comparison leaves a tie with the earlier side: a normal halfway between
            // +x and +y takes +x.
            if (dot > bestDot) {
                bestDot = dot;
                best = &f;
            }
        }
        // Distances are not scaled here. A vertex at (2, 3, 4) from the centre whose normal is (1,
        // 0, 0) gets (3, 4).
        const mgVector_c d = VectorOf(vertices + 3 * static_cast<std::size_t>(k)) - c;
        Append(out, d % best->r1, d % best->r2);
    }
}

void ProjectPlanar(const mgPoint_c& c, const mgVector_c& U0, const mgVector_c& V0, const float* vertices, int count,
                   std::vector<float>& out) {
    const mgVector_c U = U0;
    // V0 need not be square to U. The two cross products keep U and turn V into the direction
    // square to it in the same plane: U = (1, 0, 0) and V0 = (0.6, 0.8, 0) give N = (0, 0, 1) and
    // V = (0, 1, 0).
    const mgVector_c N = UnitOf(U * V0);
    const mgVector_c V = UnitOf(N * U);
    for (int k = 0; k < count; ++k) {
        const mgVector_c d = VectorOf(vertices + 3 * static_cast<std::size_t>(k)) - c;
        Append(out, d % U, d % V);
    }
}

void ProjectCylindrical(const mgPoint_c& c, const mgVector_c& U0, const mgVector_c& V0, double w,
                        const float* vertices, int count, std::vector<float>& out) {
    const mgVector_c U = U0;
    // As in the planar mapping, V is made square to U; here it serves as the cylinder's axis.
    const mgVector_c N = UnitOf(U * V0);
    const mgVector_c V = UnitOf(N * U);
    for (int k = 0; k < count; ++k) {
        const mgVector_c d = VectorOf(vertices + 3 * static_cast<std::size_t>(k)) - c;
        if (d.len() <= kPointTol) {
            Append(out, 0.0, 0.0);
            continue;
        }
        const double h = d % V;
        const double alpha = mg_AngleBetween(d, V);
        double phi = 0.0;
        // V x (d x V) is the part of d square to the axis. It shrinks to nothing on the axis,
        // where normalising it would have no meaning, hence the angle bounds.
        if (alpha > kMinAxisAngle && alpha < kMaxAxisAngle) phi = AngleAbout(V * UnitOf(d * V), U, V);
        // u runs against phi: with w = 1, a phi of a quarter turn gives 0.75, and a vertex on the
        // axis, whose phi is 0, gives 1.
        Append(out, (mgTwoPi - phi) * w / mgTwoPi, h * (w / w));
    }
}

void ProjectSpherical(const mgPoint_c& c, const mgVector_c& U, const mgVector_c& V, double w, const float* vertices,
                      int count, std::vector<float>& out) {
    for (int k = 0; k < count; ++k) {
        const mgVector_c d = VectorOf(vertices + 3 * static_cast<std::size_t>(k)) - c;
        if (d.len() <= kPointTol) {
            Append(out, 0.0, 0.0);
            continue;
        }
        const mgVector_c du = UnitOf(d);
        const double theta = mg_AngleBetween(du, V);
        double phi = 0.0;
        if (theta > kMinAxisAngle && theta < kMaxAxisAngle) phi = AngleAbout(UnitOf(V * UnitOf(du * V)), U, V);
        // v grows from 0 at the pole V points to up to w at the opposite one. With U square to V,
        // a vertex in the direction of U has phi 0 and theta pi / 2, so it gets (0, w / 2).
        Append(out, phi * w / mgTwoPi, theta * w / mgPi);
    }
}

}  // namespace

bool uoProjectTextureCoordinates(const uoGMAppearanceProperties& appearance, const float* vertices,
                                 const float* normals, int count, std::vector<float>& out) {
    const int mode = appearance.getTextureMappingMode();
    // These checks come before anything is appended, so after a false result the caller can fill
    // the array from another source.
    if (mode < kBoxMapping || mode > kSphericalMapping || !vertices || count <= 0) return false;
    if (mode == kBoxMapping && !normals) return false;
    const mgPoint_c c(appearance.getCenter()[0], appearance.getCenter()[1], appearance.getCenter()[2]);
    const mgVector_c U0 = UnitOf(VectorOf(appearance.getUDir()));
    const mgVector_c V0 = UnitOf(VectorOf(appearance.getVDir()));
    // A face width of 0 would divide by zero; it counts as 1.
    const double w = appearance.getFaceWidth() != 0.0f ? appearance.getFaceWidth() : 1.0;
    out.reserve(out.size() + 2 * static_cast<std::size_t>(count));
    switch (mode) {
        case kBoxMapping: ProjectBox(c, vertices, normals, count, out); break;
        case kPlanarMapping: ProjectPlanar(c, U0, V0, vertices, count, out); break;
        case kCylindricalMapping: ProjectCylindrical(c, U0, V0, w, vertices, count, out); break;
        case kSphericalMapping: ProjectSpherical(c, U0, V0, w, vertices, count, out); break;
    }
    return true;
}

void uoTransformTextureCoordinates(const uoMaterialTextureProperties& texture, double factor, float* uv,
                                   std::size_t pairs) {
    const double a = texture.getTextureAngle() * mgPi / 180.0;
    const double ca = std::cos(a);
    const double sa = std::sin(a);
    const double su = texture.getTextureScale(0) * factor;
    const double sv = texture.getTextureScale(1) * factor;
    const double tx = texture.getTextureTransX();
    const double ty = texture.getTextureTransY();
    for (std::size_t k = 0; k < pairs; ++k) {
        // Both shifted values are taken before either is written back, since each result needs
        // both. With translation (0.5, 0), angle 90, scales 2 and 3 and factor 1, the pair (1, 0)
        // shifts to (1.5, 0), rotates to (0, 1.5) and scales to (0, 4.5).
        const float s = static_cast<float>(uv[2 * k] + tx);
        const float t = static_cast<float>(uv[2 * k + 1] + ty);
        uv[2 * k] = static_cast<float>((s * ca - t * sa) * su);
        uv[2 * k + 1] = static_cast<float>((s * sa + t * ca) * sv);
    }
}

namespace {

// The vertices as three-float points: every whole point of the array.
int PointCount(const uoFaceTessRecord_c& record) {
    // The division drops a partial point at the end: 10 floats count as 3 points.
    return record.getVertices() ? record.getVertexFloatCount() / 3 : 0;
}

}  // namespace

// The stored array may be shorter than two floats per vertex: the host is
// then given a copy padded with zeros, so that it never reads past the end.
void QMXDLFaceTessellationUV::copyStored() {
    const float* stored = m_record.getTextureCoords();
    if (!stored) return;
    const std::size_t want = 2 * static_cast<std::size_t>(PointCount(m_record));
    // For 4 vertices 8 floats are wanted; if 6 are stored, those are copied and the last pair
    // becomes (0, 0). Stored floats beyond the wanted number are left out.
    const std::size_t have = std::min(want, static_cast<std::size_t>(m_record.getTextureCoordFloatCount()));
    m_coordinates.assign(stored, stored + have);
    m_coordinates.resize(want, 0.0f);
}

void QMXDLFaceTessellationUV::compute(moVisualProperties_c* properties, bool transform) {
    // Emptied first, so that a return for a missing appearance or texture leaves nothing behind
    // and get answers null. That includes a call with transform but without properties.
    m_coordinates.clear();
    const uoMaterialProperties* material = properties ? properties->getMatProps() : nullptr;
    const uoGMAppearanceProperties* appearance = material ? material->getGMAppProps() : nullptr;
    const uoMaterialTextureProperties* texture = material ? material->getTexture() : nullptr;
    if (!appearance || !texture) return;
    // The record holds as many normals as vertices.
    if (!uoProjectTextureCoordinates(*appearance, m_record.getVertices(), m_record.getNormals(),
                                     PointCount(m_record), m_coordinates))
        copyStored();
    if (transform && !m_coordinates.empty())
        uoTransformTextureCoordinates(*texture, 1.0, m_coordinates.data(), m_coordinates.size() / 2);
}

float* QMXDLFaceTessellationUV::get(moVisualProperties_c* properties, bool transform) {
    if (!properties && !transform) {
        const float* stored = m_record.getTextureCoords();
        if (!stored) return nullptr;
        // A long enough stored array is handed out in place, and the held pairs and their key stay
        // valid. The product is formed in long long so that a large vertex count cannot overflow
        // int.
        if (m_record.getTextureCoordFloatCount() >= 2LL * PointCount(m_record)) return const_cast<float*>(stored);
        // copyStored overwrites the held pairs, so the key is reset with them; otherwise a later
        // call with the former key would be given the stored coordinates. Null and false never
        // reach the comparison below, so this key, which is also the initial one, matches no
        // computed request.
        m_lastProperties = nullptr;
        m_lastTransform = false;
        copyStored();
        return m_coordinates.data();
    }
    if (properties != m_lastProperties || transform != m_lastTransform) {
        compute(properties, transform);
        // The key is recorded even when compute produced nothing, so repeating the request answers
        // null without computing again.
        m_lastProperties = properties;
        m_lastTransform = transform;
    }
    return m_coordinates.empty() ? nullptr : m_coordinates.data();
}

}  // namespace qmdl
