#include "scene/wall.h"

#include <memory>

#include "appearance/material_properties.h"
#include "appearance/visual_properties.h"
#include "display/shared_visual_properties.h"
#include "framework/archive.h"
#include "foundation/version_registry.h"
#include "scene/rq_material_properties.h"

namespace qmdl {

namespace {
// The base part, in read order.
constexpr int kAppearanceModelFrom = 4479;  // older walls hold a rendering material
constexpr int kReflectiveFrom = 3909;
// The circle and sphere walls.
constexpr int kShapeFrom = 6184;
constexpr int kCircleExtraFrom = 6210;

// The colours of visual properties made from a rendering material.
constexpr COLORREF kConvertedColor = 255;

void toFloats(const mgVector_c& v, float* out) { v.get(out); }

// A copy of visual properties that keeps the material's advanced block,
// which the material's assignment leaves out.
moVisualProperties_c* copyVizProp(const moVisualProperties_c& viz) {
    std::unique_ptr<moVisualProperties_c> copy(viz.copy());
    const uoMaterialProperties* from = viz.getMatProps();
    uoMaterialProperties* to = copy->getMatProps();
    if (from && to && from->getAdvancedMaterialProperties())
        to->setAdvancedMaterialProperties(*from->getAdvancedMaterialProperties());
    return copy.release();
}

// Inside a scene, visual properties are taken as shared and recorded in the
// collection of the scene or of the holder around it, which frees them; a
// wall read on its own (nothing collects) takes them.
moVisualProperties_c* readVizProp(CArchive& ar, bool& owned) {
    owned = !uoVisPropsReadScope::collection(ar);
    if (!owned) return uoReadSharedVisProps(ar);
    moVisualProperties_c* viz = nullptr;
    ar >> viz;
    return viz;
}
}  // namespace

IMPLEMENT_DYNAMIC(qmWall_c, CObject)
IMPLEMENT_DYNAMIC(qmRectWall_c, qmWall_c)
IMPLEMENT_DYNAMIC(qmCircleWall_c, qmWall_c)
IMPLEMENT_DYNAMIC(qmSphereWall_c, qmWall_c)

qmWall_c::qmWall_c(const qmWall_c& other) : CObject() { *this = other; }

qmWall_c& qmWall_c::operator=(const qmWall_c& other) {
    if (this == &other) return *this;
    // Copies first, so that a failure leaves this wall as it was.
    std::unique_ptr<moVisualProperties_c> viz(other.m_vizProp ? copyVizProp(*other.m_vizProp) : nullptr);
    std::unique_ptr<moRQMaterialProperties_c> legacy(
        other.m_legacyMaterial ? new moRQMaterialProperties_c(*other.m_legacyMaterial) : nullptr);
    replaceVizProp(viz.release(), true);
    setRQMatProp(legacy.release());
    m_visible = other.m_visible;
    m_reflective = other.m_reflective;
    m_value = other.m_value;
    return *this;
}

qmWall_c::~qmWall_c() {
    if (m_ownsVizProp) delete m_vizProp;
    delete m_legacyMaterial;
}

void qmWall_c::replaceVizProp(moVisualProperties_c* viz, bool owned) {
    if (viz != m_vizProp && m_ownsVizProp) delete m_vizProp;
    m_vizProp = viz;
    m_ownsVizProp = owned;
}

void qmWall_c::setRQMatProp(moRQMaterialProperties_c* material) {
    if (material == m_legacyMaterial) return;
    delete m_legacyMaterial;
    m_legacyMaterial = material;
}

moVisualProperties_c* qmWall_c::convert(moRQMaterialProperties_c& material) {
    // The material is held until the visual properties that take it exist.
    auto made = std::make_unique<uoMaterialProperties>();
    auto viz = std::make_unique<moVisualProperties_c>(kConvertedColor, kConvertedColor, kConvertedColor, made.get());
    made.release();
    material.createVizProp(viz.get());
    return viz.release();
}

moVisualProperties_c* qmWall_c::getVizProp() {
    if (!m_vizProp && m_legacyMaterial) replaceVizProp(convert(*m_legacyMaterial), true);
    return m_vizProp;
}

void qmWall_c::Serialize(CArchive& ar) {
    if (!ar.IsLoading()) return;
    const int v = getArchiveVersion(ar);
    if (v < kAppearanceModelFrom) {
        // The material is converted and dropped: it stays the archive's, so
        // walls that share it through a back-reference all read it intact.
        auto* legacy = static_cast<moRQMaterialProperties_c*>(
            ar.ReadObject(RUNTIME_CLASS(moRQMaterialProperties_c), CArchive::Take::none));
        if (legacy) replaceVizProp(convert(*legacy), true);
    }
    ar >> m_visible;
    if (v >= kReflectiveFrom) ar >> m_reflective;
    if (v >= kAppearanceModelFrom) {
        bool owned = true;
        moVisualProperties_c* viz = readVizProp(ar, owned);
        replaceVizProp(viz, owned);
        ar >> m_value;
    }
}

qmRectWall_c::qmRectWall_c(const mgPoint_c corners[4], const mgVector_c& normal, const mgVector_c& up) {
    setGeometry(corners, normal, up);
}

qmRectWall_c& qmRectWall_c::operator=(const qmRectWall_c& other) {
    qmWall_c::operator=(other);
    copyGeometry(other);
    return *this;
}

void qmRectWall_c::copyGeometry(const qmRectWall_c& other) {
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) m_corners[i][k] = other.m_corners[i][k];
    for (int k = 0; k < 3; ++k) {
        m_normal[k] = other.m_normal[k];
        m_up[k] = other.m_up[k];
    }
}

