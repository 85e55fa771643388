/*
 * Loads one face of a body: its tessellation record, then its visual properties and their modes by
 * display state, with three numbers read between and after the two maps. Archives from before a
 * map existed fill it with a single entry under key -1, so lookups work alike for every version.
 */
#include "display/tessellation/face_tess_data.h"

#include "appearance/visual_properties.h"
#include "display/collected_objects.h"
#include "display/shared_visual_properties.h"
#include "display/tessellation/tess_data_reads.h"
#include "framework/archive.h"
#include "foundation/version_registry.h"

namespace qmdl {

namespace {

// Version gates, in read order.
constexpr int kVizPropMapFrom = 4271;
// Read after the visual properties although its gate is lower: a version 4100 face holds one
// object without a key, then value 3, and value 1 stays -1.
constexpr int kValue3From = 4056;
constexpr int kValue1From = 4477;
constexpr int kModeMapFrom = 4611;
constexpr int kValue2From = 5121;

}  // namespace

IMPLEMENT_SERIAL_RECORD(uoTempFaceTessData_c, CObject, VERSIONABLE_SCHEMA | 1)

void uoTempFaceTessData_c::collectVisProps(suCollectedObjects& collected) {
    for (auto& [key, props] : m_vizProps) {
        collected.add(props);
        props = nullptr;
    }
}

void uoTempFaceTessData_c::Serialize(CArchive& ar) {
    if (!ar.IsLoading()) return;
    const uoVisPropsReadScope scope(ar, nullptr);
    const int version = getArchiveVersion(ar);

    m_record.restore(ar);

    if (version >= kVizPropMapFrom) {
        for (int n = uoReadPairCount(ar); n > 0; --n) {
            int key;
            ar >> key;
            // A repeated key overwrites the pointer and deletes nothing, since the object is
            // shared.
            m_vizProps[key] = uoReadSharedVisProps(ar);
        }
    } else {
        m_vizProps[kOnlyDisplayState] = uoReadSharedVisProps(ar);
    }

    m_value3 = 0;
    if (version >= kValue3From) ar >> m_value3;
    m_value1 = -1;
    if (version >= kValue1From) ar >> m_value1;

    if (version >= kModeMapFrom) {
        for (int n = uoReadPairCount(ar); n > 0; --n) {
            int key;
            int mode;
            ar >> key >> mode;
            m_vizPropModes[key] = static_cast<VizPropMode_e>(mode);
        }
    } else {
        // Older archives hold no modes; the lone entry under -1 answers mode 0 for every display
        // state.
        m_vizPropModes[kOnlyDisplayState] = static_cast<VizPropMode_e>(0);
    }

    m_value2 = 0;
    if (version >= kValue2From) ar >> m_value2;
}

}  // namespace qmdl
