/*
 * Answers from an archive's read context how many floats a point has and which transform places
 * it, and lends a scratch buffer kept there. The two queries fall back to three floats and the
 * identity when no context is found. The mode object writes that same context, so a change shows
 * in the next query.
 */
#include "display/buckets/poly_reading_context.h"

#include <algorithm>
#include <new>
#include <vector>

#include "foundation/geometry/xform.h"
#include "foundation/read_context.h"
#include "framework/exceptions.h"

namespace qmdl {

namespace {

// The scratch starts with room for a hundred points of three floats.
constexpr std::size_t kFirstScratch = 300;

const mgXform_c& Identity() { return mgXform_c::defaultXform(); }

}  // namespace

int gcPointDimension(const CArchive& ar) {
    const moReadContext* context = moFindReadContext(ar);
    return context && context->poly2D ? 2 : 3;
}

const mgXform_c& gcCurrent2DTransform(const CArchive& ar) {
    const moReadContext* context = moFindReadContext(ar);
    return context && context->polyTransform ? *context->polyTransform : Identity();
}

float* gcPolyScratch(const CArchive& ar, std::size_t n) {
    std::vector<float>& scratch = moReadContextOf(ar).polyScratch;
    // On an empty buffer a request for 200 floats makes 300; a later one for 400 doubles that to
    // 600. Growing may move the block, which ends earlier pointers.
    if (scratch.size() < n) {
        try {
            scratch.resize(std::max(n, std::max(kFirstScratch, scratch.size() * 2)));
        } catch (const std::bad_alloc&) {
            AfxThrowMemoryException();
        }
    }
    return scratch.data();
}

gcPolyReadingMode::~gcPolyReadingMode() { restore(); }

void gcPolyReadingMode::restore() noexcept {
    if (!m_context) return;
    m_context->poly2D = m_saved2D;
    m_context->polyTransform = m_savedTransform;
    m_context = nullptr;
}

void gcPolyReadingMode::set(const CArchive& ar, int is2D) {
    moReadContext& context = moReadContextOf(ar);
    // Only the first call on a context saves; saving again would take the bucket's own mode for
    // the enclosing one.
    if (m_context != &context) {
        restore();
        m_context = &context;
        m_saved2D = context.poly2D;
        m_savedTransform = context.polyTransform;
    }
    // The transform of the enclosing mode stays: nothing changes it.
    context.poly2D = is2D;
}

}  // namespace qmdl
