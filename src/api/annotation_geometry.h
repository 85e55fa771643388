// The geometric annotation kinds: thin views of one display item each
// (points, arcs, ellipses, lines, parabolas, polylines, polygons,
// arrowheads, triangles), reading the item's record in place.
//
// Every operation answers 1 when the annotation has its record (the values
// are written) and 0, writing nothing, when it has none or an out-parameter
// is null. Points and vectors are written into double[3] as x, y, z, or into
// three doubles where an operation takes x, y and z apart.
#pragma once

#include <memory>

#include "api/annotation_node.h"
#include "platform/export.h"

namespace qmdl {

class QMXDLPen;
class QMXIDLPen;
class uoDisplayItem_c;
struct uoDisplayArc3D_c;
struct uoDisplayArc_c;
struct uoDisplayArrowHead_c;
struct uoDisplayEllipse_c;
struct uoDisplayLine3D_c;
struct uoDisplayLine_c;
struct uoDisplayParabola_c;
struct uoDisplayPoint_c;
struct uoDisplayPolygon_c;
struct uoDisplayPolyline_c;
struct uoDisplayTriangle_c;

// Line styles that annotations answer: 0 to 25 and 30 to 34 as stored, any
// other code 99 (no style).
inline constexpr int kAnnotationNoLineStyle = 99;
QMDL_EXPORT int ConvertAnnotationLineStyle(int stored);

// Arcs of kind 2 (type 2) and 3-D arcs of kind 101 (type 101).
class QMDL_EXPORT QMXIDLAnnotationArc : public virtual QMXIDLAnnotationItem {
public:
    virtual int GetCenter(double center[3]) = 0;
    virtual int GetStart(double start[3]) = 0;
    virtual int GetEnd(double end[3]) = 0;
    virtual int GetNormal(double* x, double* y, double* z) = 0;
    // A 3-D arc's style converted; 99 for a plain arc.
    virtual int GetLineStyle(int* style) = 0;
};

// Type 102.
class QMDL_EXPORT QMXIDLAnnotationArrowHead : public virtual QMXIDLAnnotationItem {
public:
    virtual int GetPoint(double point[3]) = 0;
    virtual int GetDirection1(double* x, double* y, double* z) = 0;
    virtual int GetDirection2(double* x, double* y, double* z) = 0;
    virtual int GetValue1(double* value) = 0;
    virtual int GetValue2(double* value) = 0;
    virtual int GetValue3(double* value) = 0;
    // 0 to 11 as stored, any other -1.
    virtual int GetStyle(int* style) = 0;
};

// Type 3.
class QMDL_EXPORT QMXIDLAnnotationEllipse : public virtual QMXIDLAnnotationItem {
public:
    virtual int GetCenter(double center[3]) = 0;
    virtual int GetMajorPoint(double point[3]) = 0;
    virtual int GetMinorPoint(double point[3]) = 0;
    virtual int GetAxis1(double* x, double* y, double* z) = 0;
    virtual int GetAxis2(double* x, double* y, double* z) = 0;
    virtual int GetValue1(double* value) = 0;
    // The first value once more.
    virtual int GetValue1Again(double* value) = 0;
};

// Lines of kind 4 (type 4) and 3-D lines of kind 100 (type 100).
class QMDL_EXPORT QMXIDLAnnotationLine : public virtual QMXIDLAnnotationItem {
public:
    virtual int GetStart(double start[3]) = 0;
    virtual int GetEnd(double end[3]) = 0;
    // A 3-D line's style converted; 99 for a plain line.
    virtual int GetLineStyle(int* style) = 0;
    // A plain line's pen, the last pen item before it (a pen without a
    // record when there was none); owned by the line. 0 for a 3-D line.
    virtual int GetPen(QMXIDLPen** pen) = 0;
};

// Type 13.
class QMDL_EXPORT QMXIDLAnnotationParabola : public virtual QMXIDLAnnotationItem {
public:
    virtual int GetPoint1(double point[3]) = 0;
    virtual int GetPoint2(double point[3]) = 0;
    virtual int GetPoint3(double point[3]) = 0;
    virtual int GetPoint4(double point[3]) = 0;
    virtual int GetAxis(double* x, double* y, double* z) = 0;
};

// Type 1.
class QMDL_EXPORT QMXIDLAnnotationPoint : public virtual QMXIDLAnnotationItem {
public:
    virtual int GetPosition(double position[3]) = 0;
    // 0 to 4 as stored, any other -1.
    virtual int GetKind(int* kind) = 0;
};

// Type 6.
class QMDL_EXPORT QMXIDLAnnotationPolygon : public virtual QMXIDLAnnotationItem {
public:
    virtual int GetVertexCount(int* count) = 0;
    // 0 when index < 0 or index >= the count.
    virtual int GetVertex(int index, double vertex[3]) = 0;
    virtual int GetValue(int* value) = 0;
};

// Type 5.
class QMDL_EXPORT QMXIDLAnnotationPolyLine : public virtual QMXIDLAnnotationItem {
public:
    virtual int GetVertexCount(int* count) = 0;
    // 0 when index < 0 or index >= the count.
    virtual int GetVertex(int index, double vertex[3]) = 0;
};

// Type 103.
class QMDL_EXPORT QMXIDLAnnotationTriangle : public virtual QMXIDLAnnotationItem {
public:
    // 0 unless 0 <= index < 3.
    virtual int GetVertex(int index, double vertex[3]) = 0;
    virtual int GetValue(int* value) = 0;
    virtual int GetLineStyle(int* style) = 0;
};

class QMDL_EXPORT QMXDLAnnotationArc final : public QMXIDLAnnotationArc, public QMXDLAnnotationItem {
public:
    explicit QMXDLAnnotationArc(const uoDisplayItem_c* item);
    int GetType() override;
    int GetCenter(double center[3]) override;
    int GetStart(double start[3]) override;
    int GetEnd(double end[3]) override;
    int GetNormal(double* x, double* y, double* z) override;
    int GetLineStyle(int* style) override;

