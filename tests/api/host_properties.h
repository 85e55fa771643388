// A host's own implementation of the visual-properties interface: objects
// of another implementation that the library must treat as none.
#pragma once

#include "api/visual_properties.h"

namespace qmdl::test {

class HostProperties : public QMXIDLVisualProperties {
public:
    bool IsLessThan(QMXIDLVisualProperties*) override { return false; }
    QMXDLAPIColor GetColor() override { return QMXDLAPIColor(0); }
    float GetTransparency() override { return 0; }
    float GetAmbient() override { return 0; }
    float GetDiffuse() override { return 0; }
    float GetSpecular() override { return 0; }
    float GetShininess() override { return 0; }
    float GetEmission() override { return 0; }
};

}  // namespace qmdl::test
