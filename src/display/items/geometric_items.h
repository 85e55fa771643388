// The records of the geometric display-item kinds: points, lines, arcs,
// ellipses, polylines, polygons, parabolas, frames, directions, pipe
// splines, centres of mass, and the kinds that only code creates (102 to
// 105). Fields are in declaration order with their defaults; a "word" is a
// 32-bit value. Kinds 5, 6 and 31 own point or vector arrays: on the heap in
// a loose record, behind the fixed fields in a flat copy.
#pragma once

#include <cstddef>

#include "display/items/item_parts.h"
#include "foundation/geometry/vector.h"
#include "platform/export.h"
#include "platform/types.h"

namespace qmdl {

class CArchive;

// Line style of the 3-D kinds that means no style.
inline constexpr int kNoLineStyle = 99;

// Kind 1.
struct QMDL_EXPORT uoDisplayPoint_c {
    mgPoint_c position;
    int pointKind = 0;  // 0 to 4; other values mean none
    int value1 = 0;
    void restore(CArchive& ar, int version);
};

// Kind 2.
struct QMDL_EXPORT uoDisplayArc_c {
    mgPoint_c centre;
    mgPoint_c start;
    mgPoint_c end;
    mgUnitVector_c normal;
    int lineStyle = 0;
    int value1 = 0;  // not read
    void restore(CArchive& ar, int version);
};

// Kind 3.
struct QMDL_EXPORT uoDisplayEllipse_c {
    mgPoint_c centre;
    mgPoint_c majorPoint;
    mgPoint_c minorPoint;
    mgUnitVector_c axis1;
    mgUnitVector_c axis2;
    double value1 = 0.0;
    double value2 = 0.0;
    void restore(CArchive& ar, int version);
};

// Kind 4.
struct QMDL_EXPORT uoDisplayLine_c {
    mgPoint_c start;
    mgPoint_c end;
    BYTE flags = 0;  // bit 0 used
    void restore(CArchive& ar, int version);
};

// Kind 5.
struct QMDL_EXPORT uoDisplayPolyline_c {
    int pointCount = 0;
    mgPoint_c* points = nullptr;
    int value1 = 0;
    void restore(CArchive& ar, int version);
    std::size_t partsSize() const;
    void copyFlat(uoDisplayPolyline_c& to, uoFlatTail& tail) const;
    void freeLooseParts();
};

// Kind 6.
struct QMDL_EXPORT uoDisplayPolygon_c {
    int value1 = 0;
    int value2 = 0;  // not read
    int pointCount = 0;
    mgPoint_c* points = nullptr;
    void restore(CArchive& ar, int version);
    std::size_t partsSize() const;
    void copyFlat(uoDisplayPolygon_c& to, uoFlatTail& tail) const;
    void freeLooseParts();
};

// Kind 13.
struct QMDL_EXPORT uoDisplayParabola_c {
    mgPoint_c point1;
    mgPoint_c point2;
    mgPoint_c point3;
    mgPoint_c point4;
    int value1 = 0;
    mgUnitVector_c axis;
    double value2 = 0.0;
    double value3 = 0.0;
    void restore(CArchive& ar, int version);
};

// Kind 28.
struct QMDL_EXPORT uoDisplayFrame_c {
    mgPoint_c origin;
    mgUnitVector_c axisZ = mgUnitVector_c::zAxis();
    mgUnitVector_c axisY = mgUnitVector_c::yAxis();
    int value1 = 1;
    void restore(CArchive& ar, int version);
};

// Kind 30.
struct QMDL_EXPORT uoDisplayDirection_c {
    mgUnitVector_c direction = mgUnitVector_c::zAxis();
    int value1 = 0;
    void restore(CArchive& ar, int version);
};

// Kind 31. A flat copy holds the points, then the directions.
struct QMDL_EXPORT uoDisplayPipeSpline_c {
    int count = 0;
    double value1 = 0.0;
    mgUnitVector_c* directions = nullptr;
    mgPoint_c* points = nullptr;
    void restore(CArchive& ar, int version);
    std::size_t partsSize() const;
    void copyFlat(uoDisplayPipeSpline_c& to, uoFlatTail& tail) const;
    void freeLooseParts();
};

// Kind 33.
struct QMDL_EXPORT uoDisplayCentreOfMass_c {
    mgPoint_c position;
    DWORD massKind = 0;
    double value1 = 0.0;
    int value2 = 0;
    double value3 = 0.0;
    void restore(CArchive& ar, int version);
};

// Kind 100.
struct QMDL_EXPORT uoDisplayLine3D_c {
    mgPoint_c start;
    mgPoint_c end;
    int lineStyle = kNoLineStyle;
    void restore(CArchive& ar, int version);
};

// Kind 101.
struct QMDL_EXPORT uoDisplayArc3D_c {
    mgPoint_c centre;
    mgPoint_c start;
    mgPoint_c end;
    mgUnitVector_c normal;
    int lineStyle = kNoLineStyle;
    void restore(CArchive& ar, int version);
};

// Kinds 102 to 105 are made by code; the archive carries them as a header
// only.

// Kind 102.
struct QMDL_EXPORT uoDisplayArrowHead_c {
    mgPoint_c point;
    mgUnitVector_c direction1;
    mgUnitVector_c direction2;
    double value1 = 0.0;
    double value2 = 0.0;
    double value3 = 0.0;
    int style = 0;
};

// Kind 103.
struct QMDL_EXPORT uoDisplayTriangle_c {
    mgPoint_c vertices[3];
    int value1 = 0;
    int lineStyle = 0;
};

// Kind 104.
struct QMDL_EXPORT uoDisplayValue_c {
    DWORD value = 0;
};

// Kind 105. Its flat copy copies nothing.
struct QMDL_EXPORT uoDisplayFlag_c {
    BYTE flag = 0;
    // A copy keeps the default: the flag is not copied.
    void copyFlat(uoDisplayFlag_c& to, uoFlatTail&) const { to.flag = uoDisplayFlag_c().flag; }
};

}  // namespace qmdl
