#include "scene/scene.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "display/node_name.h"
#include "display/shared_visual_properties.h"
#include "framework/archive.h"
#include "foundation/version_registry.h"
#include "scene/owned_map.h"
#include "scene/scene_data.h"
#include "scene/shared_background_dib.h"
#include "scene/wall.h"

namespace qmdl {

namespace {
// restore, in read order.
constexpr int kFifthIgnoredFrom = 5179;
constexpr int kKeyedWallsFrom = 3576;
constexpr int kAmbientOcclusionFrom = 3666;
constexpr int kFitToCameraFrom = 3898;
constexpr int kValueAFrom = 4626;
constexpr int kFlattenFloorFrom = 6184;
constexpr int kValueBFrom = 6210;
constexpr int kValueCFrom = 6239;
constexpr int kSecondXformFrom = 6253;

// The stored wall kinds.
constexpr int kRectWall = 1;
constexpr int kCircleWall = 2;
constexpr int kSphereWall = 3;

// The leaning box of floor orientation 7.
constexpr int kLeaningBox = 7;
constexpr double kLeanAboutY = -0.5235987755983;
constexpr double kLeanAboutX = 0.31415926535898;

persistentData_c g_persistentData;

std::unique_ptr<qmWall_c> newWall(int kind, const CArchive& ar) {
    switch (kind) {
    case kRectWall:
        return std::make_unique<qmRectWall_c>();
    case kCircleWall:
        return std::make_unique<qmCircleWall_c>();
    case kSphereWall:
        return std::make_unique<qmSphereWall_c>();
    default:
        // No wall class to read the bytes that follow.
        throw CArchiveException(CArchiveException::badClass, ar.m_strFileName);
    }
}

void skipInts(CArchive& ar, int n) {
    for (int i = 0; i < n; ++i) {
        DWORD ignored;
        ar >> ignored;
    }
}
}  // namespace

qmScene_c::qmScene_c() = default;

qmScene_c::qmScene_c(const mgBBox_c& box, const mgXform_c& xform, int floorOrient, rqSceneData_c* sceneData)
    : m_box(box), m_floorOrient(floorOrient), m_requiredXform(xform), m_sceneData(sceneData), m_secondXform(xform) {}

qmScene_c::qmScene_c(const qmScene_c& other) { *this = other; }

qmScene_c::~qmScene_c() {
    deleteWalls();
    m_readVisProps.deleteAll();
    delete m_sceneData;
    releaseSceneBackgroundDib();
    m_valueD = 0;
}

void qmScene_c::deleteWalls() noexcept { deleteOwnedValues(m_walls); }

void qmScene_c::setWall(int key, qmWall_c* wall) { setOwnedValue(m_walls, key, wall); }

void qmScene_c::setRQSceneData(rqSceneData_c* sceneData) {
    if (sceneData == m_sceneData) return;
    delete m_sceneData;
    m_sceneData = sceneData;
}

qmScene_c& qmScene_c::operator=(const qmScene_c& other) {
    if (this == &other) return *this;
    // The copies are made first, so that a failure leaves this scene as it was.
    WallMap walls = copyOwnedValues(other.m_walls, [](const qmWall_c& wall) { return wall.createCopy(); });
    deleteWalls();
    m_walls.swap(walls);
    // The copies own their looks; what the old walls read shared goes.
    m_readVisProps.deleteAll();

    m_box = other.m_box;
    m_floorOrient = other.m_floorOrient;
    m_requiredXform = other.m_requiredXform;
    m_secondXform = other.m_secondXform;
    m_hdr = other.m_hdr;
    m_ambientOcclusion = other.m_ambientOcclusion;
    m_floorDir = other.m_floorDir;
    m_floorOffset = other.m_floorOffset;
    m_floorOffsetDir = other.m_floorOffsetDir;
    m_floorRotation = other.m_floorRotation;
    m_envRotation = other.m_envRotation;
    m_transparentShadowFloor = other.m_transparentShadowFloor;
    m_floorReflectivity = other.m_floorReflectivity;
    m_upVectorTimeStamp = other.m_upVectorTimeStamp;
    m_backgroundFitToCameraFOV = other.m_backgroundFitToCameraFOV;
    m_resizeAutomatic = other.m_resizeAutomatic;
    m_editing = other.m_editing;
    m_defaultScene = other.m_defaultScene;
    m_valueA = other.m_valueA;

    setRQSceneData(nullptr);
    releaseSceneBackgroundDib();
    return *this;
}

void qmScene_c::assign(const qmScene_c* other) {
    if (other && other != this) *this = *other;
}

diBitmap_c* qmScene_c::getSceneBackgroundDib() const {
    return m_backgroundPicture ? m_backgroundPicture->bitmap() : nullptr;
}

void qmScene_c::releaseSceneBackgroundDib() {
    qmSharedBackgroundDib_c::release(m_backgroundPicture);
    m_backgroundPicture = nullptr;
}

persistentData_c& qmScene_c::getPersistentData() { return g_persistentData; }

void qmScene_c::restore(CArchive& ar) {
    if (!ar.IsLoading()) return;
    const int v = getArchiveVersion(ar);
    // Walls may share visual properties with each other and with holders read
    // before: a holder around the scene that collects them frees them, else
    // the scene does.
    const uoVisPropsReadScope visProps(ar, &m_readVisProps);
    // A node name that nobody keeps: the archive frees it.
    ar.ReadObject(RUNTIME_CLASS(moNodeName_c), CArchive::Take::none);
    // Values the library does not use.
    skipInts(ar, 3);
    if (v >= kFifthIgnoredFrom) skipInts(ar, 1);
    skipInts(ar, 3);
    // The scene data.
    setRQSceneData(static_cast<rqSceneData_c*>(ar.ReadObject(RUNTIME_CLASS(rqSceneData_c))));
    readWalls(ar, v);
    // The box, the floor orientation and the required transform.
    m_box.restore(ar);
    ar >> m_floorOrient;
    m_requiredXform.restore(ar);
    // An object of any class that nobody keeps.
    ar.ReadObject(nullptr, CArchive::Take::none);
    // The floor and environment settings.
    ar >> m_floorDir >> m_floorOffset >> m_floorOffsetDir >> m_floorRotation >> m_envRotation;
    ar >> m_transparentShadowFloor >> m_floorReflectivity >> m_resizeAutomatic;
    if (v >= kAmbientOcclusionFrom) ar >> m_ambientOcclusion;
    if (v >= kFitToCameraFrom) ar >> m_backgroundFitToCameraFOV;
    if (v >= kValueAFrom) ar >> m_valueA;
    if (v >= kFlattenFloorFrom) ar >> m_flattenFloor >> m_environmentSize;
    if (v >= kValueBFrom) ar >> m_valueB;
    if (v >= kValueCFrom) ar >> m_valueC;
    if (v >= kSecondXformFrom) m_secondXform.restore(ar);
}

// The count bounds a loop that the data must feed: every wall reads at
// least its own fields, so nothing is reserved from it.
void qmScene_c::readWalls(CArchive& ar, int v) {
    DWORD n;
    ar >> n;
    for (DWORD i = 0; i < n; ++i) {
        DWORD key = i;
        if (v >= kKeyedWallsFrom) ar >> key;
        int kind;
        ar >> kind;
        std::unique_ptr<qmWall_c> wall = newWall(kind, ar);
        wall->Serialize(ar);
        setWall(static_cast<int>(key), wall.release());
    }
}

void qmScene_c::getFloorLocation(mgPoint_c& point, mgVector_c& normal) const {
    const mgPoint_c c = m_box.center();
    point = mgPoint_c(c.x(), c.y(), m_box.low().z()) * m_requiredXform;
    normal = mgVector_c(0.0, 0.0, 1.0) * m_requiredXform;
}

float qmScene_c::getFloorRadius() const {
    return static_cast<float>(std::min(m_box.width(), m_box.depth()) / 2.0);
}

mgBBox_c qmScene_c::getSceneBounds(const mgXform_c& T) const {
    mgPoint_c lo = m_box.low();
    mgPoint_c hi = m_box.high();
    mgXform_c R = m_requiredXform;
    if (isCubical() && m_floorOrient == kLeaningBox) {
        R = R.inverse() * T.inverse();
        // The leaning box is centred on the origin, which the bounds always hold.
        double l[3] = {0.0, 0.0, 0.0};
        double h[3] = {0.0, 0.0, 0.0};
        const auto* cubical = dynamic_cast<const qmCubicalScene_c*>(this);
        for (int k = 0; cubical && k < 6; ++k) {
            mgPoint_c corners[4];
            cubical->computeWallCorners(k, corners);
            for (const mgPoint_c& p : corners)
                for (int a = 0; a < 3; ++a) {
                    l[a] = std::min(l[a], p.component(a));
                    h[a] = std::max(h[a], p.component(a));
                }
        }
        lo = mgPoint_c(l);
        hi = mgPoint_c(h);
    }
    // Every corner of the box: a rotation moves the extremes off the two
    // diagonal corners.
    double l[3], h[3];
    for (int i = 0; i < 8; ++i) {
        const mgPoint_c corner(i & 1 ? hi.x() : lo.x(), i & 2 ? hi.y() : lo.y(), i & 4 ? hi.z() : lo.z());
        const mgPoint_c p = corner * R;
        for (int a = 0; a < 3; ++a) {
            l[a] = i == 0 ? p.component(a) : std::min(l[a], p.component(a));
            h[a] = i == 0 ? p.component(a) : std::max(h[a], p.component(a));
        }
    }
    return mgBBox_c(mgPoint_c(l), mgPoint_c(h));
}

void qmCubicalScene_c::computeWallCorners(int k, mgPoint_c corners[4]) const {
    if (k < 0 || k > 5) return;
    const double W = m_box.width(), D = m_box.depth(), H = m_box.height();
    if (m_floorOrient != kLeaningBox) {
        const mgPoint_c L = m_box.low(), U = m_box.high();
        switch (k) {
        case 0:
            corners[0] = {L.x(), L.y() + D, L.z()};
            corners[1] = {L.x() + W, L.y() + D, L.z()};
            corners[2] = {L.x() + W, L.y(), L.z()};
            corners[3] = L;
            break;
        case 1:
            corners[0] = U;
            corners[1] = {U.x() - W, U.y(), U.z()};
            corners[2] = {U.x() - W, U.y() - D, U.z()};
            corners[3] = {U.x(), U.y() - D, U.z()};
            break;
        case 2:
            corners[0] = {L.x(), L.y(), L.z() + H};
            corners[1] = {L.x(), L.y() + D, L.z() + H};
            corners[2] = {L.x(), L.y() + D, L.z()};
            corners[3] = L;
            break;
        case 3:
            corners[0] = U;
            corners[1] = {U.x(), U.y() - D, U.z()};
            corners[2] = {U.x(), U.y() - D, U.z() - H};
            corners[3] = {U.x(), U.y(), U.z() - H};
            break;
        case 4:
            corners[0] = {U.x() - W, U.y(), U.z()};
            corners[1] = U;
            corners[2] = {U.x(), U.y(), U.z() - H};
            corners[3] = {U.x() - W, U.y(), U.z() - H};
            break;
        case 5:
            corners[0] = {L.x() + W, L.y(), L.z() + H};
            corners[1] = {L.x(), L.y(), L.z() + H};
            corners[2] = L;
            corners[3] = {L.x() + W, L.y(), L.z()};
            break;
        }
        return;
    }
    // A box of half extents a (x), b (y, from the height) and c (z, from the
    // depth) about the origin, leant back and lifted.
    const double a = W * 0.5, b = H * 0.5, c = D * 0.5;
    static const int signs[6][4][3] = {
        {{-1, -1, +1}, {-1, -1, -1}, {+1, -1, -1}, {+1, -1, +1}},
        {{-1, +1, -1}, {-1, +1, +1}, {+1, +1, +1}, {+1, +1, -1}},
        {{-1, -1, +1}, {-1, +1, +1}, {-1, +1, -1}, {-1, -1, -1}},
        {{+1, -1, -1}, {+1, +1, -1}, {+1, +1, +1}, {+1, -1, +1}},
        {{-1, -1, -1}, {-1, +1, -1}, {+1, +1, -1}, {+1, -1, -1}},
        {{+1, -1, +1}, {+1, +1, +1}, {-1, +1, +1}, {-1, -1, +1}},
    };
    const mgXform_c lean = mg_RotateXform(kLeanAboutY, mgVector_c(0.0, 1.0, 0.0)) *
                           mg_RotateXform(kLeanAboutX, mgVector_c(1.0, 0.0, 0.0));
    const double s = m_floorOffsetDir == 0 ? m_floorOffset : -m_floorOffset;
    for (int i = 0; i < 4; ++i) {
        const int* sg = signs[k][i];
        mgPoint_c p = mgPoint_c(sg[0] * a, sg[1] * b, sg[2] * c) * lean;
        p.set_y(p.y() + (H / 6.0 - s));
        corners[i] = p;
    }
}

void qmCubicalScene_c::mappedWallCorners(int k, mgPoint_c corners[4]) const {
    computeWallCorners(k, corners);
    for (int i = 0; i < 4; ++i) corners[i] *= m_requiredXform;
}

void qmCubicalScene_c::wallFrame(const mgPoint_c corners[4], mgVector_c& normal, mgVector_c& up) const {
    double m[3];
    for (int a = 0; a < 3; ++a)
        m[a] = (corners[0].component(a) + corners[1].component(a) + corners[2].component(a) +
                corners[3].component(a)) /
               4.0;
    const mgPoint_c centre = m_box.center() * m_requiredXform;
    const mgUnitVector_c n = mg_Normalise(centre - mgPoint_c(m));
    normal = n;
    const mgVector_c yAxis(0.0, 1.0, 0.0);
    // The dot product truncated toward zero: only a normal along y itself
    // takes the z axis as up (a NaN from a broken box takes neither).
    const double along = std::trunc(n % yAxis);
    up = along == 1.0 || along == -1.0 ? mgVector_c(0.0, 0.0, 1.0) : n * yAxis;
}

void qmCubicalScene_c::populateWalls() {
    for (int k = 0; k < 6; ++k) {
        mgPoint_c corners[4];
        mappedWallCorners(k, corners);
        mgVector_c normal, up;
        wallFrame(corners, normal, up);
        setWall(k, new qmRectWall_c(corners, normal, up));
    }
    updateWallMaterialProps();
}

void qmCubicalScene_c::updateWalls() {
    if (getFlattenFloor() != 0) return;
    for (auto& [key, wall] : m_walls) {
        // The file chose the kinds and the keys: only the rectangle walls of
        // the six faces have corners to recompute.
        if (key < 0 || key > 5 || !wall->isRectWall()) continue;
        mgPoint_c corners[4];
        mappedWallCorners(key, corners);
        mgVector_c normal, up;
        wallFrame(corners, normal, up);
        static_cast<qmRectWall_c*>(wall)->setGeometry(corners, normal, up);
    }
}

void qmSphericalScene_c::computeFloorDimension(mgPoint_c& centre, double& radius) const {
    radius = std::max(m_box.width(), m_box.depth()) / 2.0;
    const mgPoint_c c = m_box.center();
    centre = mgPoint_c(c.x(), c.y(), m_box.low().z());
}

void qmSphericalScene_c::populateWalls() {
    mgPoint_c centre;
    double radius;
    computeFloorDimension(centre, radius);
    setWall(0, new qmCircleWall_c(centre * m_requiredXform, radius));
}

void qmSphericalScene_c::updateWalls() {
    const auto found = m_walls.find(0);
    if (found == m_walls.end() || !found->second->isCircleWall()) return;
    mgPoint_c centre;
    double radius;
    computeFloorDimension(centre, radius);
    auto* disc = static_cast<qmCircleWall_c*>(found->second);
    disc->setRadius(radius);
    disc->setCenter(centre * m_requiredXform);
}

}  // namespace qmdl
