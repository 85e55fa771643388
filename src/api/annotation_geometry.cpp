/*
 * Serves the fields of geometric display items as annotation answers, reading each record where it
 * lies. A constructor looks up the record for its kind and keeps the item if the type fits; a
 * getter then typically passes the record and a field, or a lambda that converts one, to the
 * shared uoAnnotation helpers, which answer 0 for a null record or out-parameter. Arcs and lines
 * each cover a plain and a 3-D kind with two record pointers, and their getters try the plain one
 * first. The display items must outlive the annotations, which only point at them. The one object
 * made here is a line's pen, built on first request.
 */
#include "api/annotation_geometry.h"

#include "api/annotation_values.h"
#include "api/pen.h"
#include "display/items/geometric_items.h"

namespace qmdl {

namespace {

// The last code that each kind answers as stored.
constexpr int kLastPointKind = 4;
constexpr int kLastArrowStyle = 11;

// Vertex index of points, when the record holds that many. The count comes
// from the item: a negative one holds none, and no points means none.
template <class R>
int polyVertex(const R* record, int index, double* out) {
    // The tests run left to right, so the record is checked before its fields are read. With a
    // pointCount of 3, indexes 0 to 2 pass and 3 fails; with a count of 0 or less no index passes,
    // since it must be at least 0 and below the count.
    if (!record || !out || !record->points || index < 0 || index >= record->pointCount) return 0;
    // The return type is spelled out so that the lambda yields the stored vertex itself; a deduced
    // type would drop the reference and return a copy.
    return uoAnnotationPoint(record, out, [index](const R& r) -> const mgVector_c& { return r.points[index]; });
}

}  // namespace

// Two ranges are kept and the gap between them is not: 25 and 30 come back unchanged, while 26,
// 29, 35 and -1 become 99. Arcs, lines and triangles share this conversion, so a new code admitted
// here shows up in all three.
int ConvertAnnotationLineStyle(int stored) {
    if ((stored >= 0 && stored <= 25) || (stored >= 30 && stored <= 34)) return stored;
    return kAnnotationNoLineStyle;
}

// Arc.

QMXDLAnnotationArc::QMXDLAnnotationArc(const uoDisplayItem_c* item)
    : m_arc(uoAnnotationRecord<uoDisplayArc_c>(item, kArcKind)),
      m_arc3D(uoAnnotationRecord<uoDisplayArc3D_c>(item, kArc3DKind)) {
    // Set from the type alone, apart from the record lookups above, so that getItem answers for
    // either arc kind.
    if (item && (item->type == kArcKind || item->type == kArc3DKind)) m_item = item;
}

// Without a record the answer is the plain kind, 2, so the type does not show whether there is
// data to read; a getter's answer of 0 does.
int QMXDLAnnotationArc::GetType() { return m_arc3D && !m_arc ? kArc3DKind : kArcKind; }

int QMXDLAnnotationArc::GetCenter(double center[3]) {
    // The fall-through also covers an annotation with no record: m_arc3D is then null and the
    // helper answers 0. The other arc getters rely on the same order.
    if (m_arc) return uoAnnotationPoint(m_arc, center, &uoDisplayArc_c::centre);
    return uoAnnotationPoint(m_arc3D, center, &uoDisplayArc3D_c::centre);
}

int QMXDLAnnotationArc::GetStart(double start[3]) {
    if (m_arc) return uoAnnotationPoint(m_arc, start, &uoDisplayArc_c::start);
    return uoAnnotationPoint(m_arc3D, start, &uoDisplayArc3D_c::start);
}

int QMXDLAnnotationArc::GetEnd(double end[3]) {
    if (m_arc) return uoAnnotationPoint(m_arc, end, &uoDisplayArc_c::end);
    return uoAnnotationPoint(m_arc3D, end, &uoDisplayArc3D_c::end);
}

int QMXDLAnnotationArc::GetNormal(double* x, double* y, double* z) {
    if (m_arc) return uoAnnotationXYZ(m_arc, x, y, z, &uoDisplayArc_c::normal);
    return uoAnnotationXYZ(m_arc3D, x, y, z, &uoDisplayArc3D_c::normal);
}

int QMXDLAnnotationArc::GetLineStyle(int* style) {
    // A plain arc stores a style that nothing reads.
    if (m_arc) return uoAnnotationValue(m_arc, style, [](const uoDisplayArc_c&) { return kAnnotationNoLineStyle; });
    // For a 3-D arc the stored style counts: 12 gives 12 and 27 gives 99. The call answers 1 in
    // both cases, so 99 is to be read as no style, not as a failure.
    return uoAnnotationValue(m_arc3D, style,
                             [](const uoDisplayArc3D_c& r) { return ConvertAnnotationLineStyle(r.lineStyle); });
}

// Arrowhead.

QMXDLAnnotationArrowHead::QMXDLAnnotationArrowHead(const uoDisplayItem_c* item)
    : m_record(uoAnnotationRecord<uoDisplayArrowHead_c>(item, kArrowHeadKind)) {
    if (item && item->type == kArrowHeadKind) m_item = item;
}

int QMXDLAnnotationArrowHead::GetType() { return kArrowHeadKind; }

int QMXDLAnnotationArrowHead::GetPoint(double point[3]) {
    return uoAnnotationPoint(m_record, point, &uoDisplayArrowHead_c::point);
}

int QMXDLAnnotationArrowHead::GetDirection1(double* x, double* y, double* z) {
    return uoAnnotationXYZ(m_record, x, y, z, &uoDisplayArrowHead_c::direction1);
}

int QMXDLAnnotationArrowHead::GetDirection2(double* x, double* y, double* z) {
    return uoAnnotationXYZ(m_record, x, y, z, &uoDisplayArrowHead_c::direction2);
}

int QMXDLAnnotationArrowHead::GetValue1(double* value) {
    return uoAnnotationValue(m_record, value, &uoDisplayArrowHead_c::value1);
}

int QMXDLAnnotationArrowHead::GetValue2(double* value) {
    return uoAnnotationValue(m_record, value, &uoDisplayArrowHead_c::value2);
}

int QMXDLAnnotationArrowHead::GetValue3(double* value) {
    return uoAnnotationValue(m_record, value, &uoDisplayArrowHead_c::value3);
}

int QMXDLAnnotationArrowHead::GetStyle(int* style) {
    // Unknown styles become -1 here, not the 99 used for line styles: a stored 11 stays 11 and a
    // 12 gives -1.
    return uoAnnotationValue(m_record, style,
                             [](const uoDisplayArrowHead_c& r) { return uoAnnotationCode(r.style, kLastArrowStyle); });
}

// Ellipse.

QMXDLAnnotationEllipse::QMXDLAnnotationEllipse(const uoDisplayItem_c* item)
    : m_record(uoAnnotationRecord<uoDisplayEllipse_c>(item, kEllipseKind)) {
    if (item && item->type == kEllipseKind) m_item = item;
}

int QMXDLAnnotationEllipse::GetType() { return kEllipseKind; }

int QMXDLAnnotationEllipse::GetCenter(double center[3]) {
    return uoAnnotationPoint(m_record, center, &uoDisplayEllipse_c::centre);
}

int QMXDLAnnotationEllipse::GetMajorPoint(double point[3]) {
    return uoAnnotationPoint(m_record, point, &uoDisplayEllipse_c::majorPoint);
}

int QMXDLAnnotationEllipse::GetMinorPoint(double point[3]) {
    return uoAnnotationPoint(m_record, point, &uoDisplayEllipse_c::minorPoint);
}

int QMXDLAnnotationEllipse::GetAxis1(double* x, double* y, double* z) {
    return uoAnnotationXYZ(m_record, x, y, z, &uoDisplayEllipse_c::axis1);
}

int QMXDLAnnotationEllipse::GetAxis2(double* x, double* y, double* z) {
    return uoAnnotationXYZ(m_record, x, y, z, &uoDisplayEllipse_c::axis2);
}

int QMXDLAnnotationEllipse::GetValue1(double* value) {
    return uoAnnotationValue(m_record, value, &uoDisplayEllipse_c::value1);
}

// Forwards to GetValue1, so both write the same value and fail alike; a change there reaches this
// one too.
int QMXDLAnnotationEllipse::GetValue1Again(double* value) { return GetValue1(value); }

// Line.

QMXDLAnnotationLine::QMXDLAnnotationLine(const uoDisplayItem_c* item, const uoDisplayItem_c* pen)
    : m_line(uoAnnotationRecord<uoDisplayLine_c>(item, kLineKind)),
      m_line3D(uoAnnotationRecord<uoDisplayLine3D_c>(item, kLine3DKind)),
      m_penItem(pen && pen->type == kPenKind ? pen : nullptr) {
    // The pen plays no part in this test: the initialiser above checks it by its own type, so an
    // item that is no pen is dropped without affecting the line.
    if (item && (item->type == kLineKind || item->type == kLine3DKind)) m_item = item;
}

// Defined here and not in the header because m_pen is a unique_ptr to a class that the header only
// declares; destroying it needs the full type, which api/pen.h supplies.
QMXDLAnnotationLine::~QMXDLAnnotationLine() = default;

// As with arcs, a line that has no record answers the plain kind, 4.
int QMXDLAnnotationLine::GetType() { return m_line3D && !m_line ? kLine3DKind : kLineKind; }

int QMXDLAnnotationLine::GetStart(double start[3]) {
    if (m_line) return uoAnnotationPoint(m_line, start, &uoDisplayLine_c::start);
    return uoAnnotationPoint(m_line3D, start, &uoDisplayLine3D_c::start);
}

int QMXDLAnnotationLine::GetEnd(double end[3]) {
    if (m_line) return uoAnnotationPoint(m_line, end, &uoDisplayLine_c::end);
    return uoAnnotationPoint(m_line3D, end, &uoDisplayLine3D_c::end);
}

int QMXDLAnnotationLine::GetLineStyle(int* style) {
    // The lambda ignores the record, yet going through the helper keeps the usual answer of 0 for
    // a null style.
    if (m_line) return uoAnnotationValue(m_line, style, [](const uoDisplayLine_c&) { return kAnnotationNoLineStyle; });
    return uoAnnotationValue(m_line3D, style,
                             [](const uoDisplayLine3D_c& r) { return ConvertAnnotationLineStyle(r.lineStyle); });
}

int QMXDLAnnotationLine::GetPen(QMXIDLPen** pen) {
    // Tests m_line, not m_item: a 3-D line and a line without a record both answer 0 and leave the
    // caller's pointer as it was.
    if (!m_line || !pen) return 0;
    // Made on the first request and then kept, so repeated calls give the same pointer. The caller
    // must not delete it or use it after the line is gone. m_penItem may be null here, and the
    // caller still gets a pen object.
    if (!m_pen) m_pen = std::make_unique<QMXDLPen>(m_penItem);
    *pen = m_pen.get();
    return 1;
}

// Parabola.

QMXDLAnnotationParabola::QMXDLAnnotationParabola(const uoDisplayItem_c* item)
    : m_record(uoAnnotationRecord<uoDisplayParabola_c>(item, kParabolaKind)) {
    if (item && item->type == kParabolaKind) m_item = item;
}

int QMXDLAnnotationParabola::GetType() { return kParabolaKind; }

int QMXDLAnnotationParabola::GetPoint1(double point[3]) {
    return uoAnnotationPoint(m_record, point, &uoDisplayParabola_c::point1);
}

int QMXDLAnnotationParabola::GetPoint2(double point[3]) {
    return uoAnnotationPoint(m_record, point, &uoDisplayParabola_c::point2);
}

int QMXDLAnnotationParabola::GetPoint3(double point[3]) {
    return uoAnnotationPoint(m_record, point, &uoDisplayParabola_c::point3);
}

int QMXDLAnnotationParabola::GetPoint4(double point[3]) {
    return uoAnnotationPoint(m_record, point, &uoDisplayParabola_c::point4);
}

int QMXDLAnnotationParabola::GetAxis(double* x, double* y, double* z) {
    return uoAnnotationXYZ(m_record, x, y, z, &uoDisplayParabola_c::axis);
}

// Point.

QMXDLAnnotationPoint::QMXDLAnnotationPoint(const uoDisplayItem_c* item)
    : m_record(uoAnnotationRecord<uoDisplayPoint_c>(item, kPointKind)) {
    if (item && item->type == kPointKind) m_item = item;
}

int QMXDLAnnotationPoint::GetType() { return kPointKind; }

int QMXDLAnnotationPoint::GetPosition(double position[3]) {
    return uoAnnotationPoint(m_record, position, &uoDisplayPoint_c::position);
}

int QMXDLAnnotationPoint::GetKind(int* kind) {
    // A stored 4 stays 4 and a 5 gives -1, with the call answering 1 for both.
    return uoAnnotationValue(m_record, kind,
                             [](const uoDisplayPoint_c& r) { return uoAnnotationCode(r.pointKind, kLastPointKind); });
}

// Polygon.

QMXDLAnnotationPolygon::QMXDLAnnotationPolygon(const uoDisplayItem_c* item)
    : m_record(uoAnnotationRecord<uoDisplayPolygon_c>(item, kPolygonKind)) {
    if (item && item->type == kPolygonKind) m_item = item;
}

int QMXDLAnnotationPolygon::GetType() { return kPolygonKind; }

int QMXDLAnnotationPolygon::GetVertexCount(int* count) {
    // The count is handed out as stored, without the checks that polyVertex makes: a record with a
    // count of 4 but no points reports 4 here, while GetVertex answers 0 for each index.
    return uoAnnotationValue(m_record, count, &uoDisplayPolygon_c::pointCount);
}

// Polygons and polylines have separate record types but share one bounds check through the
// polyVertex template, which relies on both naming their fields points and pointCount.
int QMXDLAnnotationPolygon::GetVertex(int index, double vertex[3]) { return polyVertex(m_record, index, vertex); }

int QMXDLAnnotationPolygon::GetValue(int* value) {
    return uoAnnotationValue(m_record, value, &uoDisplayPolygon_c::value1);
}

// Polyline.

QMXDLAnnotationPolyLine::QMXDLAnnotationPolyLine(const uoDisplayItem_c* item)
    : m_record(uoAnnotationRecord<uoDisplayPolyline_c>(item, kPolylineKind)) {
    if (item && item->type == kPolylineKind) m_item = item;
}

int QMXDLAnnotationPolyLine::GetType() { return kPolylineKind; }

int QMXDLAnnotationPolyLine::GetVertexCount(int* count) {
    return uoAnnotationValue(m_record, count, &uoDisplayPolyline_c::pointCount);
}

int QMXDLAnnotationPolyLine::GetVertex(int index, double vertex[3]) { return polyVertex(m_record, index, vertex); }

// Triangle.

QMXDLAnnotationTriangle::QMXDLAnnotationTriangle(const uoDisplayItem_c* item)
    : m_record(uoAnnotationRecord<uoDisplayTriangle_c>(item, kTriangleKind)) {
    if (item && item->type == kTriangleKind) m_item = item;
}

int QMXDLAnnotationTriangle::GetType() { return kTriangleKind; }

int QMXDLAnnotationTriangle::GetVertex(int index, double vertex[3]) {
    // A triangle has a fixed three vertices and no stored count, so the bounds are written out.
    // Testing first means that the lambda below never runs with an index outside 0 to 2; index 3
    // answers 0 whether or not there is a record.
    if (index < 0 || index >= 3) return 0;
    return uoAnnotationPoint(m_record, vertex,
                             [index](const uoDisplayTriangle_c& r) -> const mgVector_c& { return r.vertices[index]; });
}

int QMXDLAnnotationTriangle::GetValue(int* value) {
    return uoAnnotationValue(m_record, value, &uoDisplayTriangle_c::value1);
}

int QMXDLAnnotationTriangle::GetLineStyle(int* style) {
    // Uses the same conversion as 3-D arcs and lines: 31 stays 31 and 28 gives 99.
    return uoAnnotationValue(m_record, style,
                             [](const uoDisplayTriangle_c& r) { return ConvertAnnotationLineStyle(r.lineStyle); });
}

}  // namespace qmdl
