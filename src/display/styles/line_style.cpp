/*
 * Keeps a dash pattern as a list of signed lengths together with the running sum of their absolute
 * values. Both the callers that build a style and the archive reader append through addSegment,
 * which keeps the list and the sum in step.
 */
#include "display/styles/line_style.h"

#include <cmath>

#include "framework/archive.h"

namespace qmdl {

IMPLEMENT_SERIAL_RECORD(moLineStyle_c, CObject, VERSIONABLE_SCHEMA | 1)

namespace {
constexpr UINT kSegmentsCapacity = 10;
constexpr int kSegmentsStep = 10;
constexpr int kSegmentsMode = 1;
}  // namespace

moLineStyle_c::moLineStyle_c() { m_segments.Init(kSegmentsCapacity, kSegmentsStep, kSegmentsMode); }

moLineStyle_c::moLineStyle_c(const wchar_t* name, const wchar_t* description)
    : m_name(name ? name : L""), m_description(description ? description : L"") {
    m_segments.Init(kSegmentsCapacity, kSegmentsStep, kSegmentsMode);
}

void moLineStyle_c::addSegment(double length) {
    if (m_segments.Add(length) < 0) AfxThrowMemoryException();
    // Added only once the segment is stored, so a failed Add leaves the total unchanged. Segments
    // .25 and -.125 give 0.375.
    m_totalLength += std::fabs(length);
}

double moLineStyle_c::getSegment(int i) const {
    // A stored dot is also 0.0, so only getNumSegments tells it from an index out of range.
    if (i < 0 || i >= m_segments.Count()) return 0.0;
    return *m_segments.ElementAt(i);
}

void moLineStyle_c::Serialize(CArchive& ar) {
    if (ar.IsStoring()) return;
    ar >> m_name >> m_description;
    WORD n;
    ar >> n;
    for (; n > 0; --n) {
        double length;
        ar >> length;
        // The archive holds no total, so it is rebuilt here. Segments are appended to those
        // already present, so the pattern matches the file only when the style starts empty.
        addSegment(length);
    }
    BYTE thickEnds;
    ar >> thickEnds;
    m_thickEnds = thickEnds;
}

}  // namespace qmdl
