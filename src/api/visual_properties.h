// The colour and material terms of one body's, face's, component's or
// part's visual properties, and an order between two of them so that a host
// can sort or group faces by material.
#pragma once

#include <memory>

#include "api/api_values.h"
#include "platform/export.h"

namespace qmdl {

class moVisualProperties_c;

class QMDL_EXPORT QMXIDLVisualProperties {
public:
    virtual ~QMXIDLVisualProperties() = default;
    // False without a material; true when other has none (or is null, or is
    // not one of the library's objects); else the materials' order.
    virtual bool IsLessThan(QMXIDLVisualProperties* other) = 0;
    // The appearance's second material colour when the material has an
    // appearance, else the visual properties' own colour.
    virtual QMXDLAPIColor GetColor() = 0;
    // The material's factors; 0 without a material.
    virtual float GetTransparency() = 0;
    virtual float GetAmbient() = 0;
    virtual float GetDiffuse() = 0;
    virtual float GetSpecular() = 0;
    virtual float GetShininess() = 0;
    virtual float GetEmission() = 0;
};

class QMDL_EXPORT QMXDLVisualProperties final : public QMXIDLVisualProperties {
public:
    // properties is not owned; it belongs to the document.
    explicit QMXDLVisualProperties(moVisualProperties_c* properties) : m_properties(properties) {}

    bool IsLessThan(QMXIDLVisualProperties* other) override;
    QMXDLAPIColor GetColor() override;
    float GetTransparency() override;
    float GetAmbient() override;
    float GetDiffuse() override;
    float GetSpecular() override;
    float GetShininess() override;
    float GetEmission() override;

    moVisualProperties_c* getVisualProperties() const { return m_properties; }

    // The wrapped properties of an object the host passed in: null for null
    // and for an object of another implementation.
    static moVisualProperties_c* unwrap(QMXIDLVisualProperties* properties);

    // The rule by which bodies, faces, parts and components hand out their
    // visual properties: the first found properties are wrapped and held,
    // and held ones are returned whatever a later lookup finds. Properties
    // kept only for an add-in, not for light-weight rendering, are not
    // wrapped (null is answered and a later call tries again).
    static QMXIDLVisualProperties* wrapOnce(std::unique_ptr<QMXDLVisualProperties>& held,
                                            moVisualProperties_c* found);

private:
    moVisualProperties_c* m_properties;
};

}  // namespace qmdl
