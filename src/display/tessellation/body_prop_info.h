// The display record of one body in one display state.
#pragma once

#include "framework/object.h"

namespace qmdl {

class moVisualProperties_c;

// How a body is displayed and the quality of its hidden-line view; stored as
// ints, kept as read.
enum displayModeType : int {};
enum hlrDisplayQualityType : int {};

class uoBodyPropInfo_c : public CObject {
    DECLARE_SERIAL(uoBodyPropInfo_c)

public:
    uoBodyPropInfo_c() = default;
    uoBodyPropInfo_c(moVisualProperties_c* visualProperties, int value1, displayModeType displayMode, int value2,
                     hlrDisplayQualityType hlrQuality);
    // The visual properties are shared: never deleted here.
    ~uoBodyPropInfo_c() override = default;
    uoBodyPropInfo_c(const uoBodyPropInfo_c&) = delete;
    uoBodyPropInfo_c& operator=(const uoBodyPropInfo_c&) = delete;

    moVisualProperties_c* getVisualProperties() const { return m_visualProperties; }
    // For the collection pass of the part that holds the body.
    void setVisualProperties(moVisualProperties_c* props) { m_visualProperties = props; }
    int getValue1() const { return m_value1; }
    displayModeType getDisplayMode() const { return m_displayMode; }
    int getValue2() const { return m_value2; }
    hlrDisplayQualityType getHlrQuality() const { return m_hlrQuality; }

    // Reads only; storing writes nothing.
    void Serialize(CArchive& ar) override;

private:
    moVisualProperties_c* m_visualProperties = nullptr;
    int m_value1 = 1;
    displayModeType m_displayMode = static_cast<displayModeType>(3);
    int m_value2 = 1;
    hlrDisplayQualityType m_hlrQuality = static_cast<hlrDisplayQualityType>(1);
};

}  // namespace qmdl
