// A graphics bucket: the wireframe and drawing graphics of one view or
// component. Fourteen lists of polylines, four lists keyed by objects read
// from the archive (such as analytic edge and face records), two display-item
// lists and a few view values. The bucket decides whether the polylines of
// its own lists store two or three coordinates per point.
#pragma once

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

#include "display/buckets/bucket_poly.h"
#include "display/items/dyn_list.h"
#include "foundation/geometry/vector.h"
#include "foundation/geometry/xform.h"
#include "framework/maps.h"
#include "framework/object.h"
#include "platform/export.h"

namespace qmdl {

class CArchive;

// The kind-6 record of older buckets: five values and a list of polylines.
struct gcBucketKind6Record {
    int id1 = -1;
    int kind = 6;
    int id2 = -1;
    int value1 = 1;
    int value2 = 0;
    gcBucketPolyArray polys{100};

    void restore(CArchive& ar);
};

// Polylines grouped by an object that the archive read (the key), in the
// order the keys came. A key read again replaces its polylines.
class gcKeyedPolyLists {
public:
    struct Entry {
        CObject* key;  // may be null; owned by whoever took it (see gcBucket_c)
        std::unique_ptr<gcBucketPolyArray> polys;
    };

    int GetCount() const { return static_cast<int>(m_entries.size()); }
    bool IsEmpty() const { return m_entries.empty(); }
    // The polylines of key, or null.
    const gcBucketPolyArray* Lookup(const CObject* key) const;
    void set(CObject* key, std::unique_ptr<gcBucketPolyArray> polys);
    auto begin() const { return m_entries.begin(); }
    auto end() const { return m_entries.end(); }

private:
    std::vector<Entry> m_entries;
    std::unordered_map<const CObject*, std::size_t> m_index;
};

class QMDL_EXPORT gcBucket_c : public CObject {
    DECLARE_DYNAMIC(gcBucket_c)

public:
    static constexpr int kListCount = 14;
    static constexpr int kKeyedListCount = 4;

    gcBucket_c();
    // Frees every list and keyed list, the item lists, the kind-6 records,
    // the transform, and the keys that its own read created and nobody else
    // took.
    ~gcBucket_c() override;
    gcBucket_c(const gcBucket_c&) = delete;
    gcBucket_c& operator=(const gcBucket_c&) = delete;

    // Reads the bucket. The bucket's point mode is in force while it reads
    // lists 1 to 13, its kind-6 records and its item lists, and the enclosing
    // mode is put back on every way out; the keyed lists and list 14 follow
    // the enclosing mode.
    void restore(CArchive& ar);
    // Does nothing: the bucket is read by restore.
    void Serialize(CArchive& ar) override;

    // Lists 1 to 14.
    gcBucketPolyArray& getList(int number) { return m_lists.at(static_cast<std::size_t>(number - 1)); }
    const gcBucketPolyArray& getList(int number) const { return m_lists.at(static_cast<std::size_t>(number - 1)); }
    // Keyed lists 1 to 4.
    const gcKeyedPolyLists& getKeyedList(int number) const {
        return m_keyedLists.at(static_cast<std::size_t>(number - 1));
    }
    const CMapWordToPtr& getWordMap() const { return m_wordMap; }
    suDynList& getItems() { return m_items; }
    const suDynList& getItems() const { return m_items; }
    const suDynList& getItems2() const { return m_items2; }
    const std::vector<gcBucketKind6Record>& getKind6Records() const { return m_kind6Records; }

    const mgUnitVector_c& getDirection() const { return m_direction; }
    int getValueA() const { return m_valueA; }
    int getValueB() const { return m_valueB; }
    double getScale() const { return m_scale; }
    int getValueC() const { return m_valueC; }
    int getValueD() const { return m_valueD; }
    int getValueE() const { return m_valueE; }
    int is2D() const { return m_is2D; }
    // Null unless a two-dimensional bucket stored one.
    const mgXform_c* getTransform() const { return m_transform.get(); }

private:
    void readKeyedLists(CArchive& ar);

    std::array<gcBucketPolyArray, kListCount> m_lists;
    CMapWordToPtr m_wordMap;
    std::array<gcKeyedPolyLists, kKeyedListCount> m_keyedLists;
    // Keys that the bucket's read created and nobody else took.
    std::vector<std::unique_ptr<CObject>> m_ownedKeys;
    suDynList m_items{suDynList::kLargeBlockSize};
    suDynList m_items2{suDynList::kSmallBlockSize};
    mgUnitVector_c m_direction = mgUnitVector_c::zAxis();
    int m_valueA = 0;
    int m_valueB = 0;
    double m_scale = 1.0;
    int m_valueC = 0;
    int m_valueD = 25;
    std::vector<gcBucketKind6Record> m_kind6Records;
    int m_is2D = 0;
    std::unique_ptr<mgXform_c> m_transform;
    int m_valueE = 0;
};

}  // namespace qmdl
