// The framework's rectangle and device context, as far as drawing an
// embedded item's picture needs them.
#pragma once

#include "platform/enh_metafile.h"
#include "platform/export.h"
#include "platform/types.h"

namespace qmdl {

class CRect : public RECT {
public:
    CRect() = default;
    CRect(LONG l, LONG t, LONG r, LONG b) : RECT{l, t, r, b} {}
    explicit CRect(const RECT& r) : RECT(r) {}

    LONG Width() const { return right - left; }
    LONG Height() const { return bottom - top; }
};

class QMDL_EXPORT CDC {
public:
    CDC() = default;
    explicit CDC(HDC output) : m_hDC(output), m_hAttribDC(output) {}
    virtual ~CDC() = default;

    HDC GetSafeHdc() const { return m_hDC; }

    HDC m_hDC = nullptr;        // where output goes
    HDC m_hAttribDC = nullptr;  // what attributes are asked of
};

}  // namespace qmdl
