#include "display/shared_visual_properties.h"

#include "appearance/visual_properties.h"

namespace qmdl {

namespace {

thread_local uoVisPropsReadScope* t_innermost = nullptr;

}  // namespace

uoVisPropsReadScope::uoVisPropsReadScope(const CArchive& ar, suCollectedObjects* offered)
    : m_outer(t_innermost),
      m_offered(offered),
      m_collection(m_outer && m_outer->m_collection ? m_outer->m_collection : offered),
      m_dropped(ar.GetCurrentTake() == CArchive::Take::none || (m_outer && m_outer->m_dropped)) {
    t_innermost = this;
}

uoVisPropsReadScope::~uoVisPropsReadScope() { t_innermost = m_outer; }

uoVisPropsReadScope* uoVisPropsReadScope::current() { return t_innermost; }

moVisualProperties_c* uoReadSharedVisProps(CArchive& ar) {
    const uoVisPropsReadScope* scope = uoVisPropsReadScope::current();
    const bool dropped = scope ? scope->dropped() : ar.GetCurrentTake() == CArchive::Take::none;
    auto* props = static_cast<moVisualProperties_c*>(ar.ReadObject(
        RUNTIME_CLASS(moVisualProperties_c), dropped ? CArchive::Take::none : CArchive::Take::shared));
if (props && scope && scope->collection()) scope->collection()->add(props);
    return props;
}

}  // namespace qmdl
