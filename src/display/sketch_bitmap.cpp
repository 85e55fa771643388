/*
 * Loads a sketch picture from an archive; storing leaves the archive untouched. The archive
 * version decides which fields are present, and values that are not kept must still be read, since
 * each read starts where the last one ended. Serialize first skips the sketch-entity data, then up
 * to two loose values, and only then takes the image and the optional placement. A gate, type or
 * order that differs from the file shifts every later read.
 */
#include "display/sketch_bitmap.h"

#include "display/feat_comment.h"
#include "display/folder.h"
#include "display/styles/line_width.h"
#include "display/node_name.h"
#include "framework/archive.h"
#include "foundation/version_registry.h"

namespace qmdl {

namespace {

// Version gates, in read order: the dropped sketch-entity data first.
constexpr int kSketchEntityFrom = 1904;
// The gates follow the position in the file, not the number, so 5179 stands before 3197.
constexpr int kEntityIntAFrom = 5179;
constexpr int kEntityIntBFrom = 3197;
constexpr int kEntityShortWordFrom = 2558;
constexpr int kEntityShortWordBelow = 3451;
constexpr int kEntityStringFrom = 2011;
constexpr int kEntityByteFrom = 2024;
constexpr int kLineAttributesFrom = 2057;
constexpr int kLineAttributesByteFrom = 1095;
constexpr int kEntityIntCFrom = 2342;
constexpr int kEntityIntDFrom = 2461;
constexpr int kCommentFrom = 2603;
constexpr int kOptionalStringFrom = 2645;
constexpr int kOptionalStringBelow = 2665;
constexpr int kEntityWordAFrom = 2665;
constexpr int kEntityBytesFrom = 2763;
constexpr int kEntityWordBFrom = 3152;
constexpr int kEntityIntEFrom = 3158;
constexpr int kEntityIntFFrom = 3938;
constexpr int kEntityIntsFrom = 4557;
constexpr int kShortFrom = 4571;
constexpr int kWordFrom = 3507;
constexpr int kXformFrom = 1900;

// T sets how many bytes each read consumes, so it must match the type stored in the file, even
// though the value is discarded.
template <class T>
void Drop(CArchive& ar, int n = 1) {
    for (int i = 0; i < n; ++i) {
        T value;
        ar >> value;
    }
}

// A byte, and a string when it is not 0.
void DropOptionalString(CArchive& ar) {
    BYTE present;
    ar >> present;
    if (present) Drop<CString>(ar);
}

}  // namespace

IMPLEMENT_SERIAL_RECORD(moSketchBitmap_c, CObject, VERSIONABLE_SCHEMA | 1)

void moSketchBitmap_c::dropSketchEntityData(CArchive& ar, int version) {
    // Objects here are looked at by nobody: the archive frees them.
    ar.ReadObject(RUNTIME_CLASS(moNodeName_c), CArchive::Take::none);
    Drop<int>(ar, 3);
    if (version >= kEntityIntAFrom) Drop<int>(ar);
    if (version >= kEntityIntBFrom) Drop<int>(ar);
    Drop<DWORD>(ar, 2);
    // Present only in versions 2558 to 3450: version 3450 reads both values, 3451 neither.
    if (version >= kEntityShortWordFrom && version < kEntityShortWordBelow) {
        Drop<short>(ar);
        Drop<DWORD>(ar);
    }
    Drop<DWORD>(ar, 2);
    Drop<DWORD>(ar);
    DropOptionalString(ar);
    Drop<int>(ar);
    Drop<int>(ar, 2);
    Drop<int>(ar);
    Drop<double>(ar);
    Drop<int>(ar);
    ar.ReadObject(RUNTIME_CLASS(moFolder_c), CArchive::Take::none);
    if (version >= kEntityStringFrom) Drop<CString>(ar);
    if (version >= kEntityByteFrom) Drop<BYTE>(ar);
    if (version >= kLineAttributesFrom) {
        Drop<short>(ar, 2);
        if (version >= kLineAttributesByteFrom) Drop<BYTE>(ar);
        Drop<DWORD>(ar);
        Drop<short>(ar);
        // A local object serves only to move the archive past the line width.
        utLineWidth_c width;
        width.Serialize(ar, utLineWidth_c::RestoreShort);
    }
    if (version >= kEntityIntCFrom) Drop<int>(ar);
    if (version >= kEntityIntDFrom) Drop<int>(ar);
    if (version >= kCommentFrom) ar.ReadObject(RUNTIME_CLASS(moFeatComment_c), CArchive::Take::none);
    // This range ends where the next gate starts: version 2664 reads the optional string, 2665 the
    // DWORD instead.
    if (version >= kOptionalStringFrom && version < kOptionalStringBelow) DropOptionalString(ar);
    if (version >= kEntityWordAFrom) Drop<DWORD>(ar);
    if (version >= kEntityBytesFrom) Drop<BYTE>(ar, 2);
    if (version >= kEntityWordBFrom) Drop<DWORD>(ar);
    if (version >= kEntityIntEFrom) Drop<int>(ar);
    if (version >= kEntityIntFFrom) Drop<int>(ar);
    if (version >= kEntityIntsFrom) Drop<int>(ar, 2);
}

void moSketchBitmap_c::Serialize(CArchive& ar) {
    if (!ar.IsLoading()) return;
    const int version = getArchiveVersion(ar);
    // Version 1902, for example, skips this block but still reads the placement flag below.
    if (version >= kSketchEntityFrom) dropSketchEntityData(ar, version);
    if (version >= kShortFrom) Drop<short>(ar);
    if (version >= kWordFrom) Drop<DWORD>(ar);
    // The picture takes ownership of the image, and reset frees one held from before.
    m_data.reset(static_cast<moSketchBitmapData_c*>(ar.ReadObject(RUNTIME_CLASS(moSketchBitmapData_c))));
    if (version >= kXformFrom) {
        int hasXform;
        ar >> hasXform;
        if (hasXform) {
            // An existing placement is restored in place; a zero flag leaves it unchanged.
            if (!m_xform) m_xform = std::make_unique<mgXform_c>();
            m_xform->restore(ar);
        }
    }
}

}  // namespace qmdl
