// A view bucket: the graphics bucket of a drawing view, sheet or component,
// with up to two transforms, sub-buckets and visual properties.
#pragma once

#include <memory>
#include <vector>

#include "display/buckets/bucket.h"
#include "display/shared_visual_properties.h"
#include "foundation/geometry/xform.h"
#include "framework/object.h"
#include "platform/export.h"

namespace qmdl {

class moVisualProperties_c;

class QMDL_EXPORT uiViewBucket_c : public CObject {
    DECLARE_SERIAL(uiViewBucket_c)

public:
    uiViewBucket_c();
    // Deletes the graphics bucket, the transforms and every sub-bucket; the
    // visual properties belong to the collection that holds them.
    ~uiViewBucket_c() override;
    uiViewBucket_c(const uiViewBucket_c&) = delete;
    uiViewBucket_c& operator=(const uiViewBucket_c&) = delete;

    // Reads only; storing writes nothing. Sub-buckets are owning references:
    // a bucket that is a sub-bucket twice, or its own sub-bucket, is a bad
    // index of the archive.
    void Serialize(CArchive& ar) override;

    // Adds the visual properties of this bucket and of its sub-buckets to
    // collected and forgets them: the caller deletes the collected objects
    // once.
    void collectVisProps(suCollectedObjects& collected);

    gcBucket_c* getBucket() const { return m_bucket.get(); }
    const mgXform_c* getTransform1() const { return m_transform1.get(); }
    const mgXform_c* getTransform2() const { return m_transform2.get(); }
    // Null until a file stores a sub-bucket; its entries may be null.
    const std::vector<uiViewBucket_c*>* getSubBuckets() const { return m_subBuckets.get(); }
    moVisualProperties_c* getVisualProperties() const { return m_visualProperties; }
    int getFlags() const { return m_flags; }
    // Values 1 to 9 by their number (0 for other numbers).
    int getValue(int number) const;

private:
    std::unique_ptr<gcBucket_c> m_bucket;
    std::unique_ptr<mgXform_c> m_transform1;
    int m_value1 = 0;
    std::unique_ptr<std::vector<uiViewBucket_c*>> m_subBuckets;
    moVisualProperties_c* m_visualProperties = nullptr;
    uoHolderVisProps m_readVisProps;
    std::unique_ptr<mgXform_c> m_transform2;
    int m_value2 = 0;
    int m_value3 = 0;
    int m_value4 = 2;
    int m_value5 = 0;
    int m_value6 = 0;
    int m_value7 = 0;
    int m_flags = 1;
    int m_value8 = 0;
    int m_value9 = 0;
};

// Non-zero when the object is a view bucket (or of a class derived from it).
QMDL_EXPORT int IsType_uiViewBucket_c(CObject& object);

}  // namespace qmdl
