/*
 * Restores the geometric records in the order the archive stores their fields, which is not always
 * the declaration order; some fields are read only from a given version on. Records that own
 * arrays also report the arrays' size, place them in a flat copy's tail and free the loose ones.
 * partsSize and copyFlat have to agree on element types, counts and order, since one sizes the
 * space that the other fills.
 */
#include "display/items/geometric_items.h"

#include "display/items/item_reading.h"
#include "framework/archive.h"

namespace qmdl {

// Version gates, in the order the records read them.
constexpr int kLineFlagsByteFrom = 3065;        // kind 4: a byte instead of an int
constexpr int kPolylineValue1From = 4788;       // kind 5
constexpr int kParabolaValue1From = 5001;       // kind 13, read after the axis
constexpr int kParabolaValues23From = 3161;     // kind 13
constexpr int kCentreOfMassValues12From = 5231; // kind 33
constexpr int kCentreOfMassValue3From = 5235;   // kind 33

namespace {

template <class V>
void readAll(CArchive& ar, V& v) {
    v.restore(ar);
}
// Reads the first argument, then recurses on the rest, so values are read strictly left to right
// and the argument order is the archive order.
template <class V, class... More>
void readAll(CArchive& ar, V& v, More&... more) {
    v.restore(ar);
    readAll(ar, more...);
}

int readWordAsInt(CArchive& ar) {
    DWORD w;
    ar >> w;
    // The bits are kept: a word of 0xFFFFFFFF becomes -1.
    return static_cast<int>(w);
}

}  // namespace

void uoDisplayPoint_c::restore(CArchive& ar, int) {
    position.restore(ar);
    pointKind = readWordAsInt(ar);
    ar >> value1;
}

void uoDisplayArc_c::restore(CArchive& ar, int) {
    readAll(ar, centre, start, end, normal);
    ar >> lineStyle;
}

void uoDisplayEllipse_c::restore(CArchive& ar, int) {
    readAll(ar, centre, majorPoint, minorPoint, axis1, axis2);
    ar >> value1 >> value2;
}

void uoDisplayLine_c::restore(CArchive& ar, int version) {
    readAll(ar, start, end);
    if (version >= kLineFlagsByteFrom) {
        ar >> flags;
    } else {
        // Older archives hold an int: 5 sets bit 0 just as 1 does, while 0 leaves flags as they
        // were.
        int set;
        ar >> set;
        if (set != 0) flags |= 1;
    }
}

// Polyline.

void uoDisplayPolyline_c::restore(CArchive& ar, int version) {
    const std::size_t n = uoReadCount(ar);
    // The new points are read before the old ones are freed, so a failed read leaves the former
    // array and count matched.
    mgPoint_c* read = uoReadPoints(ar, n);
    freeLooseParts();
    points = read;
    pointCount = static_cast<int>(n);
    // Cleared first, so that a version 4787 record does not keep a value from an earlier read.
    value1 = 0;
    if (version >= kPolylineValue1From) ar >> value1;
}

std::size_t uoDisplayPolyline_c::partsSize() const {
    return uoFlatSize().add<mgPoint_c>(uoPartCount(pointCount)).bytes();
}

void uoDisplayPolyline_c::copyFlat(uoDisplayPolyline_c& to, uoFlatTail& tail) const {
    to.points = tail.place(points, uoPartCount(pointCount));
}

void uoDisplayPolyline_c::freeLooseParts() { uoFreeParts(points); }

// Polygon.

void uoDisplayPolygon_c::restore(CArchive& ar, int) {
    ar >> value1;
    const std::size_t n = uoReadCount(ar);
    mgPoint_c* read = uoReadPoints(ar, n);
    freeLooseParts();
    points = read;
    pointCount = static_cast<int>(n);
}

std::size_t uoDisplayPolygon_c::partsSize() const {
    return uoFlatSize().add<mgPoint_c>(uoPartCount(pointCount)).bytes();
}

void uoDisplayPolygon_c::copyFlat(uoDisplayPolygon_c& to, uoFlatTail& tail) const {
    to.points = tail.place(points, uoPartCount(pointCount));
}

void uoDisplayPolygon_c::freeLooseParts() { uoFreeParts(points); }

void uoDisplayParabola_c::restore(CArchive& ar, int version) {
    readAll(ar, point1, point2, point3, point4, axis);
    // A version 4000 record has value2 and value3 but no value1, so the two gates are tested
    // separately.
    if (version >= kParabolaValue1From) ar >> value1;
    if (version >= kParabolaValues23From) ar >> value2 >> value3;
}

void uoDisplayFrame_c::restore(CArchive& ar, int) {
    readAll(ar, origin, axisZ, axisY);
    ar >> value1;
}

void uoDisplayDirection_c::restore(CArchive& ar, int) {
    direction.restore(ar);
    ar >> value1;
}

// Pipe spline.

void uoDisplayPipeSpline_c::restore(CArchive& ar, int) {
    const std::size_t n = uoReadCount(ar);
    ar >> value1;
    freeLooseParts();
    // Stays 0 until both arrays are in: a read that fails between them must not leave a count that
    // promises directions.
    count = 0;
    points = uoReadPoints(ar, n);
    directions = uoReadVectors(ar, n);
    count = static_cast<int>(n);
}

std::size_t uoDisplayPipeSpline_c::partsSize() const {
    const std::size_t n = uoPartCount(count);
    return uoFlatSize().add<mgPoint_c>(n).add<mgUnitVector_c>(n).bytes();
}

void uoDisplayPipeSpline_c::copyFlat(uoDisplayPipeSpline_c& to, uoFlatTail& tail) const {
    const std::size_t n = uoPartCount(count);
    // Points go first, as in partsSize; with n = 4 the tail gets four points, then four
    // directions.
    to.points = tail.place(points, n);
    to.directions = tail.place(directions, n);
}

void uoDisplayPipeSpline_c::freeLooseParts() {
    uoFreeParts(points);
    uoFreeParts(directions);
}

void uoDisplayCentreOfMass_c::restore(CArchive& ar, int version) {
    position.restore(ar);
    ar >> massKind;
    // Version 5232 reads value1 and value2 and leaves value3 alone.
    if (version >= kCentreOfMassValues12From) ar >> value1 >> value2;
    if (version >= kCentreOfMassValue3From) ar >> value3;
}

void uoDisplayLine3D_c::restore(CArchive& ar, int) {
    readAll(ar, start, end);
    ar >> lineStyle;
}

void uoDisplayArc3D_c::restore(CArchive& ar, int) {
    readAll(ar, centre, start, end, normal);
    ar >> lineStyle;
}

}  // namespace qmdl
