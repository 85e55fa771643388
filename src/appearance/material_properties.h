// The named material of a face, body, component or wall: names, lighting
// factors, use switches and three optional owned parts (texture mapping,
// shader parameters, real-time appearance). Its owner reads it in place with
// restore; it never stands behind an object tag.
#pragma once

#include "platform/export.h"
#include <memory>

#include "appearance/advanced_material_properties.h"
#include "appearance/appearance_properties.h"
#include "appearance/material_texture_properties.h"
#include "appearance/user_property.h"
#include "framework/cstring.h"

namespace qmdl {

class CArchive;

class QMDL_EXPORT uoMaterialProperties : public moUserProperty_c {
public:
    uoMaterialProperties() = default;
    uoMaterialProperties(CString userName, CString idName, double ambient, double diffuse, double specular,
                         double shininess, double transparency, double emission);
    // Copies as the assignment does: the shader parameters and the user
    // values are not copied.
    uoMaterialProperties(const uoMaterialProperties& other);
    // Names, factors, switches and classification; the texture and the
    // appearance as new copies (or none). The shader parameters, the API flag
    // and the user values stay. Either everything is copied or, when a copy
    // fails, nothing has changed.
    uoMaterialProperties& operator=(const uoMaterialProperties& other);
    ~uoMaterialProperties() override;

    const CString& getIdName() const { return m_idName; }
    void setIdName(const CString& name) { m_idName = name; }
    const CString& getUserName() const { return m_userName; }
    void setUserName(const CString& name) { m_userName = name; }
    CString getClassification() const { return m_classification; }
    void setClassification(CString c) { m_classification = std::move(c); }

    double getAmbient() const { return m_ambient; }
    void setAmbient(double v) { m_ambient = v; }
    double getDiffuse() const { return m_diffuse; }
    void setDiffuse(double v) { m_diffuse = v; }
    double getSpecular() const { return m_specular; }
    void setSpecular(double v) { m_specular = v; }
    double getShininess() const { return m_shininess; }
    void setShininess(double v) { m_shininess = v; }
    double getTransparency() const { return m_transparency; }
    // Values below 0.00001 are 0.0.
    void setTransparency(double t);
    double getEmission() const { return m_emission; }
    void setEmission(double v) { m_emission = v; }

    int getUseAdvancedGraphics() const { return m_useAdvancedGraphics; }
    void setUseAdvancedGraphics(int v) { m_useAdvancedGraphics = v; }
    int getUseDefinedTexture() const { return m_useDefinedTexture; }
    void setUseDefinedTexture(int v) { m_useDefinedTexture = v; }
    int getUseDefinedShader() const { return m_useDefinedShader; }
    void setUseDefinedShader(int v) { m_useDefinedShader = v; }
    int getUseDefinedColor() const { return m_useDefinedColor; }
    void setUseDefinedColor(int v) { m_useDefinedColor = v; }
    int getUseDefinedHatch() const { return m_useDefinedHatch; }
    void setUseDefinedHatch(int v) { m_useDefinedHatch = v; }
    int getUseNewShaders() const { return m_useNewShaders; }
    void setUseNewShaders(int v) { m_useNewShaders = v; }

    // The parts: null when absent. The setters keep a copy of their argument.
    const uoMaterialTextureProperties* getTexture() const { return m_texture.get(); }
    void setTexture(const uoMaterialTextureProperties& texture);
    // Deletes the texture; then a user name that names a software texture
    // shader is cleared. Nothing when there is no texture.
    void removeTexture();
    const uoAdvancedMaterialProperties* getAdvancedMaterialProperties() const { return m_advanced.get(); }
    void setAdvancedMaterialProperties(const uoAdvancedMaterialProperties& advanced);
    void removeAdvancedMaterialProperties() { m_advanced.reset(); }
    const uoGMAppearanceProperties* getGMAppProps() const { return m_appearance.get(); }
    void setGMAppProps(const uoGMAppearanceProperties& appearance);
    void removeGMAppProps() { m_appearance.reset(); }

    int IsSetByAPI() const { return m_propertiesSetByAPI; }
    void Set_PropertiesSetByAPI(int v) { m_propertiesSetByAPI = v; }

    // 1 when the user name is "texture", "thread" or "weldment" in any case.
    int hasSoftwareTextureShader() const;

    // An id name "prefix|name" or "prefix|name|index". index is -1 unless a
    // decimal int follows the second bar; name and prefix stay as they were
    // for a name without a bar. A number outside int leaves index -1.
    static void parseIDNameForMaterialInfo(CString idName, CString& name, CString& prefix, int& index);

    // Names, factors and switches exactly, and equal textures and
    // appearances; the shader parameters, the API flag and the user values
    // take no part.
    bool hasSameProperties(const uoMaterialProperties& other) const;
    // The same properties and, when both have an appearance, equal ids.
    bool operator==(const uoMaterialProperties& other) const;
    bool operator!=(const uoMaterialProperties& other) const { return !(*this == other); }
    // The first difference decides. Texture and appearance comparisons work
    // within a tolerance, so this is no strict weak order: never a
    // comparator of sorted containers.
    bool isLessThan(const uoMaterialProperties* other, bool ignoreAppearanceId) const;
    bool operator<(const uoMaterialProperties& other) const { return isLessThan(&other, false); }

    // Reads the record, validates it and reads the user values.
    void restore(CArchive& ar);
    // A material with a negative factor is reset to the defaults (names,
    // factors, switches, texture and appearance).
    void validate();

private:
    CString m_idName;
    CString m_userName;
    CString m_classification;
    double m_ambient = 1.0;
    double m_diffuse = 1.0;
    double m_specular = 1.0;
    double m_shininess = 0.3125;
    double m_transparency = 0.0;
    double m_emission = 0.0;
    int m_useAdvancedGraphics = 1;
    int m_useDefinedTexture = 0;
    int m_useDefinedShader = 1;
    int m_useDefinedColor = 1;
    int m_useDefinedHatch = 1;
    int m_useNewShaders = 1;
    std::unique_ptr<uoMaterialTextureProperties> m_texture;
    std::unique_ptr<uoAdvancedMaterialProperties> m_advanced;
    std::unique_ptr<uoGMAppearanceProperties> m_appearance;
    int m_propertiesSetByAPI = 0;
};

}  // namespace qmdl
