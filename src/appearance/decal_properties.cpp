/*
 * Reads a decal from an archive in one pass and collects the faces it covers. restore takes the
 * projection and mask, then the mask colours, then lets the texture and material members read
 * their own records in place, and then the faces. That order is the file layout, and the archive
 * version decides which later fields follow.
 */
#include "appearance/decal_properties.h"

#include "foundation/version_registry.h"
#include "framework/archive.h"

namespace qmdl {

namespace {

// Version gates, in read order.
constexpr int kFullFacesFrom = 4828;  // below: three parameters per face
constexpr int kUnderlyingAppearanceFrom = 4504;
constexpr int kOrigDecalIdFrom = 4540;
constexpr int kMirrorOffsetsFrom = 7103;

void read3(CArchive& ar, float (&v)[3]) { ar >> v[0] >> v[1] >> v[2]; }

// A list count: negative counts are no list a writer makes.
int readCount(CArchive& ar) {
    int n;
    ar >> n;
    // A negative count would otherwise run the loops zero times and let the read go on as if the
    // list were empty.
    if (n < 0) throw CArchiveException(CArchiveException::genericException, ar.m_strFileName);
    return n;
}

}  // namespace

void uoDecalProperties::addFace(UINT faceId, float p0, float p1, float p2, float p3, float p4, float p5,
                                int intParam) {
    m_decalFaces.push_back(DecalFace_c{faceId, {p0, p1, p2, p3, p4, p5}, intParam});
}

void uoDecalProperties::restore(CArchive& ar) {
    const int v = getArchiveVersion(ar);
    ar >> m_textureMappingMode;
    read3(ar, m_uDir);
    read3(ar, m_vDir);
    read3(ar, m_center);
    ar >> m_faceWidth;
    ar >> m_maskFileName;
    ar >> m_maskType;
    ar >> m_maskInvert;
    for (int n = readCount(ar); n > 0; --n) {
        COLORREF c;
        ar >> c;
        m_colorMask.push_back(c);
    }
    m_textureProperties.restore(ar);
    m_materialProperties.restore(ar);
    for (int m = readCount(ar); m > 0; --m) {
        DecalFace_c face;
        ar >> face.faceId >> face.params[0] >> face.params[1] >> face.params[2];
        // Older records leave the last three parameters and intParam at 0, because face is made
        // anew on each pass.
        if (v >= kFullFacesFrom) ar >> face.params[3] >> face.params[4] >> face.params[5] >> face.intParam;
        m_decalFaces.push_back(face);
    }
    if (v >= kUnderlyingAppearanceFrom) ar >> m_useUnderlyingAppearance;
    if (v >= kOrigDecalIdFrom) ar >> m_origDecalId;
    if (v >= kMirrorOffsetsFrom) ar >> m_mirrorOffsetX >> m_mirrorOffsetY;
}

void uoDecalProperties::save(CArchive&) const {}

}  // namespace qmdl
