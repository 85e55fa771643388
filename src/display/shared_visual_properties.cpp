#include "display/shared_visual_properties.h"

#include <unordered_map>

#include "appearance/visual_properties.h"

namespace qmdl {

namespace {

thread_local uoVisPropsReadScope* t_innermost = nullptr;

// Archives belong to the thread that reads them. An entry outlives its
// archive while parts hold the collection; expired entries are pruned. Keyed
// by the archive's serial, never reused, not by its address: a later archive
// at the same address is another archive, whose parts must not join (and
// then collect) the properties of the earlier one's parts.
using ArchiveCollections = std::unordered_map<ULONGLONG, std::weak_ptr<suCollectedObjects>>;
thread_local ArchiveCollections t_archiveCollections;
constexpr std::size_t kPruneAbove = 64;

}  // namespace

uoVisPropsReadScope::uoVisPropsReadScope(const CArchive& ar, suCollectedObjects* offered)
    : m_outer(t_innermost),
      m_collection(m_outer && m_outer->m_collection ? m_outer->m_collection : offered),
      m_dropped(ar.GetCurrentTake() == CArchive::Take::none || (m_outer && m_outer->m_dropped)) {
    t_innermost = this;
}

uoVisPropsReadScope::~uoVisPropsReadScope() { t_innermost = m_outer; }

uoVisPropsReadScope* uoVisPropsReadScope::current() { return t_innermost; }

std::shared_ptr<suCollectedObjects> uoArchiveVisPropsCollection(const CArchive& ar) {
    ArchiveCollections& map = t_archiveCollections;
    if (auto alive = map[ar.GetSerial()].lock()) return alive;
    if (map.size() > kPruneAbove) std::erase_if(map, [](const auto& entry) { return entry.second.expired(); });
    auto collection = std::make_shared<suCollectedObjects>();
    map[ar.GetSerial()] = collection;
    return collection;
}

moVisualProperties_c* uoReadSharedVisProps(CArchive& ar) {
    // Only a collection keeps visual properties. A holder read outside any
    // (dropped, or standing where no part holds it) leaves them to the
    // archive, which frees them unless a kept holder takes them too.
    const uoVisPropsReadScope* scope = uoVisPropsReadScope::current();
    suCollectedObjects* collection = scope ? scope->collection() : nullptr;
    // Room first: once the archive has recorded the object as taken, only
    // the collection frees it, so recording it must not fail. (Reading a
    // visual properties object reads no further shared ones, so the room
    // is still there after the read.)
    if (collection) collection->reserveOne();
    auto* props = static_cast<moVisualProperties_c*>(ar.ReadObject(
        RUNTIME_CLASS(moVisualProperties_c), collection ? CArchive::Take::shared : CArchive::Take::none));
    if (props && collection) collection->add(props);
    return props;
}

uoHolderVisProps::~uoHolderVisProps() {
    if (m_collection && m_collection.use_count() == 1) m_collection->deleteAll();
}

suCollectedObjects* uoHolderVisProps::offer(const CArchive& ar) {
    // Only a holder standing on its own keeps a collection: where an
    // enclosing holder collects, or the holder is dropped, there is none.
    if (!m_collection) {
        const uoVisPropsReadScope* outer = uoVisPropsReadScope::current();
        const bool dropped = ar.GetCurrentTake() == CArchive::Take::none || (outer && outer->dropped());
        if (!dropped && !(outer && outer->collection())) m_collection = uoArchiveVisPropsCollection(ar);
    }
    return m_collection.get();
}

moVisualProperties_c* uoHolderVisProps::read(CArchive& ar) {
    suCollectedObjects* collection = offer(ar);
    if (!collection) return uoReadSharedVisProps(ar);
    const uoVisPropsReadScope scope(ar, collection);
    return uoReadSharedVisProps(ar);
}

void uoHolderVisProps::moveInto(suCollectedObjects& collected) {
    if (!m_collection) return;
    collected.addAll(*m_collection);
    m_collection->clear();
}

}  // namespace qmdl
