#include "display/buckets/bucket.h"

#include <unordered_set>

#include "display/buckets/poly_reading_context.h"
#include "display/buckets/word_to_string_map.h"
#include "foundation/version_registry.h"
#include "framework/archive.h"
#include "framework/exceptions.h"

namespace qmdl {

namespace {

// Version gates of the bucket, in read order.
constexpr int kIs2DFrom = 1181;
constexpr int kList2From = 1858;
constexpr int kLists9And10From = 1876;
constexpr int kLists12And13From = 4518;
constexpr int kList11From = 2033;
constexpr int kKind6RecordsBelow = 2650;
constexpr int kItemsFrom = 596;
constexpr int kItems2From = 1216;
constexpr int kWordMapFrom = 1236;
constexpr int kWordToStringMapFrom = 2650;
constexpr int kKeyedListsFrom = 2771;
constexpr int kValueCFrom = 5246;
constexpr int kList14From = 6221;
constexpr int kValueEFrom = 7230;

// Of the kind-6 record.
constexpr int kKind6WordFrom = 1860;
constexpr int kKind6WordBelow = 1867;

constexpr int kList2Step = 20;
constexpr WORD kWordMapEntry = 1;

}  // namespace

IMPLEMENT_DYNAMIC(gcBucket_c, CObject)

void gcBucketKind6Record::restore(CArchive& ar) {
    const int version = getArchiveVersion(ar);
    ar >> id1 >> kind >> id2 >> value1 >> value2;
    if (version >= kKind6WordFrom && version < kKind6WordBelow) {
        DWORD dropped;
        ar >> dropped;
    }
    polys.restore(ar);
}

const gcBucketPolyArray* gcKeyedPolyLists::Lookup(const CObject* key) const {
    const auto found = m_index.find(key);
    return found == m_index.end() ? nullptr : m_entries[found->second].polys.get();
}

void gcKeyedPolyLists::set(CObject* key, std::unique_ptr<gcBucketPolyArray> polys) {
    const auto found = m_index.find(key);
    if (found != m_index.end()) {
        m_entries[found->second].polys = std::move(polys);
        return;
    }
    m_entries.push_back(Entry{key, std::move(polys)});
    try {
        m_index.emplace(key, m_entries.size() - 1);
    } catch (...) {
        m_entries.pop_back();
        throw;
    }
}

gcBucket_c::gcBucket_c() { m_lists[1] = gcBucketPolyArray(kList2Step); }

gcBucket_c::~gcBucket_c() = default;

void gcBucket_c::Serialize(CArchive&) {}

void gcBucket_c::restore(CArchive& ar) {
    const int version = getArchiveVersion(ar);
    m_direction.restore(ar);
    ar >> m_valueA >> m_valueB >> m_scale >> m_valueD;
    {
        gcPolyReadingMode mode;
        if (version >= kIs2DFrom) {
            ar >> m_is2D;
            mode.set(ar, m_is2D);
            if (m_is2D) {
                if (!m_transform) m_transform = std::make_unique<mgXform_c>();
                m_transform->restore(ar);
            }
        }
        // The stored order: 1, 2, 3 to 8, 9 and 10, 12 and 13, then 11.
        getList(1).restore(ar);
        if (version >= kList2From) getList(2).restore(ar);
        for (int list = 3; list <= 8; ++list) getList(list).restore(ar);
        if (version >= kLists9And10From) {
            getList(9).restore(ar);
            getList(10).restore(ar);
        }
        if (version >= kLists12And13From) {
            getList(12).restore(ar);
            getList(13).restore(ar);
        }
        if (version >= kList11From) getList(11).restore(ar);

        if (version < kKind6RecordsBelow) {
            int n;
            ar >> n;
            // Grown as the records arrive; a count that is not positive
            // holds none.
            for (int i = 0; i < n; ++i) {
                m_kind6Records.emplace_back();
                m_kind6Records.back().restore(ar);
            }
        }
        if (version >= kItemsFrom) {
            m_items.RemoveAll();
            m_items.Serialize(ar);
        }
        if (version >= kItems2From) {
            m_items2.RemoveAll();
            m_items2.Serialize(ar);
        }
    }

    if (version >= kWordMapFrom) {
        int flag;
        ar >> flag;
        if (flag > 0) m_wordMap[kWordMapEntry] = nullptr;
    }
    if (version >= kWordToStringMapFrom) {
        CMapWordToString dropped;
        dropped.Serialize(ar);
    }
    if (version >= kKeyedListsFrom) readKeyedLists(ar);
    if (version >= kValueCFrom) ar >> m_valueC;
    if (version >= kList14From) getList(14).restore(ar);
    if (version >= kValueEFrom) ar >> m_valueE;
}

void gcBucket_c::readKeyedLists(CArchive& ar) {
    // A key may refer back to an object that another holder owns, or that
    // an object read later in this bucket takes (a face record takes its
    // edges): keys are read with the "none" take, and when the lists are
    // read the bucket takes the keys that its own read created and nobody
    // else took. Everything else the archive or its owner frees.
    const std::size_t mark = ar.GetLoadCount();
    std::unordered_set<const CObject*> keys;
    const auto adoptKeys = [&] {
        // Room first: once taken, a key must reach its owner.
        std::vector<CObject*> taken;
        taken.reserve(keys.size());
        m_ownedKeys.reserve(m_ownedKeys.size() + keys.size());
        ar.TakeUntakenSince(mark, [&](const CObject* o) { return keys.count(o) != 0; }, taken);
        for (CObject* key : taken) m_ownedKeys.emplace_back(key);
    };
    try {
        for (gcKeyedPolyLists& list : m_keyedLists) {
            int n;
            ar >> n;
            for (int i = 0; i < n; ++i) {
                CObject* key = ar.ReadObject(nullptr, CArchive::Take::none);
                if (key) keys.insert(key);
                auto polys = std::make_unique<gcBucketPolyArray>();
                polys->restore(ar);
                list.set(key, std::move(polys));
            }
        }
    } catch (...) {
        adoptKeys();
        throw;
    }
    adoptKeys();
}

}  // namespace qmdl
