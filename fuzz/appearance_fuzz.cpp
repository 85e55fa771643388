// libFuzzer entry point for the appearance records. The first byte picks the
// record, the next two the file version; the rest is the archive, read as
// that record again and again until the data ends or is refused. What was
// read is then copied and compared, so that values from the input reach
// every operation that works on them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "appearance/appearance_properties.h"
#include "appearance/decal_properties.h"
#include "appearance/material_properties.h"
#include "appearance/material_texture_properties.h"
#include "appearance/visual_properties.h"
#include "foundation/version_registry.h"
#include "framework/archive.h"

namespace {

using namespace qmdl;

void exercise(const uoMaterialTextureProperties& t) {
    double a = 0, b = 0, x = 0, y = 0, z = 0;
    t.getTextureRanges(0, a, b);
    t.getTextureDir(1, x, y, z);
    const uoMaterialTextureProperties copy(t);
    (void)(copy == t);
    (void)(copy < t);
}

void exercise(const uoGMAppearanceProperties& a) {
    (void)a.getDimpleFileNumber();
    (void)a.getHoleSizeFileNumber();
    (void)a.getKnurlFileNumber();
    (void)a.getFilename();
    (void)a.getBumpTextureFilename();
    const uoGMAppearanceProperties copy(a);
    (void)(copy == a);
    (void)a.isLessThan(&copy, true);
}

void exercise(const uoMaterialProperties& m) {
    if (m.getTexture()) exercise(*m.getTexture());
    if (m.getGMAppProps()) exercise(*m.getGMAppProps());
    const uoMaterialProperties copy(m);
    (void)(copy == m);
    (void)m.isLessThan(&copy, false);
    CString name, prefix;
    int index;
    uoMaterialProperties::parseIDNameForMaterialInfo(m.getIdName(), name, prefix, index);
}

void exercise(const moVisualProperties_c& p) {
    if (p.getMatProps()) exercise(*p.getMatProps());
    const std::unique_ptr<moVisualProperties_c> copy(p.copy());
}

void readOne(CArchive& ar, std::uint8_t kind) {
    switch (kind % 6) {
    case 0: {
        uoMaterialTextureProperties t;
        t.restore(ar);
        exercise(t);
        break;
    }
    case 1: {
        uoGMAppearanceProperties a;
        a.restore(ar);
        exercise(a);
        break;
    }
    case 2: {
        uoMaterialProperties m;
        m.restore(ar);
        exercise(m);
        break;
    }
    case 3: {
        // Through the object tags, back-references included.
        auto* p = static_cast<moVisualProperties_c*>(
            ar.ReadObject(RUNTIME_CLASS(moVisualProperties_c), CArchive::Take::none));
        if (p) exercise(*p);
        break;
    }
    case 4: {
        moVisualProperties_c p(0, 0, 0, nullptr);
        p.Serialize(ar);
        exercise(p);
        break;
    }
    default: {
        uoDecalProperties d;
        d.restore(ar);
        exercise(d.getMaterialProperties());
        exercise(d.getTextureProperties());
        break;
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::uint8_t kind = data[0];
    const int version = data[1] | (data[2] << 8);
    CMemFile file(data + 3, size - 3);
    CArchive ar(&file, CArchive::load, 4096);
    moArchiveHelperObject_c helper(&ar);
    helper.setVersion(version);
    try {
        for (int k = 0; k < 64; ++k) {
            if (ar.IsBufferEmpty() && file.GetPosition() >= file.GetLength()) break;
            readOne(ar, kind);
        }
    } catch (const CException&) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
