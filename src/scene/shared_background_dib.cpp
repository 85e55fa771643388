/*
 * Deletes a shared picture when its last reference goes, and holds the global path map, which
 * drops one reference per distinct picture on destruction.
 */
#include "scene/shared_background_dib.h"

#include <set>

#include "platform/library_global.h"

namespace qmdl {

namespace {
constinit suLibraryGlobal<sharedBackgroundDibMap_c> g_sharedBackgroundDibs;
}  // namespace

void qmSharedBackgroundDib_c::release(qmSharedBackgroundDib_c* picture) {
    if (picture && --picture->m_references <= 0) delete picture;
}

sharedBackgroundDibMap_c::~sharedBackgroundDibMap_c() {
    // A picture entered under two paths is still released once.
    std::set<qmSharedBackgroundDib_c*> seen;
    // With a count of 1 and two paths, the first release deletes the picture; a second would touch
    // freed memory.
    for (auto& [path, picture] : m_pictures)
        if (seen.insert(picture).second) qmSharedBackgroundDib_c::release(picture);
    m_pictures.clear();
}

sharedBackgroundDibMap_c& sharedBackgroundDibMap_c::instance() { return g_sharedBackgroundDibs.get(); }

suOrderedGlobal& sharedBackgroundDibMap_c::instanceGlobal() { return g_sharedBackgroundDibs; }

}  // namespace qmdl
