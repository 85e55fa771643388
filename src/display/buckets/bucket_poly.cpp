#include "display/buckets/bucket_poly.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

#include "display/styles/line_viz.h"
#include "display/buckets/poly_reading_context.h"
#include "foundation/geometry/xform.h"
#include "foundation/version_registry.h"
#include "framework/archive.h"
#include "framework/exceptions.h"

namespace qmdl {

namespace {

// Version gates, in read order.
constexpr int kValue1From = 1646;
constexpr int kLineVizFrom = 761;
constexpr int kKindFrom = 916;
constexpr int kValue4From = 2079;
constexpr int kValue3From = 2102;
constexpr int kValue5From = 2749;
constexpr int kValue6From = 2771;
constexpr int kValue7From = 4838;

constexpr int kPointStep = 100;
// The header keeps the step in 16 bits.
constexpr int kMaxStep = 0x7FFF;
// Doubles of a kind's table per piece (see kPolyPointsPerPiece).
constexpr std::size_t kValuesPerPiece = 65536;
// Records a list makes room for before they arrive when it cannot tell
// whether the data holds them; beyond it the list grows geometrically as
// they do.
constexpr std::size_t kFirstRecords = 4096;
// The shortest polyline record: value1, id2, value2 and a count of no points.
constexpr std::size_t kMinRecordBytes = 16;

suDynArrayHeader* HeaderOf(void* handle) { return static_cast<suDynArrayHeader*>(handle) - 1; }

bool IsTableKind(int kind) { return kind >= 1 && kind <= 3; }

// A new array of count unset elements.
template <class T>
T* AllocSpecial(std::size_t count, int step) {
    void* a = suDynArrayAllocSpecial(static_cast<UINT>(count), step, 1, static_cast<int>(sizeof(T)));
    if (!a) AfxThrowMemoryException();
    return static_cast<T*>(a);
}

// Room for `wanted` elements, at least doubling; the count follows `wanted`.
template <class T>
T* GrowTo(T* handle, std::size_t wanted) {
    const std::size_t capacity = HeaderOf(handle)->capacity;
    if (wanted > capacity) {
        const std::size_t target = std::max(wanted, capacity * 2);
        if (target > kMaxDynArrayCapacity) AfxThrowMemoryException();
        void* grown = amDynArrayRealloc(handle, static_cast<UINT>(target));
        if (!grown) AfxThrowMemoryException();
        handle = static_cast<T*>(grown);
    }
    HeaderOf(handle)->count = static_cast<std::uint32_t>(wanted);
    return handle;
}

}  // namespace

gcBucketPoly_c::gcBucketPoly_c(int id1, int id2, int kind, const double* sourceTable, int value7)
    : m_kind(kind), m_id1(id1), m_id2(id2), m_value7(value7) {
    if (IsTableKind(kind) && sourceTable) {
        m_values = static_cast<double*>(amDynamicArrayCopy(sourceTable, 1));
        if (!m_values) AfxThrowMemoryException();
    }
}

void gcBucketPoly_c::release() noexcept {
    amDynamicArrayFree(m_points);
    m_points = nullptr;
    amDynamicArrayFree(m_values);
    m_values = nullptr;
    delete m_userLineProperty;
    m_userLineProperty = nullptr;
}

gcPolyRecordForm::gcPolyRecordForm(const CArchive& ar)
    : m_archive(ar),
      m_version(getArchiveVersion(ar)),
      m_dimension(gcPointDimension(ar)),
      m_placement(&gcCurrent2DTransform(ar)) {}

float* gcPolyRecordForm::room(std::size_t n) {
    if (n > m_capacity) {
        m_scratch = gcPolyScratch(m_archive, n);
        m_capacity = n;
    }
    return m_scratch;
}

void gcBucketPoly_c::restore(CArchive& ar) {
    gcPolyRecordForm form(ar);
    restore(ar, form);
}

void gcBucketPoly_c::restore(CArchive& ar, gcPolyRecordForm& form) {
    const int version = form.version();
    ar >> m_value1;
    if (version < kValue1From) m_value1 = -1;
    int n;
    ar >> m_id2 >> m_value2 >> n;
    m_id1 = 0;
    readPoints(ar, n, form);
    if (n <= 0) return;

    if (version >= kLineVizFrom) {
        BYTE hasLineViz;
        ar >> hasLineViz;
        if (hasLineViz) {
            delete m_userLineProperty;
            m_userLineProperty = nullptr;
            m_userLineProperty = new moLineViz_c;
            m_userLineProperty->restore(ar);
        }
    }
    if (version >= kKindFrom) {
        ar >> m_kind;
        if (IsTableKind(m_kind)) {
            int m;
            ar >> m;
            readValues(ar, m);
        }
    }
    // The stored order: value4, then value3.
    if (version >= kValue4From) ar >> m_value4;
    if (version >= kValue3From) ar >> m_value3;
    if (version >= kValue5From) ar >> m_value5;
    m_value6 = -1;
    if (version >= kValue6From) ar >> m_value6;
    if (version >= kValue7From) ar >> m_value7;
}

void gcBucketPoly_c::readPoints(CArchive& ar, int n, gcPolyRecordForm& form) {
    amDynamicArrayFree(m_points);
    m_points = nullptr;
    if (n <= 0) return;
    const std::size_t total = static_cast<std::size_t>(n);
    const std::size_t d = static_cast<std::size_t>(form.dimension());
    const mgXform_c& place = form.placement();
    // Sized once from the count; only a polyline of more than one piece
    // grows, as its pieces arrive.
    m_points = AllocSpecial<mgPoint_c>(std::min(total, kPolyPointsPerPiece), kPointStep);
    for (std::size_t done = 0; done < total;) {
        const std::size_t k = std::min(total - done, kPolyPointsPerPiece);
        const std::size_t bytes = k * d * sizeof(float);
        // The floats where the archive's buffer holds them, else copied
        // into the scratch; either way one block.
        const BYTE* f = ar.ReadInPlace(bytes);
        if (!f) {
            float* room = form.room(k * d);
            ar.ReadExact(room, bytes);
            f = reinterpret_cast<const BYTE*>(room);
        }
        if (done > 0) m_points = GrowTo(m_points, done + k);
        mgPoint_c* out = m_points + done;
        if (d == 3) {
            for (std::size_t i = 0; i < k; ++i, f += 3 * sizeof(float)) {
                float c[3];
                std::memcpy(c, f, sizeof c);
                new (out + i) mgPoint_c(c[0], c[1], c[2]);
            }
        } else {
            for (std::size_t i = 0; i < k; ++i, f += 2 * sizeof(float)) {
                float c[2];
                std::memcpy(c, f, sizeof c);
                const double in[3] = {c[0], c[1], 0.0};
                double mapped[3];
                geometry_detail::transformPoint(place, in, mapped);
                new (out + i) mgPoint_c(mapped[0], mapped[1], mapped[2]);
            }
        }
        done += k;
    }
}

void gcBucketPoly_c::readValues(CArchive& ar, int m) {
    amDynamicArrayFree(m_values);
    m_values = nullptr;
    if (m <= 0) return;
    const std::size_t total = static_cast<std::size_t>(m);
    m_values = AllocSpecial<double>(std::min(total, kValuesPerPiece), std::min(m, kMaxStep));
    for (std::size_t done = 0; done < total;) {
        const std::size_t k = std::min(total - done, kValuesPerPiece);
        if (done > 0) m_values = GrowTo(m_values, done + k);
        ar.ReadExact(m_values + done, k * sizeof(double));
        done += k;
    }
}

gcBucketPolyArray& gcBucketPolyArray::operator=(gcBucketPolyArray&& other) noexcept {
    if (this != &other) {
        clear();
        m_array = std::exchange(other.m_array, nullptr);
        m_step = other.m_step;
    }
    return *this;
}

void gcBucketPolyArray::clear() noexcept {
    for (gcBucketPoly_c& poly : *this) poly.release();
    amDynamicArrayFree(m_array);
    m_array = nullptr;
}

gcBucketPoly_c& gcBucketPolyArray::appendDefault(std::size_t expected) {
    if (!m_array) {
        m_array = AllocSpecial<gcBucketPoly_c>(std::max<std::size_t>(expected, 1), m_step);
        HeaderOf(m_array)->count = 0;
    }
    const std::size_t count = HeaderOf(m_array)->count;
    m_array = GrowTo(m_array, count + 1);
    return *new (m_array + count) gcBucketPoly_c();
}

void gcBucketPolyArray::restore(CArchive& ar) {
    int n;
    ar >> n;
    restoreRecords(ar, n);
}

void gcBucketPolyArray::restoreRecords(CArchive& ar, int n) {
    if (n <= 0) return;
    gcPolyRecordForm form(ar);
    // Where the archive knows the bytes that remain and they can hold n
    // records, the list is had at its final size at once (no copies as it
    // grows); otherwise it starts smaller and grows as the records arrive.
    const std::size_t count = static_cast<std::size_t>(n);
    ULONGLONG remaining = 0;
    const bool fits = ar.GetKnownRemaining(remaining) && count <= remaining / kMinRecordBytes;
    const std::size_t expected = fits ? count : std::min(count, kFirstRecords);
    for (int i = 0; i < n; ++i) appendDefault(expected).restore(ar, form);
}

}  // namespace qmdl
