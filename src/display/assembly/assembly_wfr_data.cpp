#include "display/assembly/assembly_wfr_data.h"

#include <vector>

#include "display/collected_objects.h"
#include "display/assembly/view_bucket.h"
#include "display/shared_visual_properties.h"
#include "framework/archive.h"
#include "framework/exceptions.h"

namespace qmdl {

IMPLEMENT_SERIAL_RECORD(uoTempAssemblyWFRData_c, CObject, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL_RECORD(uoTempAssemblyWFRDataArray_c, suObArray, VERSIONABLE_SCHEMA | 1)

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
    DeleteAll();
    try {
        Load(ar, CArchive::Take::owned);
        uoCheckElementsOf(ar, *this, RUNTIME_CLASS(uoTempAssemblyWFRData_c), m_released);
        checkBuckets(ar);
    } catch (...) {
        forgetBucketsOfOthers();
        throw;
    }
}

// A record refers to a view bucket that another record's read created, or
// to a sub-bucket of one. Only the records of the array are kept: a bucket
// created by an object that the archive frees with whatever nobody took (a
// record that a face drops) goes with the archive.
void uoTempAssemblyWFRDataArray_c::checkBuckets(CArchive& ar) const {
    suCollectedObjects kept;
    std::vector<uiViewBucket_c*> pending;
    for (const CObject* element : *this) {
        const auto* record = static_cast<const uoTempAssemblyWFRData_c*>(element);
        if (record && record->m_ownedViewBucket) pending.push_back(record->m_ownedViewBucket.get());
    }
    // Each bucket has one owner, so this walk meets each once.
    while (!pending.empty()) {
        uiViewBucket_c* bucket = pending.back();
        pending.pop_back();
        if (!kept.add(bucket)) continue;
        if (const auto* subs = bucket->getSubBuckets())
            for (uiViewBucket_c* sub : *subs)
                if (sub) pending.push_back(sub);
    }
    for (const CObject* element : *this) {
        if (!element) continue;
        const auto* record = static_cast<const uoTempAssemblyWFRData_c*>(element);
        if (record->m_viewBucket && !kept.contains(record->m_viewBucket))
            AfxThrowFileException(CFileException::genericException, -1, ar.m_strFileName);
    }
}

// The records that a failed read leaves keep the buckets they created and
// forget those they refer to, which may be gone with the archive.
void uoTempAssemblyWFRDataArray_c::forgetBucketsOfOthers() noexcept {
    for (CObject* element : *this) {
        if (!element || !element->IsKindOf(RUNTIME_CLASS(uoTempAssemblyWFRData_c))) continue;
        auto* record = static_cast<uoTempAssemblyWFRData_c*>(element);
        if (!record->m_ownedViewBucket) record->m_viewBucket = nullptr;
    }
}

int IsType_uoTempAssemblyWFRDataArray_c(CObject& object) {
    return object.IsKindOf(RUNTIME_CLASS(uoTempAssemblyWFRDataArray_c)) ? 1 : 0;
}

}  // namespace qmdl
