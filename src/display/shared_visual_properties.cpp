#include "display/shared_visual_properties.h"

#include "appearance/visual_properties.h"

namespace qmdl {

uoVisPropsReadScope::uoVisPropsReadScope(const CArchive& ar, suCollectedObjects* offered)
    : m_context(moReadContextOf(ar)),
      m_outerCollection(m_context.offeredVisProps),
      m_outerDropped(m_context.holderDropped) {
    m_context.holderDropped = holderDropped(ar);
    if (!m_outerCollection) m_context.offeredVisProps = offered;
}

uoVisPropsReadScope::~uoVisPropsReadScope() {
    m_context.offeredVisProps = m_outerCollection;
    m_context.holderDropped = m_outerDropped;
}

suCollectedObjects* uoVisPropsReadScope::collection(const CArchive& ar) {
    const moReadContext* context = moFindReadContext(ar);
    return context ? collecting(*context) : nullptr;
}

bool uoVisPropsReadScope::holderDropped(const CArchive& ar) {
    const moReadContext* context = moFindReadContext(ar);
    return ar.GetCurrentTake() == CArchive::Take::none || (context && context->holderDropped);
}

std::shared_ptr<suCollectedObjects> uoArchiveVisPropsCollection(const CArchive& ar) {
    moReadContext& context = moReadContextOf(ar);
    if (!context.archiveVisProps) {
        context.archiveVisProps = std::shared_ptr<suCollectedObjects>(new suCollectedObjects, [](suCollectedObjects* c) {
            c->deleteAll();
            delete c;
        });
    }
    return context.archiveVisProps;
}

moVisualProperties_c* uoReadSharedVisProps(CArchive& ar) {
    // Only a collection keeps visual properties. A holder read outside any
    // (dropped, or standing where no part holds it) leaves them to the
    // archive, which frees them unless a kept holder takes them too.
    suCollectedObjects* collection = uoVisPropsReadScope::collection(ar);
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

suCollectedObjects* uoHolderVisProps::offer(const CArchive& ar) {
    // Only a holder standing on its own keeps a collection: where an
    // enclosing holder collects, or the holder is dropped, there is none.
    if (!m_collection && !uoVisPropsReadScope::holderDropped(ar) && !uoVisPropsReadScope::collection(ar))
        m_collection = uoArchiveVisPropsCollection(ar);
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
