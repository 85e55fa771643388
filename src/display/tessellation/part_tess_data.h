// The shaded model of a part: its bodies (owned, in the array), the model's
// visual properties per display state, and the part's decals.
//
// Visual properties are shared between the part's display states, its
// bodies' display records and its faces (and with other parts) through
// back-references: the part collects every distinct object once and deletes
// it once (see shared_visual_properties.h).
#pragma once

#include <memory>
#include <vector>

#include "display/collected_objects.h"
#include "display/tessellation/display_state_map.h"
#include "display/shared_visual_properties.h"
#include "display/tessellation/tess_data_reads.h"
#include "foundation/object_array.h"
#include "framework/time.h"

namespace qmdl {

class moVisualProperties_c;
class uoDecalProperties;
class uoTempBodyTessData_c;

class uoTempPartTessData_c : public suObArray {
    DECLARE_SERIAL(uoTempPartTessData_c)

public:
    uoTempPartTessData_c();
    // Deletes the visual properties of its collection once when it is the
    // last part holding that collection, then the bodies, the decals and
    // the value tables. A part read inside an enclosing holder's collection
    // leaves its visual properties to that holder; a part that the archive
    // read and dropped leaves them to the archive.
    ~uoTempPartTessData_c() override;
    uoTempPartTessData_c(const uoTempPartTessData_c&) = delete;
    uoTempPartTessData_c& operator=(const uoTempPartTessData_c&) = delete;

    int getNumBodies() const { return GetSize(); }
    // Body i, or null (a null element of the array).
    uoTempBodyTessData_c* getBody(int i) const;

    // By the single-state rule; null when absent.
    moVisualProperties_c* getModelVizProp(int key) const { return uoLookupDisplayState(m_displayStates, key); }
    const uoDisplayStateMap<moVisualProperties_c*>& getDisplayStatesMap() const { return m_displayStates; }

    const CTime& getTessTime() const { return m_tessTime; }
    int getPairCount() const { return static_cast<int>(m_firstValues.size()); }
    const std::vector<int>& getFirstValues() const { return m_firstValues; }
    const std::vector<int>& getSecondValues() const { return m_secondValues; }
    int getReadFlag() const { return m_readFlag; }
    const std::vector<std::unique_ptr<uoDecalProperties>>& getDecals() const { return m_decals; }
    int getDisplayStateKey() const { return m_displayStateKey; }
    int getValue3() const { return m_value3; }

    // The collection pass: adds every distinct visual-properties object of
    // the part, its bodies' display records and its faces (and those its
    // holders read and lost) to collected and clears every entry. Afterwards
    // the part deletes no visual properties; the caller deletes the collected
    // objects once. The collection of a part is shared by the parts of its
    // archive: this takes their visual properties too, for when they all go.
    // A holder that read the part inside a scope of its own collection
    // passes that collection.
    void getVisPropsForDelete(suCollectedObjects& collected);

    // The array base reads the bodies; then, when loading, the part's
    // fields. An element of another class than a body is a file exception.
    void Serialize(CArchive& ar) override;

private:
    void readFields(CArchive& ar);

    CTime m_tessTime;
    std::vector<int> m_firstValues;
    std::vector<int> m_secondValues;
    int m_readFlag = 0;
    uoDisplayStateMap<moVisualProperties_c*> m_displayStates;
    std::vector<std::unique_ptr<uoDecalProperties>> m_decals;
    int m_displayStateKey = -1;
    int m_value3 = 0;

    // Every visual-properties object that the holders of this part (and of
    // the other parts of its archive) read; null for a part read inside an
    // enclosing holder's collection or read and dropped.
    uoHolderVisProps m_visProps;
    uoReleasedObjects m_released;
};

}  // namespace qmdl
