// The wireframe records of an assembly: one per component, each with its
// component header, a view bucket and polylines; and the array that owns
// them. Records share view buckets through back-references: the record
// whose read created a bucket owns it, the others refer to it.
#pragma once

#include <memory>

#include "display/buckets/bucket_poly.h"
#include "display/collected_objects.h"
#include "display/shared_visual_properties.h"
#include "display/tessellation/tess_data_reads.h"
#include "display/assembly/viewer_component_data.h"
#include "foundation/object_array.h"
#include "framework/object.h"
#include "platform/export.h"

namespace qmdl {

class uiViewBucket_c;

class QMDL_EXPORT uoTempAssemblyWFRData_c : public CObject {
    DECLARE_SERIAL(uoTempAssemblyWFRData_c)

public:
    uoTempAssemblyWFRData_c();
    // Deletes the polylines, and the view bucket when this record's read
    // created it.
    ~uoTempAssemblyWFRData_c() override;
    uoTempAssemblyWFRData_c(const uoTempAssemblyWFRData_c&) = delete;
    uoTempAssemblyWFRData_c& operator=(const uoTempAssemblyWFRData_c&) = delete;

    // Reads only; storing writes nothing.
    void Serialize(CArchive& ar) override;

    const moViewerComponentData_c& getHeader() const { return m_header; }
    uiViewBucket_c* getViewBucket() const { return m_viewBucket; }
    const gcBucketPolyArray& getPolys() const { return m_polys; }
    int getValue1() const { return m_value1; }

    // The header's and the view bucket's visual properties, added to
    // collected and forgotten.
    void collectVisProps(suCollectedObjects& collected);

private:
    friend class uoTempAssemblyWFRDataArray_c;

    moViewerComponentData_c m_header;
    uiViewBucket_c* m_viewBucket = nullptr;
    std::unique_ptr<uiViewBucket_c> m_ownedViewBucket;
    gcBucketPolyArray m_polys{1};
    int m_value1 = 0;
};

class QMDL_EXPORT uoTempAssemblyWFRDataArray_c : public suObArray {
    DECLARE_SERIAL(uoTempAssemblyWFRDataArray_c)

public:
    uoTempAssemblyWFRDataArray_c() = default;
    // Deletes every record (and so the view buckets they created) and the
    // visual properties its read collected, when no enclosing holder has
    // them.
    ~uoTempAssemblyWFRDataArray_c() override;
    uoTempAssemblyWFRDataArray_c(const uoTempAssemblyWFRDataArray_c&) = delete;
    uoTempAssemblyWFRDataArray_c& operator=(const uoTempAssemblyWFRDataArray_c&) = delete;

    uoTempAssemblyWFRData_c* getRecord(int i) const { return static_cast<uoTempAssemblyWFRData_c*>(GetAt(i)); }

    // Loading: the object-array form; an element of another class than a
    // wireframe record, or a view bucket that no record of this array (or
    // one of their buckets, as a sub-bucket) created, is a file exception.
    // After a failed read the records keep only the buckets they created.
    // Storing writes nothing.
    void Serialize(CArchive& ar) override;

    // The collection pass over the records' headers and view buckets.
    void getVisPropsForDelete(suCollectedObjects& collected);

private:
    void checkBuckets(CArchive& ar) const;
    void forgetBucketsOfOthers() noexcept;

    uoHolderVisProps m_visProps;
    uoReleasedObjects m_released;
};

// Non-zero when the object is a wireframe array (or of a class derived from
// it).
QMDL_EXPORT int IsType_uoTempAssemblyWFRDataArray_c(CObject& object);

}  // namespace qmdl
