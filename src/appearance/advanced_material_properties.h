// A block of shader parameters that a material may own. No document record
// holds one: hosts set it and the conversion of rendering materials builds a
// default one. Its six selector bytes are packed into a 64-bit shader key
// whenever one of them changes.
#pragma once

#include "platform/export.h"
#include "framework/cstring.h"
#include "platform/types.h"

namespace qmdl {

class QMDL_EXPORT uoAdvancedMaterialProperties {
public:
    static constexpr int kSelectors = 6;
    static constexpr int kTriples = 10;
    static constexpr int kFloats = 15;

    uoAdvancedMaterialProperties();
    // The same as the default constructor; the text is not used.
    explicit uoAdvancedMaterialProperties(const CString& text);
    uoAdvancedMaterialProperties(const uoAdvancedMaterialProperties&) = default;
    explicit uoAdvancedMaterialProperties(const uoAdvancedMaterialProperties* other);
    uoAdvancedMaterialProperties& operator=(const uoAdvancedMaterialProperties&) = default;

    // Selector 0 := 6, mode := 8, selector 3 := 5, repacking after each.
    void initAsFlatShader();

    ULONGLONG getShaderKey() const { return m_shaderKey; }
    // i 0..5; 0 for other indexes.
    BYTE getSelector(int i) const { return (i >= 0 && i < kSelectors) ? m_selector[i] : 0; }
    int getMode() const { return m_mode; }
    int getInt1() const { return m_int1; }
    float getSpecularFactor() const { return m_specularFactor; }
    float getShininess() const { return m_shininess; }
    const CString& getTextureName1() const { return m_textureName1; }
    const CString& getTextureName2() const { return m_textureName2; }
    // The unnamed parameters f0..f14 and triple0..triple9; 0.0 and null for
    // other indexes.
    float getFloat(int i) const;
    const float* getTriple(int i) const { return (i >= 0 && i < kTriples) ? m_triple[i] : nullptr; }
    BYTE getByte0() const { return m_byte0; }

private:
    void setSelector(int i, BYTE value);
    void packKey();

    ULONGLONG m_shaderKey = 0;
    BYTE m_selector[kSelectors] = {0, 0, 0, 0, 0, 1};
    int m_mode = 0;
    int m_int1 = 0;
    // In the order of the record: f0 f1 f2, triple0, f3 f4, specular factor,
    // shininess, f5, the two names, triple1, f6..f10, triple2, f11, triple3,
    // f12 f13, triple4..triple8, f14, triple9, byte0.
    float m_f0 = 0.0f, m_f1 = 0.0f, m_f2 = 1.0f;
    float m_f3 = 1.0f, m_f4 = 0.0f;
    float m_specularFactor = 1.0f;
    float m_shininess = 0.31f;
    float m_f5 = 0.01f;
    CString m_textureName1;
    CString m_textureName2;
    float m_f6 = 0.0f, m_f7 = 0.0f, m_f8 = 1.0f, m_f9 = 0.0f, m_f10 = 0.0f;
    float m_f11 = 0.0f;
    float m_f12 = 1.0f, m_f13 = 1.0f;
    float m_f14 = 1.0f;
    // triple3 has no start value of its own: zero.
    float m_triple[kTriples][3] = {
        {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1},
        {1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0},
    };
    BYTE m_byte0 = 0;
};

}  // namespace qmdl
