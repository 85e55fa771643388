// One polyline of a graphics bucket, and the owned list of polylines that
// buckets and wireframe records keep.
//
// A polyline is a plain value stored raw in a C dynamic array: it is copied
// as bytes and never destroyed by the array, so it holds its parts (the
// point array, the table of doubles, the line visual) as raw handles, and
// the list that holds it frees them (gcBucketPolyArray).
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "foundation/dynamic_array.h"
#include "foundation/geometry/vector.h"
#include "platform/types.h"

namespace qmdl {

class CArchive;
class mgXform_c;
class moLineViz_c;

// What every polyline record read in one go from one archive shares: the
// version, the coordinates per point and their placement, and room for the
// coordinates of one piece. Looked up once per list, not once per record.
class gcPolyRecordForm {
public:
    explicit gcPolyRecordForm(const CArchive& ar);

    int version() const { return m_version; }
    int dimension() const { return m_dimension; }
    const mgXform_c& placement() const { return *m_placement; }
    // Room for n floats; valid until the next call.
    float* room(std::size_t n);

private:
    const CArchive& m_archive;
    int m_version;
    int m_dimension;
    const mgXform_c* m_placement;
    float* m_scratch = nullptr;
    std::size_t m_capacity = 0;
};

class gcBucketPoly_c {
public:
    // The element used while reading: ids -1, kind 0, no table, value7 0.
    gcBucketPoly_c() : gcBucketPoly_c(-1, -1, 0, nullptr, 0) {}
    // For kinds 1, 2 and 3 a copy of the source table (a C dynamic array of
    // double, or null) becomes the polyline's own.
    gcBucketPoly_c(int id1, int id2, int kind, const double* sourceTable, int value7);

    // Reads one polyline record into this element, which its array holds
    // already: whatever the read leaves behind, also on a failure, is freed
    // with the array.
    void restore(CArchive& ar);
    void restore(CArchive& ar, gcPolyRecordForm& form);
    // Frees the points, the table and the line visual.
    void release() noexcept;

    int getKind() const { return m_kind; }
    // The point array (a C dynamic array of mgPoint_c handle; null when the
    // polyline has no points).
    mgPoint_c* getPointList() const { return m_points; }
    int getPointCount() const { return amDynamicArrayCount(m_points); }
    // The kind's numbers (a C dynamic array of double; null when none).
    const double* getValues() const { return m_values; }
    int getValueCount() const { return amDynamicArrayCount(m_values); }
    moLineViz_c* getUserLineProperty() const { return m_userLineProperty; }
    int getId1() const { return m_id1; }
    int getId2() const { return m_id2; }
    int getValue1() const { return m_value1; }
    int getValue2() const { return m_value2; }
    int getValue3() const { return m_value3; }
    int getValue4() const { return m_value4; }
    int getValue5() const { return m_value5; }
    int getValue6() const { return m_value6; }
    int getValue7() const { return m_value7; }

private:
    void readPoints(CArchive& ar, int n, gcPolyRecordForm& form);
    void readValues(CArchive& ar, int m);

    // The handles first, then the ints: 64 bytes, no padding (a bucket
    // holds a million of these).
    double* m_values = nullptr;
    mgPoint_c* m_points = nullptr;
    moLineViz_c* m_userLineProperty = nullptr;
    int m_kind;
    int m_id1;
    int m_value1 = 0;
    int m_id2;
    int m_value2 = 0;
    int m_value3 = 0;
    int m_value4 = 0;
    int m_value5 = 0;
    int m_value6 = -1;
    int m_value7;
};
static_assert(std::is_trivially_copyable_v<gcBucketPoly_c>, "polylines are stored raw in C dynamic arrays");
static_assert(sizeof(gcBucketPoly_c) == 64);

// An owned list of polylines: a C dynamic array of gcBucketPoly_c whose
// elements it frees.
class gcBucketPolyArray {
public:
    // The growth step of the array once it exists; the lists of a bucket use
    // 100 (20 for its second list), a wireframe record 1.
    explicit gcBucketPolyArray(int step = 100) : m_step(step) {}
    ~gcBucketPolyArray() { clear(); }
    gcBucketPolyArray(const gcBucketPolyArray&) = delete;
    gcBucketPolyArray& operator=(const gcBucketPolyArray&) = delete;
    gcBucketPolyArray(gcBucketPolyArray&& other) noexcept
        : m_array(std::exchange(other.m_array, nullptr)), m_step(other.m_step) {}
    gcBucketPolyArray& operator=(gcBucketPolyArray&& other) noexcept;

    // The list form: an int count, then that many polyline records, each
    // appended as a default element and read in place. A count that is not
    // positive reads nothing more.
    void restore(CArchive& ar);
    // n polyline records (n from the file), appended.
    void restoreRecords(CArchive& ar, int n);
    // Frees every polyline and the array.
    void clear() noexcept;

    int Count() const { return amDynamicArrayCount(m_array); }
    bool IsEmpty() const { return Count() == 0; }
    // i must be below Count().
    gcBucketPoly_c* ElementAt(int i) { return m_array + i; }
    const gcBucketPoly_c* ElementAt(int i) const { return m_array + i; }
    // The handle, for the C functions; the list stays the owner.
    gcBucketPoly_c* GetArray() const { return m_array; }
    gcBucketPoly_c* begin() { return m_array; }
    gcBucketPoly_c* end() { return m_array + Count(); }
    const gcBucketPoly_c* begin() const { return m_array; }
    const gcBucketPoly_c* end() const { return m_array + Count(); }

private:
    // Appends a default element, making room geometrically (room for
    // `expected` when the array is made); the new one.
    gcBucketPoly_c& appendDefault(std::size_t expected);

    // The C dynamic array (null until the first element), owned.
    gcBucketPoly_c* m_array = nullptr;
    int m_step;
};

}  // namespace qmdl
