/*
 * Makes an archive's read context on first request; later requests share it.
 */
#include "foundation/read_context.h"

namespace qmdl {

moReadContext& moReadContextOf(const CArchive& ar) {
    if (!ar.m_readContext) ar.m_readContext = std::make_shared<moReadContext>();
    return *ar.m_readContext;
}

}  // namespace qmdl
