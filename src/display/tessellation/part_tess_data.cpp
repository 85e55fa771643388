#include "display/tessellation/part_tess_data.h"

#include "appearance/decal_properties.h"
#include "appearance/visual_properties.h"
#include "display/tessellation/body_tess_data.h"
#include "display/shared_visual_properties.h"
#include "display/tessellation/tess_data_reads.h"
#include "framework/archive.h"
#include "foundation/version_registry.h"

namespace qmdl {

namespace {

// Version gates, in read order.
constexpr int kOneVizPropFrom = 998;
constexpr int kVizPropMapFrom = 4271;
constexpr int kTessTimeFrom = 1271;
constexpr int kPairsFrom = 2131;
constexpr int kReadFlagFrom = 2160;
constexpr int kDecalsFrom = 4056;
constexpr int kDisplayStateKeyFrom = 4336;
constexpr int kValue3From = 4862;

}  // namespace

IMPLEMENT_SERIAL_RECORD(uoTempPartTessData_c, suObArray, VERSIONABLE_SCHEMA | 1)

uoTempPartTessData_c::uoTempPartTessData_c() = default;

uoTempPartTessData_c::~uoTempPartTessData_c() {
    // Every object the maps hold is in the collection, which the last of the
    // archive's parts (or its read context) deletes: in the order they were
    // read, before the bodies.
    m_visProps.release();
    DeleteAll();
}

uoTempBodyTessData_c* uoTempPartTessData_c::getBody(int i) const {
    return static_cast<uoTempBodyTessData_c*>(GetAt(i));
}

void uoTempPartTessData_c::getVisPropsForDelete(suCollectedObjects& collected) {
    // The display states first, then the bodies' display records and faces,
    // then anything read by holders that did not survive their read.
    for (auto& [key, props] : m_displayStates) {
        collected.add(props);
        props = nullptr;
    }
    // A read that failed before the elements were checked may have left one
    // of another class.
    for (CObject* body : *this)
        if (body && body->IsKindOf(RUNTIME_CLASS(uoTempBodyTessData_c)))
            static_cast<uoTempBodyTessData_c*>(body)->collectVisProps(collected);
    m_visProps.moveInto(collected);
}

void uoTempPartTessData_c::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        suObArray::Serialize(ar);
        return;
    }
    const uoVisPropsReadScope scope(ar, m_visProps.offer(ar));
    DeleteAll();
    const uoForeignElementsGuard guard(*this, RUNTIME_CLASS(uoTempBodyTessData_c), m_released);
    Load(ar, CArchive::Take::owned);
    uoCheckElementsOf(ar, *this, RUNTIME_CLASS(uoTempBodyTessData_c), m_released);
    readFields(ar);
}

void uoTempPartTessData_c::readFields(CArchive& ar) {
    const int version = getArchiveVersion(ar);

    if (version >= kOneVizPropFrom && version < kVizPropMapFrom) {
        m_displayStates[kOnlyDisplayState] = uoReadSharedVisProps(ar);
    } else if (version >= kVizPropMapFrom) {
        for (int n = uoReadPairCount(ar); n > 0; --n) {
            int key;
            ar >> key;
            m_displayStates[key] = uoReadSharedVisProps(ar);
        }
    }

    if (version < kTessTimeFrom) {
        m_tessTime = CTime(1990, 1, 1, 0, 0, 0);
    } else {
        ar >> m_tessTime;
    }

    if (version >= kPairsFrom) {
        int pairCount;
        ar >> pairCount;
        m_firstValues.clear();
        m_secondValues.clear();
        if (pairCount > 0) {
            // Grown as the ints arrive.
            ar.ReadArray(m_firstValues, static_cast<ULONGLONG>(pairCount));
            ar.ReadArray(m_secondValues, static_cast<ULONGLONG>(pairCount));
        }
    }

    if (version >= kReadFlagFrom) m_readFlag = 1;

    if (version >= kDecalsFrom) uoReadDecals(ar, m_decals);

    m_displayStateKey = -1;
    if (version >= kDisplayStateKeyFrom) {
        ar >> m_displayStateKey;
        if (m_displayStates.GetCount() < 2) m_displayStateKey = -1;
    }

    if (version >= kValue3From) ar >> m_value3;
}

}  // namespace qmdl
