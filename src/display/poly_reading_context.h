// How polylines are read at this moment: two or three floats per point, the
// transform that places two-coordinate points, and a float scratch buffer
// that takes a polyline's coordinates without an allocation per polyline.
//
// A graphics bucket sets the mode while it reads its own lists and puts the
// enclosing one back on every exit. The mode belongs to the archive being
// read on this thread: another archive read meanwhile on the same thread (a
// nested document) sees the plain mode, and documents read on two threads
// never see each other's.
#pragma once

#include <cstddef>

namespace qmdl {

class CArchive;
class mgXform_c;

// Points per piece when a polyline's coordinates are read: a count from the
// file is a claim, so larger polylines are read in pieces, their point array
// growing as the floats really arrive.
inline constexpr std::size_t kPolyPointsPerPiece = 16384;

// 2 when polylines read now from ar have two coordinates per point, else 3.
int gcPointDimension(const CArchive& ar);
// The transform that places two-coordinate points (the identity unless a
// bucket's mode says otherwise; nothing here changes it).
const mgXform_c& gcCurrent2DTransform();
// Room for n floats, kept for the thread; valid until the next call.
float* gcPolyScratch(std::size_t n);

// The mode of one bucket's reading. The constructor saves the enclosing mode
// and leaves it in force; set() gives the bucket's own mode for ar; the
// destructor puts the saved mode back.
class gcPolyReadingMode {
public:
    gcPolyReadingMode();
    ~gcPolyReadingMode();
    gcPolyReadingMode(const gcPolyReadingMode&) = delete;
    gcPolyReadingMode& operator=(const gcPolyReadingMode&) = delete;

    void set(const CArchive& ar, int is2D);

private:
    const CArchive* m_savedArchive;
    int m_saved2D;
    const mgXform_c* m_savedTransform;
};

}  // namespace qmdl
