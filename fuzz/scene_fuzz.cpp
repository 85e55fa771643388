// libFuzzer entry point: an environment scene restored from arbitrary bytes
// under a version and a scene kind taken from the input's first three bytes,
// then its walls rebuilt, copied and asked for their looks.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "foundation/version_registry.h"
#include "framework/archive.h"
#include "scene/scene.h"
#include "scene/wall.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qmdl;
    if (size < 3) return 0;
    const int kind = data[0] % 3;
    // Versions up to a little past the newest, so every gate is reached.
    const int version = (data[1] | (data[2] << 8)) % 8200;
    CMemFile file(data + 3, size - 3);
    std::unique_ptr<qmScene_c> scene;
    switch (kind) {
    case 0:
        scene = std::make_unique<qmCubicalScene_c>();
        break;
    case 1:
        scene = std::make_unique<qmSphericalScene_c>();
        break;
    default:
        scene = std::make_unique<qmBodyBasedScene_c>();
        break;
    }
    try {
        CArchive ar(&file, CArchive::load, 4096);
        moArchiveHelperObject_c helper(&ar);
        helper.setVersion(version);
        scene->restore(ar);
    } catch (const CException&) {
    } catch (const std::bad_alloc&) {
    }
    // Whatever was read before a failure must be usable and freed once.
    try {
        scene->updateWalls();
        scene->getSceneBounds(mgXform_c());
        for (auto& [key, wall] : scene->getWalls()) wall->getVizProp();
        std::unique_ptr<qmScene_c> copy(scene->createCopy());
        copy->populateWalls();
        copy->updateWalls();
    } catch (const CException&) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
