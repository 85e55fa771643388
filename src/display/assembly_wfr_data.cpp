/*
 * Loads an array of records that each pair a component header with a view bucket and a list of
 * polylines. The array deletes its records but not the visual properties they point to;
 * getVisPropsForDelete gathers those beforehand by asking each record, which in turn asks its
 * header and its bucket.
 */
#include "display/assembly_wfr_data.h"

#include "display/view_bucket.h"
#include "display/shared_visual_properties.h"
#include "framework/archive.h"

namespace qmdl {

IMPLEMENT_SERIAL(uoTempAssemblyWFRData_c, CObject, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL(uoTempAssemblyWFRDataArray_c, suObArray, VERSIONABLE_SCHEMA | 1)

uoTempAssemblyWFRData_c::uoTempAssemblyWFRData_c() = default;

uoTempAssemblyWFRData_c::~uoTempAssemblyWFRData_c() = default;

void uoTempAssemblyWFRData_c::collectVisProps(suCollectedObjects& collected) {
    m_header.collectVisProps(collected);
    if (m_viewBucket) m_viewBucket->collectVisProps(collected);
}

void uoTempAssemblyWFRData_c::Serialize(CArchive& ar) {
    if (!ar.IsLoading()) return;
    m_header.restoreRecordHeader(ar);
    bool created = false;
    m_viewBucket = static_cast<uiViewBucket_c*>(ar.ReadObjectOwningNew(RUNTIME_CLASS(uiViewBucket_c), created));
    // Only a bucket created by this read is owned. A reference back to an earlier object sets the
    // raw pointer alone, and that object's owner frees it.
    if (created) m_ownedViewBucket.reset(m_viewBucket);
    int n;
    ar >> n;
    m_polys = gcBucketPolyArray(1);
    m_polys.restoreRecords(ar, n);
    ar >> m_value1;
}

uoTempAssemblyWFRDataArray_c::~uoTempAssemblyWFRDataArray_c() {
    DeleteAll();
}

void uoTempAssemblyWFRDataArray_c::getVisPropsForDelete(suCollectedObjects& collected) {
    // A read that failed before the elements were checked may have left one
    // of another class.
    for (CObject* record : *this)
        if (record && record->IsKindOf(RUNTIME_CLASS(uoTempAssemblyWFRData_c)))
            static_cast<uoTempAssemblyWFRData_c*>(record)->collectVisProps(collected);
    m_visProps.moveInto(collected);
}

void uoTempAssemblyWFRDataArray_c::Serialize(CArchive& ar) {
    if (!ar.IsLoading()) return;
    const uoVisPropsReadScope visProps(ar, m_visProps.offer(ar));
    // Drops the records of an earlier read. The scope opened above stays in force through the load
    // and the element check.
    DeleteAll();
    Load(ar, CArchive::Take::owned);
    uoCheckElementsOf(ar, *this, RUNTIME_CLASS(uoTempAssemblyWFRData_c), m_released);
}

int IsType_uoTempAssemblyWFRDataArray_c(CObject& object) {
    return object.IsKindOf(RUNTIME_CLASS(uoTempAssemblyWFRDataArray_c)) ? 1 : 0;
}

}  // namespace qmdl
