#include "display/poly_reading_context.h"

#include <algorithm>
#include <new>
#include <vector>

#include "foundation/geometry/xform.h"
#include "framework/exceptions.h"

namespace qmdl {

namespace {

// The scratch starts with room for a hundred points of three floats.
constexpr std::size_t kFirstScratch = 300;

struct ReadingState {
    // The archive whose mode is in force; for any other archive the mode is
    // the plain one.
    const CArchive* archive = nullptr;
    int current2D = 0;
    const mgXform_c* transform = nullptr;
    std::vector<float> scratch;
};

thread_local ReadingState t_state;

const mgXform_c& Identity() {
    static const mgXform_c identity;
    return identity;
}

}  // namespace

int gcPointDimension(const CArchive& ar) { return t_state.archive == &ar && t_state.current2D ? 2 : 3; }

const mgXform_c& gcCurrent2DTransform() { return t_state.transform ? *t_state.transform : Identity(); }

float* gcPolyScratch(std::size_t n) {
    std::vector<float>& scratch = t_state.scratch;
    if (scratch.size() < n) {
        try {
            scratch.resize(std::max(n, std::max(kFirstScratch, scratch.size() * 2)));
        } catch (const std::bad_alloc&) {
            AfxThrowMemoryException();
        }
    }
    return scratch.data();
}

gcPolyReadingMode::gcPolyReadingMode()
    : m_savedArchive(t_state.archive), m_saved2D(t_state.current2D), m_savedTransform(t_state.transform) {}

gcPolyReadingMode::~gcPolyReadingMode() {
    t_state.archive = m_savedArchive;
    t_state.current2D = m_saved2D;
    t_state.transform = m_savedTransform;
}

void gcPolyReadingMode::set(const CArchive& ar, int is2D) {
    // The transform of the enclosing mode stays: nothing changes it.
    t_state.archive = &ar;
    t_state.current2D = is2D;
}

}  // namespace qmdl
