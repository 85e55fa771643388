/*
 * Answers a host's colour and material queries by reading the wrapped properties at each call; no
 * values are cached here. Material lookups share one helper that accepts null, so absent
 * properties and an absent material give the same result. wrapOnce fills a caller's holder only
 * while it is empty.
 */
#include "api/visual_properties.h"

#include "appearance/appearance_properties.h"
#include "appearance/material_properties.h"
#include "appearance/visual_properties.h"

namespace qmdl {
namespace {

const uoMaterialProperties* MaterialOf(const moVisualProperties_c* properties) {
    return properties ? properties->getMatProps() : nullptr;
}

// The getter is a template argument, so each factor gets its own instance; its double result is
// narrowed to float.
template <double (uoMaterialProperties::*Factor)() const>
float FactorOf(const moVisualProperties_c* properties) {
    const uoMaterialProperties* material = MaterialOf(properties);
    return material ? static_cast<float>((material->*Factor)()) : 0.0f;
}

}  // namespace

moVisualProperties_c* QMXDLVisualProperties::unwrap(QMXIDLVisualProperties* properties) {
    // The cast yields null for a null pointer too, so that case needs no test of its own.
    auto* ours = dynamic_cast<QMXDLVisualProperties*>(properties);
    return ours ? ours->m_properties : nullptr;
}

QMXIDLVisualProperties* QMXDLVisualProperties::wrapOnce(std::unique_ptr<QMXDLVisualProperties>& held,
                                                        moVisualProperties_c* found) {
    if (!held && found) {
        // Both conditions are needed to refuse: add-in-only properties that light-weight rendering
        // should use are still wrapped.
        if (!found->shouldUseInLWRendering() && found->isValidOnlyForAddin()) return nullptr;
        held = std::make_unique<QMXDLVisualProperties>(found);
    }
    return held.get();
}

bool QMXDLVisualProperties::IsLessThan(QMXIDLVisualProperties* other) {
    const uoMaterialProperties* a = MaterialOf(m_properties);
    // Tested before the other side, so two objects without a material compare false both ways, as
    // a strict order for sorting requires.
    if (!a) return false;
    const uoMaterialProperties* b = MaterialOf(unwrap(other));
    if (!b) return true;
    return a->isLessThan(b, false);
}

QMXDLAPIColor QMXDLVisualProperties::GetColor() {
    COLORREF c = m_properties->getColor();
    const uoMaterialProperties* material = MaterialOf(m_properties);
    if (material && material->getGMAppProps()) c = material->getGMAppProps()->getMaterialColor2();
    return QMXDLAPIColor(static_cast<int>(c));
}

float QMXDLVisualProperties::GetTransparency() { return FactorOf<&uoMaterialProperties::getTransparency>(m_properties); }
float QMXDLVisualProperties::GetAmbient() { return FactorOf<&uoMaterialProperties::getAmbient>(m_properties); }
float QMXDLVisualProperties::GetDiffuse() { return FactorOf<&uoMaterialProperties::getDiffuse>(m_properties); }
float QMXDLVisualProperties::GetSpecular() { return FactorOf<&uoMaterialProperties::getSpecular>(m_properties); }
float QMXDLVisualProperties::GetShininess() { return FactorOf<&uoMaterialProperties::getShininess>(m_properties); }
float QMXDLVisualProperties::GetEmission() { return FactorOf<&uoMaterialProperties::getEmission>(m_properties); }

}  // namespace qmdl
