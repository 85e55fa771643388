/*
 * Loads one appearance record from an archive and copies such objects in memory. Loading takes the
 * fields in stream order behind version gates, so a field that an older record lacks keeps the
 * value the object already had. Assignment leaves the material's user values out; copy() builds on
 * assignment and then adds them.
 */
#include "appearance/visual_properties.h"

#include "foundation/version_registry.h"
#include "framework/archive.h"

namespace qmdl {

IMPLEMENT_SERIAL_RECORD(moVisualProperties_c, CObject, VERSIONABLE_SCHEMA | 1)

namespace {

// Version gates, in read order. Each colour has a version of its own; the
// stream holds them in this order whatever the version.
constexpr int kFaceColorFrom = 145;
constexpr int kWireColorFrom = 212;
constexpr int kHlrColorFrom = 173;
constexpr int kStoredHlrColorKeptFrom = 174;  // below: the default, and a face colour equal to it is 0
constexpr int kText1From = 2860;
constexpr int kUseInLWRenderingFrom = 2900;
constexpr int kText2From = 2902;
constexpr int kValue1From = 3506;
constexpr int kDroppedValueFrom = 3669;  // up to value2
constexpr int kValue2From = 4178;
constexpr int kValue3From = 5196;

}  // namespace

moVisualProperties_c::moVisualProperties_c() : m_material(std::make_unique<uoMaterialProperties>()) {}

moVisualProperties_c::moVisualProperties_c(COLORREF faceColor, COLORREF wireColor, COLORREF hlrColor,
                                           uoMaterialProperties* material)
    : m_faceColor(faceColor), m_wireColor(wireColor), m_hlrColor(hlrColor), m_material(material) {}

moVisualProperties_c::~moVisualProperties_c() { m_material.reset(); }

moVisualProperties_c& moVisualProperties_c::operator=(const moVisualProperties_c& other) {
    if (&other == this) return *this;
    // Copying a string may allocate and throw, so both go into locals before any member changes;
    // the moves further down only hand them over.
    CString text1 = other.m_text1;
    CString text2 = other.m_text2;
    // When both objects hold a material, the held one is assigned in place, so a pointer obtained
    // earlier from getMatProps() stays valid.
    if (!other.m_material)
        m_material.reset();
    else if (m_material)
        *m_material = *other.m_material;
    else
        m_material = std::make_unique<uoMaterialProperties>(*other.m_material);
    // Nothing below can fail.
    m_faceColor = other.m_faceColor;
    m_wireColor = other.m_wireColor;
    m_hlrColor = other.m_hlrColor;
    m_state = other.m_state;
    m_secondColor = other.m_secondColor;
    m_aux3 = other.m_aux3;
    m_text1 = std::move(text1);
    m_validOnlyForAddin = other.m_validOnlyForAddin;
    m_text2 = std::move(text2);
    m_useInLWRendering = other.m_useInLWRendering;
    m_value1 = other.m_value1;
    m_value2 = other.m_value2;
    m_value3 = other.m_value3;
    return *this;
}

moVisualProperties_c* moVisualProperties_c::copy() const {
    auto result = std::make_unique<moVisualProperties_c>();
    *result = *this;
    if (m_material && m_material->getUserValues() && result->m_material)
        result->m_material->copyUserValuesFrom(*m_material);
    return result.release();
}

int moVisualProperties_c::getAux(int i) const {
    switch (i) {
    case 1: return m_aux1;
    case 2: return m_aux2;
    case 3: return m_aux3;
    case 4: return m_aux4;
    case 5: return m_aux5;
    default: return 0;
    }
}

void moVisualProperties_c::Serialize(CArchive& ar) {
    if (ar.IsStoring()) return;
    const int v = getArchiveVersion(ar);
    // The gates do not rise with the read order: a version 180 record holds the face and
    // hidden-line colours but no wire colour.
    if (v >= kFaceColorFrom) ar >> m_faceColor;
    if (v >= kWireColorFrom) ar >> m_wireColor;
    if (v >= kHlrColorFrom) ar >> m_hlrColor;
    // The record always holds a material; one made without gets one here.
    if (!m_material) m_material = std::make_unique<uoMaterialProperties>();
    // The material has no gate: it is read at every version, between the colours and the strings.
    m_material->restore(ar);
    // At version 173 the stored hidden-line colour is still read above, to move the stream on, and
    // is then replaced here. A face colour of 0xC0C0C0 becomes 0.
    if (v < kStoredHlrColorKeptFrom) {
        m_hlrColor = kDefaultColor;
        if (m_faceColor == m_hlrColor) m_faceColor = 0;
    }
    if (v >= kText1From) ar >> m_text1 >> m_validOnlyForAddin;
    if (v >= kUseInLWRenderingFrom) ar >> m_useInLWRendering;
    if (v >= kText2From) ar >> m_text2;
    if (v >= kValue1From) ar >> m_value1;
    // A version 4000 record has an int here that must be consumed, or the next read from the
    // archive would start too early; m_value2 stays unchanged.
    if (v >= kDroppedValueFrom && v < kValue2From) {
        int dropped;
        ar >> dropped;
    } else if (v >= kValue2From) {
        ar >> m_value2;
    }
    if (v >= kValue3From) ar >> m_value3;
}

}  // namespace qmdl