    // The item it was made for, or null when the item was not of its kind.
    const uoDisplayItem_c* getItem() const { return m_item; }

private:
    const uoDisplayItem_c* m_item = nullptr;
    const uoDisplayArc_c* m_arc = nullptr;
    const uoDisplayArc3D_c* m_arc3D = nullptr;
};

class QMDL_EXPORT QMXDLAnnotationArrowHead final : public QMXIDLAnnotationArrowHead, public QMXDLAnnotationItem {
public:
    explicit QMXDLAnnotationArrowHead(const uoDisplayItem_c* item);
    int GetType() override;
    int GetPoint(double point[3]) override;
    int GetDirection1(double* x, double* y, double* z) override;
    int GetDirection2(double* x, double* y, double* z) override;
    int GetValue1(double* value) override;
    int GetValue2(double* value) override;
    int GetValue3(double* value) override;
    int GetStyle(int* style) override;

    // The item it was made for, or null when the item was not of its kind.
    const uoDisplayItem_c* getItem() const { return m_item; }

private:
    const uoDisplayItem_c* m_item = nullptr;
    const uoDisplayArrowHead_c* m_record = nullptr;
};

class QMDL_EXPORT QMXDLAnnotationEllipse final : public QMXIDLAnnotationEllipse, public QMXDLAnnotationItem {
public:
    explicit QMXDLAnnotationEllipse(const uoDisplayItem_c* item);
    int GetType() override;
    int GetCenter(double center[3]) override;
    int GetMajorPoint(double point[3]) override;
    int GetMinorPoint(double point[3]) override;
    int GetAxis1(double* x, double* y, double* z) override;
    int GetAxis2(double* x, double* y, double* z) override;
    int GetValue1(double* value) override;
    int GetValue1Again(double* value) override;

    // The item it was made for, or null when the item was not of its kind.
    const uoDisplayItem_c* getItem() const { return m_item; }

private:
    const uoDisplayItem_c* m_item = nullptr;
    const uoDisplayEllipse_c* m_record = nullptr;
};

class QMDL_EXPORT QMXDLAnnotationLine final : public QMXIDLAnnotationLine, public QMXDLAnnotationItem {
public:
    // pen: the last pen item seen before the line, or null; kept only when
    // it is a pen item.
    QMXDLAnnotationLine(const uoDisplayItem_c* item, const uoDisplayItem_c* pen);
    ~QMXDLAnnotationLine() override;
    int GetType() override;
    int GetStart(double start[3]) override;
    int GetEnd(double end[3]) override;
    int GetLineStyle(int* style) override;
    int GetPen(QMXIDLPen** pen) override;

