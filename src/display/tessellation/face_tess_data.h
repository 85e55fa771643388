// One face of a body: its tessellation record and its visual properties per
// display state.
#pragma once

#include "display/tessellation/display_state_map.h"
#include "display/tessellation/face_tess_record.h"
#include "framework/object.h"

namespace qmdl {

class moVisualProperties_c;
class suCollectedObjects;

// How a face's visual properties apply in a display state; stored as an
// int, kept as read.
enum VizPropMode_e : int {};

class uoTempFaceTessData_c : public CObject {
    DECLARE_SERIAL(uoTempFaceTessData_c)

public:
    uoTempFaceTessData_c() = default;
    // Destroys the maps and the record; the visual properties are shared and
    // belong to the part's collection.
    ~uoTempFaceTessData_c() override = default;

    void prefetchForDelete() const { m_record.prefetchForDelete(); }
    uoFaceTessRecord_c& getRecord() { return m_record; }
    const uoFaceTessRecord_c& getRecord() const { return m_record; }

    // By the single-state rule; null (mode 0) when absent.
    moVisualProperties_c* getFaceVizProp(int key) const { return uoLookupDisplayState(m_vizProps, key); }
    VizPropMode_e getVizPropMode(int key) const { return uoLookupDisplayState(m_vizPropModes, key); }
    const uoDisplayStateMap<moVisualProperties_c*>& getVizProps() const { return m_vizProps; }
    const uoDisplayStateMap<VizPropMode_e>& getVizPropModes() const { return m_vizPropModes; }
    int getValue1() const { return m_value1; }
    int getValue2() const { return m_value2; }
    int getValue3() const { return m_value3; }

    // The collection pass: adds every visual-properties object held and
    // clears its entry.
    void collectVisProps(suCollectedObjects& collected);

    // Reads only; storing writes nothing.
    void Serialize(CArchive& ar) override;

private:
    uoFaceTessRecord_c m_record;
    uoDisplayStateMap<moVisualProperties_c*> m_vizProps;
    uoDisplayStateMap<VizPropMode_e> m_vizPropModes;
    int m_value1 = -1;
    int m_value2 = 0;
    int m_value3 = 0;
};

}  // namespace qmdl
