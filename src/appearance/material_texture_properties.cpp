/*
 * Holds the placement of a texture image, orders two placements field by field, and reads or
 * writes them as an archive record. Scale, range and direction each exist twice, selected by index
 * 0 or 1, and the accessors check that index before they touch the arrays. The restoring and
 * saving functions mirror each other, so a change to the order or width of a field has to be made
 * in both. The decal type and the feature owner id are not part of the record.
 */
#include "appearance/material_texture_properties.h"

#include <cmath>

#include "appearance/property_compare.h"
#include "foundation/version_registry.h"
#include "framework/archive.h"

namespace qmdl {

namespace {

// Version gates, in read order.
constexpr int kTranslationFrom = 3870;

}  // namespace

void uoMaterialTextureProperties::setTextureScale(int i, double s) {
    if (i == 0 || i == 1) m_scale[i] = s;
}

double uoMaterialTextureProperties::getTextureScale(int i) const {
    return (i == 0 || i == 1) ? m_scale[i] : 1.0;
}

void uoMaterialTextureProperties::setTextureRanges(int i, double a, double b) {
    if (i != 0 && i != 1) return;
    m_range[i][0] = a;
    m_range[i][1] = b;
}

// A pair (0, 0.5) answers true, a pair (-2, -1) false, as the values are tested with their sign.
// For another index the test is applied to what the caller passed in.
bool uoMaterialTextureProperties::getTextureRanges(int i, double& a, double& b) const {
    if (i == 0 || i == 1) {
        a = m_range[i][0];
        b = m_range[i][1];
    }
    return a > property_compare::kTolerance || b > property_compare::kTolerance;
}

void uoMaterialTextureProperties::setTextureDir(int i, double x, double y, double z) {
    if (i != 0 && i != 1) return;
    m_dir[i][0] = x;
    m_dir[i][1] = y;
    m_dir[i][2] = z;
}

bool uoMaterialTextureProperties::getTextureDir(int i, double& x, double& y, double& z) const {
    // The sum runs over both directions together. With direction 0 at (1, 0, 0) and direction 1
    // all zero, asking for direction 1 still succeeds and yields (0, 0, 0).
    double sum = 0.0;
    for (const auto& dir : m_dir)
        for (double c : dir) sum += std::fabs(c);
    if (sum <= property_compare::kTolerance) return false;
    if (i != 0 && i != 1) return false;
    x = m_dir[i][0];
    y = m_dir[i][1];
    z = m_dir[i][2];
    return true;
}

int uoMaterialTextureProperties::compare(const uoMaterialTextureProperties& o) const {
    using namespace property_compare;
    // The order interleaves the pairs: the first values of both ranges precede the second values.
    // Ranges (0, 5) and (1, 0) against (0, 4) and (2, 0) give -1, because 1 < 2 is met before 5 >
    // 4. Both arrays must list the fields identically.
    const double mine[] = {m_scale[0], m_scale[1], m_range[0][0], m_range[1][0], m_range[0][1], m_range[1][1],
                           m_dir[0][0], m_dir[1][0], m_dir[0][1],  m_dir[1][1],  m_dir[0][2],  m_dir[1][2],
                           m_angle};
    const double theirs[] = {o.m_scale[0], o.m_scale[1], o.m_range[0][0], o.m_range[1][0], o.m_range[0][1],
                             o.m_range[1][1], o.m_dir[0][0], o.m_dir[1][0],  o.m_dir[0][1],  o.m_dir[1][1],
                             o.m_dir[0][2],  o.m_dir[1][2],  o.m_angle};
    for (std::size_t k = 0; k < std::size(mine); ++k)
        if (const int c = within(mine[k], theirs[k])) return c;
    if (const int c = text(m_fileName, o.m_fileName)) return c;
    if (const int c = exact<int>(m_renderMode, o.m_renderMode)) return c;
    if (const int c = exact(m_ignoreColorMaterial, o.m_ignoreColorMaterial)) return c;
    // Takes part although it is not archived, so a texture with an owner id set differs from its
    // restored record.
    if (const int c = exact(m_featOwnerId, o.m_featOwnerId)) return c;
    if (const int c = within(m_transX, o.m_transX)) return c;
    return within(m_transY, o.m_transY);
}

void uoMaterialTextureProperties::restore(CArchive& ar) {
    const int v = getArchiveVersion(ar);
    ar >> m_scale[0] >> m_scale[1];
    ar >> m_range[0][0] >> m_range[0][1] >> m_range[1][0] >> m_range[1][1];
    ar >> m_dir[0][0] >> m_dir[0][1] >> m_dir[0][2];
    ar >> m_dir[1][0] >> m_dir[1][1] >> m_dir[1][2];
    ar >> m_angle;
    ar >> m_fileName;
    // The record holds the mode in 16 bits, so it must be read through a short; reading the wider
    // enum directly would consume bytes of the next field.
    short mode;
    ar >> mode;
    m_renderMode = static_cast<TextureRenderModes_e>(mode);
    ar >> m_ignoreColorMaterial;
    if (v >= kTranslationFrom) ar >> m_transX >> m_transY;
}

void uoMaterialTextureProperties::save(CArchive& ar) const {
    ar << m_scale[0] << m_scale[1];
    ar << m_range[0][0] << m_range[0][1] << m_range[1][0] << m_range[1][1];
    ar << m_dir[0][0] << m_dir[0][1] << m_dir[0][2];
    ar << m_dir[1][0] << m_dir[1][1] << m_dir[1][2];
    ar << m_angle;
    ar << m_fileName;
    ar << static_cast<short>(m_renderMode);
    ar << m_ignoreColorMaterial;
    // Written without a gate, so the record reads back in full only in an archive whose version is
    // at least kTranslationFrom.
    ar << m_transX << m_transY;
}

}  // namespace qmdl