    // The item it was made for, or null when the item was not of its kind.
    const uoDisplayItem_c* getItem() const { return m_item; }

private:
    const uoDisplayItem_c* m_item = nullptr;
    const uoDisplayLine_c* m_line = nullptr;
    const uoDisplayLine3D_c* m_line3D = nullptr;
    const uoDisplayItem_c* m_penItem = nullptr;
    std::unique_ptr<QMXDLPen> m_pen;
};

class QMDL_EXPORT QMXDLAnnotationParabola final : public QMXIDLAnnotationParabola, public QMXDLAnnotationItem {
public:
    explicit QMXDLAnnotationParabola(const uoDisplayItem_c* item);
    int GetType() override;
    int GetPoint1(double point[3]) override;
    int GetPoint2(double point[3]) override;
    int GetPoint3(double point[3]) override;
    int GetPoint4(double point[3]) override;
    int GetAxis(double* x, double* y, double* z) override;

    // The item it was made for, or null when the item was not of its kind.
    const uoDisplayItem_c* getItem() const { return m_item; }

private:
    const uoDisplayItem_c* m_item = nullptr;
    const uoDisplayParabola_c* m_record = nullptr;
};

class QMDL_EXPORT QMXDLAnnotationPoint final : public QMXIDLAnnotationPoint, public QMXDLAnnotationItem {
public:
    explicit QMXDLAnnotationPoint(const uoDisplayItem_c* item);
    int GetType() override;
    int GetPosition(double position[3]) override;
    int GetKind(int* kind) override;

    // The item it was made for, or null when the item was not of its kind.
    const uoDisplayItem_c* getItem() const { return m_item; }

private:
    const uoDisplayItem_c* m_item = nullptr;
    const uoDisplayPoint_c* m_record = nullptr;
};

class QMDL_EXPORT QMXDLAnnotationPolygon final : public QMXIDLAnnotationPolygon, public QMXDLAnnotationItem {
public:
    explicit QMXDLAnnotationPolygon(const uoDisplayItem_c* item);
    int GetType() override;
    int GetVertexCount(int* count) override;
    int GetVertex(int index, double vertex[3]) override;
    int GetValue(int* value) override;

    // The item it was made for, or null when the item was not of its kind.
    const uoDisplayItem_c* getItem() const { return m_item; }

private:
    const uoDisplayItem_c* m_item = nullptr;
    const uoDisplayPolygon_c* m_record = nullptr;
};

class QMDL_EXPORT QMXDLAnnotationPolyLine final : public QMXIDLAnnotationPolyLine, public QMXDLAnnotationItem {
public:
    explicit QMXDLAnnotationPolyLine(const uoDisplayItem_c* item);
    int GetType() override;
    int GetVertexCount(int* count) override;
    int GetVertex(int index, double vertex[3]) override;

    // The item it was made for, or null when the item was not of its kind.
    const uoDisplayItem_c* getItem() const { return m_item; }

private:
    const uoDisplayItem_c* m_item = nullptr;
    const uoDisplayPolyline_c* m_record = nullptr;
};

class QMDL_EXPORT QMXDLAnnotationTriangle final : public QMXIDLAnnotationTriangle, public QMXDLAnnotationItem {
public:
    explicit QMXDLAnnotationTriangle(const uoDisplayItem_c* item);
    int GetType() override;
    int GetVertex(int index, double vertex[3]) override;
    int GetValue(int* value) override;
    int GetLineStyle(int* style) override;

    // The item it was made for, or null when the item was not of its kind.
    const uoDisplayItem_c* getItem() const { return m_item; }

private:
    const uoDisplayItem_c* m_item = nullptr;
    const uoDisplayTriangle_c* m_record = nullptr;
};

}  // namespace qmdl
