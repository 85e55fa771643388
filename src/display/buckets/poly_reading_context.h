// How polylines are read at this moment: two or three floats per point, the
// transform that places two-coordinate points, and a float scratch buffer
// that takes a polyline's coordinates without an allocation per polyline.
//
// A graphics bucket sets the mode while it reads its own lists and puts the
// enclosing one back on every exit. The mode lives in the read context of
// the archive being read, so another archive read meanwhile (a nested
// document, or one on another thread) has its own.
#pragma once

#include <cstddef>

namespace qmdl {

class CArchive;
class mgXform_c;
class moReadContext;

// Points per piece when a polyline's coordinates are read: a count from the
// file is a claim, so larger polylines are read in pieces, their point array
// growing as the floats really arrive.
inline constexpr std::size_t kPolyPointsPerPiece = 16384;

// 2 when polylines read now from ar have two coordinates per point, else 3.
int gcPointDimension(const CArchive& ar);
// The transform that places two-coordinate points read from ar (the
// identity unless a bucket's mode says otherwise; nothing here changes it).
const mgXform_c& gcCurrent2DTransform(const CArchive& ar);
// Room for n floats, kept with ar's read; valid until the next call.
float* gcPolyScratch(const CArchive& ar, std::size_t n);

// The mode of one bucket's reading. Until set(), the enclosing mode stays in
// force; set() saves the mode of ar it finds and gives the bucket's own; the
// destructor puts the saved mode back.
class gcPolyReadingMode {
public:
    gcPolyReadingMode() = default;
    ~gcPolyReadingMode();
    gcPolyReadingMode(const gcPolyReadingMode&) = delete;
    gcPolyReadingMode& operator=(const gcPolyReadingMode&) = delete;

    void set(const CArchive& ar, int is2D);

private:
    void restore() noexcept;

    moReadContext* m_context = nullptr;
    int m_saved2D = 0;
    const mgXform_c* m_savedTransform = nullptr;
};

}  // namespace qmdl
