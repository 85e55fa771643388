/*
 * Loads a view bucket, and recursively the buckets nested in it, from an archive. Serialize walks
 * the fields in stored order and picks the optional ones by archive version. The parent deletes
 * its sub-buckets but only points to visual properties, so collectVisProps must run while the tree
 * still exists.
 */
#include "display/assembly/view_bucket.h"

#include "appearance/visual_properties.h"
#include "foundation/version_registry.h"
#include "framework/archive.h"

namespace qmdl {

namespace {

// Version gates, in read order.
constexpr int kTransform2From = 1290;
constexpr int kFlagsWordFrom = 916;
constexpr int kTriplesFrom = 2627;
constexpr int kTriplesBelow = 2650;
constexpr int kVisualPropertiesFrom = 3217;

int ReadInt(CArchive& ar) {
    DWORD v;
    ar >> v;
    return static_cast<int>(v);
}

void ReadOptionalXform(CArchive& ar, std::unique_ptr<mgXform_c>& xform) {
    DWORD present;
    ar >> present;
    if (!present) return;
    if (!xform) xform = std::make_unique<mgXform_c>();
    xform->restore(ar);
}

}  // namespace

IMPLEMENT_SERIAL_RECORD(uiViewBucket_c, CObject, VERSIONABLE_SCHEMA | 1)

uiViewBucket_c::uiViewBucket_c() : m_bucket(std::make_unique<gcBucket_c>()) {}

uiViewBucket_c::~uiViewBucket_c() {
    if (m_subBuckets)
        for (uiViewBucket_c* sub : *m_subBuckets) delete sub;
}

int uiViewBucket_c::getValue(int number) const {
    const int values[] = {0, m_value1, m_value2, m_value3, m_value4, m_value5, m_value6, m_value7, m_value8, m_value9};
    // Slot 0 only pads the array so that a number is its own index. Values 7 to 9 are not among
    // those Serialize reads.
    return number >= 1 && number <= 9 ? values[number] : 0;
}

void uiViewBucket_c::collectVisProps(suCollectedObjects& collected) {
    collected.add(m_visualProperties);
    m_visualProperties = nullptr;
    if (m_subBuckets)
        for (uiViewBucket_c* sub : *m_subBuckets)
            if (sub) sub->collectVisProps(collected);
}

void uiViewBucket_c::Serialize(CArchive& ar) {
    if (!ar.IsLoading()) return;
    const int version = getArchiveVersion(ar);

    m_bucket->restore(ar);
    ReadOptionalXform(ar, m_transform1);
    if (version >= kTransform2From) ReadOptionalXform(ar, m_transform2);
    m_value1 = ReadInt(ar);
    m_value2 = ReadInt(ar);
    m_value3 = ReadInt(ar);
    m_value4 = ReadInt(ar);
    m_value5 = ReadInt(ar);
    m_value6 = ReadInt(ar);
    if (version < kFlagsWordFrom) {
        // Older archives store a yes or no that drives bit 0 alone: from the initial flags of 1, a
        // stored 0 gives 0 and a stored 5 gives 1.
        m_flags = ReadInt(ar) != 0 ? (m_flags | 1) : (m_flags & ~1);
    } else {
        m_flags = ReadInt(ar);
    }

    DWORD n;
    ar >> n;
    if (n != 0 && !m_subBuckets) m_subBuckets = std::make_unique<std::vector<uiViewBucket_c*>>();
    // Each reference takes bytes of its own: the array grows as they arrive.
    for (; n > 0; --n) {
        std::unique_ptr<uiViewBucket_c> sub(static_cast<uiViewBucket_c*>(ar.ReadObject(RUNTIME_CLASS(uiViewBucket_c))));
        // push_back may throw while it grows the vector; until it returns, sub still owns the new
        // bucket and frees it.
        m_subBuckets->push_back(sub.get());
        sub.release();
    }

    if (version >= kTriplesFrom && version < kTriplesBelow) {
        DWORD m;
        ar >> m;
        for (; m > 0; --m) {
            // Versions 2627 to 2649 hold triples that nothing keeps, yet they must be consumed or
            // the archive's next read would start inside them.
            DWORD dropped[3];
            ar >> dropped[0] >> dropped[1] >> dropped[2];
        }
    }
    if (version >= kVisualPropertiesFrom) m_visualProperties = m_readVisProps.read(ar);
}

int IsType_uiViewBucket_c(CObject& object) { return object.IsKindOf(RUNTIME_CLASS(uiViewBucket_c)) ? 1 : 0; }

}  // namespace qmdl
