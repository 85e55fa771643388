#include "appearance/advanced_material_properties.h"

namespace qmdl {

namespace {

// Bit positions of the selectors in the low word of the key. Selectors are
// not masked: a value wider than its field spills into the next one.
constexpr int kSelectorShift[uoAdvancedMaterialProperties::kSelectors] = {0, 5, 8, 11, 14, 16};

}  // namespace

uoAdvancedMaterialProperties::uoAdvancedMaterialProperties() { packKey(); }

uoAdvancedMaterialProperties::uoAdvancedMaterialProperties(const CString&) : uoAdvancedMaterialProperties() {}

uoAdvancedMaterialProperties::uoAdvancedMaterialProperties(const uoAdvancedMaterialProperties* other)
    : uoAdvancedMaterialProperties() {
    if (other) *this = *other;
}

void uoAdvancedMaterialProperties::initAsFlatShader() {
    setSelector(0, 6);
    m_mode = 8;
    setSelector(3, 5);
}

float uoAdvancedMaterialProperties::getFloat(int i) const {
    const float values[kFloats] = {m_f0, m_f1, m_f2, m_f3, m_f4, m_f5, m_f6, m_f7,
                                   m_f8, m_f9, m_f10, m_f11, m_f12, m_f13, m_f14};
    return (i >= 0 && i < kFloats) ? values[i] : 0.0f;
}

void uoAdvancedMaterialProperties::setSelector(int i, BYTE value) {
    m_selector[i] = value;
    packKey();
}

void uoAdvancedMaterialProperties::packKey() {
    ULONGLONG low = 0;
    for (int i = 0; i < kSelectors; ++i) low |= static_cast<ULONGLONG>(m_selector[i]) << kSelectorShift[i];
    m_shaderKey = (m_shaderKey & 0xFFFFFFFF00000000ull) | (low & 0xFFFFFFFFull);
}

}  // namespace qmdl
