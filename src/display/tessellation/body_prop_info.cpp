/*
 * Loads a body's display record: first the visual properties, read as a shared object, then four
 * ints that hold two plain values, the display mode and the hidden-line quality.
 */
#include "display/tessellation/body_prop_info.h"

#include "display/shared_visual_properties.h"
#include "framework/archive.h"

namespace qmdl {

IMPLEMENT_SERIAL_RECORD(uoBodyPropInfo_c, CObject, VERSIONABLE_SCHEMA | 1)

uoBodyPropInfo_c::uoBodyPropInfo_c(moVisualProperties_c* visualProperties, int value1, displayModeType displayMode,
                                   int value2, hlrDisplayQualityType hlrQuality)
    : m_visualProperties(visualProperties), m_value1(value1), m_displayMode(displayMode), m_value2(value2),
      m_hlrQuality(hlrQuality) {}

void uoBodyPropInfo_c::Serialize(CArchive& ar) {
    if (!ar.IsLoading()) return;
    const uoVisPropsReadScope scope(ar, nullptr);
    m_visualProperties = uoReadSharedVisProps(ar);
    // Both enums have int as their fixed underlying type, so the cast is well defined for every
    // number the archive may hold.
    int value;
    ar >> m_value1 >> value;
    m_displayMode = static_cast<displayModeType>(value);
    ar >> m_value2 >> value;
    m_hlrQuality = static_cast<hlrDisplayQualityType>(value);
}

}  // namespace qmdl