void qmRectWall_c::setGeometry(const mgPoint_c corners[4], const mgVector_c& normal, const mgVector_c& up) {
    for (int i = 0; i < 4; ++i) toFloats(corners[i], m_corners[i]);
    toFloats(normal, m_normal);
    toFloats(up, m_up);
}

void qmRectWall_c::Serialize(CArchive& ar) {
    qmWall_c::Serialize(ar);
    if (ar.IsStoring()) {
        for (const auto& corner : m_corners)
            for (float c : corner) ar << c;
        for (int k = 0; k < 3; ++k) ar << m_normal[k] << m_up[k];
        return;
    }
    for (auto& corner : m_corners)
        for (float& c : corner) ar >> c;
    for (int k = 0; k < 3; ++k) ar >> m_normal[k] >> m_up[k];
}

qmCircleWall_c::qmCircleWall_c(const mgPoint_c& centre, double radius) : m_radius(radius) { setCenter(centre); }

qmCircleWall_c& qmCircleWall_c::operator=(const qmCircleWall_c& other) {
    qmWall_c::operator=(other);
    copyCentre(other);
    m_radius = other.m_radius;
    return *this;
}

void qmCircleWall_c::copyCentre(const qmCircleWall_c& other) {
    for (int k = 0; k < 3; ++k) m_centre[k] = other.m_centre[k];
}

void qmCircleWall_c::setCenter(const mgPoint_c& centre) { toFloats(centre, m_centre); }

void qmCircleWall_c::Serialize(CArchive& ar) {
    qmWall_c::Serialize(ar);
    if (!ar.IsLoading()) return;
    const int v = getArchiveVersion(ar);
    if (v >= kShapeFrom) ar >> m_centre[0] >> m_centre[1] >> m_centre[2] >> m_radius;
    if (v >= kCircleExtraFrom) ar >> m_extra;
}

void qmSphereWall_c::Serialize(CArchive& ar) {
    qmWall_c::Serialize(ar);
    if (!ar.IsLoading()) return;
    if (getArchiveVersion(ar) >= kShapeFrom) {
        m_centre.restore(ar);
        ar >> m_radius;
    }
}

}  // namespace qmdl
