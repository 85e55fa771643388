/*
 * Maps a kind number to the operations of its record type, through a table indexed directly by
 * kind. A caller that holds a kind and an untyped record gets the matching typed functions here; a
 * null answer means there is no record to size, copy, read or free.
 */
#include "display/items/item_kind_ops.h"

#include <array>

#include "display/items/file_properties_item.h"
#include "display/items/font_item.h"
#include "display/items/geometric_items.h"
#include "display/items/group_item.h"
#include "display/items/line_attribute_items.h"
#include "display/items/table_item.h"
#include "display/items/text_items.h"
#include "display/items/value_items.h"

namespace qmdl {

namespace {

// One instance per record type, so kinds that share a record, such as 10 and 14, get the same
// address.
template <class R>
constexpr uoItemKindOps kOps = uoRecordOps<R>::table();

using KindTable = std::array<const uoItemKindOps*, kLastItemKind + 1>;

// Kinds left null carry no record: 16, 17, 20, 21, 22, 27, 34 to 99, 106,
// 107.
constexpr KindTable makeKindTable() {
    // All slots start null, and slot 0 stays so; an index beyond the array would not compile.
    KindTable t{};
    t[1] = &kOps<uoDisplayPoint_c>;
    t[2] = &kOps<uoDisplayArc_c>;
    t[3] = &kOps<uoDisplayEllipse_c>;
    t[4] = &kOps<uoDisplayLine_c>;
    t[5] = &kOps<uoDisplayPolyline_c>;
    t[6] = &kOps<uoDisplayPolygon_c>;
    t[7] = &kOps<uoDisplayTextBlock_c>;
    t[8] = &kOps<uoDisplaySketchText_c>;
    t[9] = &kOps<uoDisplayLineAttributes_c>;
    t[10] = &kOps<uoDisplayFont_c>;
    t[11] = &kOps<uoDisplayString_c>;
    t[12] = &kOps<uoDisplayUserPen_c>;
    t[13] = &kOps<uoDisplayParabola_c>;
    t[14] = &kOps<uoDisplayFont_c>;
    t[15] = &kOps<uoDisplayTextBlock_c>;
    t[18] = &kOps<uoDisplayText_c>;
    t[19] = &kOps<uoDisplaySymbol_c>;
    t[23] = &kOps<uoDisplayGTableItem_c>;
    t[24] = &kOps<uoDisplayFileProperties_c>;
    t[25] = &kOps<uoDisplayWord_c>;
    t[26] = &kOps<uoDisplayWord_c>;
    t[28] = &kOps<uoDisplayFrame_c>;
    t[29] = &kOps<uoDisplayGroup_c>;
    t[30] = &kOps<uoDisplayDirection_c>;
    t[31] = &kOps<uoDisplayPipeSpline_c>;
    t[32] = &kOps<uoDisplayFileProperties_c>;
    t[33] = &kOps<uoDisplayCentreOfMass_c>;
    t[100] = &kOps<uoDisplayLine3D_c>;
    t[101] = &kOps<uoDisplayArc3D_c>;
    t[102] = &kOps<uoDisplayArrowHead_c>;
    t[103] = &kOps<uoDisplayTriangle_c>;
    t[104] = &kOps<uoDisplayValue_c>;
    t[105] = &kOps<uoDisplayFlag_c>;
    t[108] = &kOps<uoDisplayFloat_c>;
    return t;
}

// Built at compile time, so a lookup made during another file's start-up already finds it filled.
constexpr KindTable kKinds = makeKindTable();

}  // namespace

const uoItemKindOps* uoItemKindOpsFor(int kind) {
    // The kind can come straight from an archive, so any int may arrive; the test precedes the
    // cast, which would turn -1 into a huge index.
    if (kind < kFirstItemKind || kind > kLastItemKind) return nullptr;
    return kKinds[static_cast<std::size_t>(kind)];
}

}  // namespace qmdl
