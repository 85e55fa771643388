#include "display/collected_objects.h"

namespace qmdl {

bool suCollectedObjects::add(CObject* p) {
    if (!p || !m_seen.insert(p).second) return false;
    try {
        m_items.push_back(p);
    } catch (...) {
        m_seen.erase(p);
        throw;
    }
    return true;
}

void suCollectedObjects::addAll(const suCollectedObjects& other) {
    if (&other == this) return;
    for (CObject* p : other.m_items) add(p);
}

void suCollectedObjects::clear() noexcept {
    m_items.clear();
    m_seen.clear();
}

void suCollectedObjects::deleteAll() noexcept {
    std::vector<CObject*> items;
    items.swap(m_items);
    m_seen.clear();
    for (CObject* p : items) delete p;
}

}  // namespace qmdl
