// One body of a part: its faces (owned, in the array), its decals and its
// display records per display state.
#pragma once

#include <memory>
#include <vector>

#include "display/tessellation/body_prop_info.h"
#include "display/tessellation/display_state_map.h"
#include "display/tessellation/tess_data_reads.h"
#include "foundation/object_array.h"

namespace qmdl {

class moVisualProperties_c;
class suCollectedObjects;
class uoDecalProperties;
class uoTempFaceTessData_c;

class uoTempBodyTessData_c : public suObArray {
    DECLARE_SERIAL(uoTempBodyTessData_c)

public:
    uoTempBodyTessData_c();
    // Deletes the faces, the decals and the display records (never their
    // visual properties, which are shared).
    ~uoTempBodyTessData_c() override;
    uoTempBodyTessData_c(const uoTempBodyTessData_c&) = delete;
    uoTempBodyTessData_c& operator=(const uoTempBodyTessData_c&) = delete;

    // Face i, or null (a null element of the array).
    uoTempFaceTessData_c* getFace(int i) const;
    int getBodyFlag() const { return m_bodyFlag; }
    int getValue1() const { return m_value1; }
    int getValue2() const { return m_value2; }
    const std::vector<std::unique_ptr<uoDecalProperties>>& getDecals() const { return m_decals; }

    // By the single-state rule; null when absent.
    uoBodyPropInfo_c* getBodyPropInfo(int key) const { return uoLookupDisplayState(m_propInfos, key); }
    moVisualProperties_c* getBodyVizProp(int key) const;
    const uoDisplayStateMap<uoBodyPropInfo_c*>& getPropInfos() const { return m_propInfos; }

    // The collection pass over the display records and the faces: adds every
    // visual-properties object held and clears its entry.
    void collectVisProps(suCollectedObjects& collected);

    // The array base reads the faces; then, when loading, the body's fields.
    // An element of another class than a face is a file exception.
    void Serialize(CArchive& ar) override;

private:
    void putPropInfo(int key, std::unique_ptr<uoBodyPropInfo_c> info);

    int m_bodyFlag = 0;
    int m_value1 = -1;
    int m_value2 = 0;
    std::vector<std::unique_ptr<uoDecalProperties>> m_decals;
    uoDisplayStateMap<uoBodyPropInfo_c*> m_propInfos;
    uoReleasedObjects m_released;
};

}  // namespace qmdl
