// The records of the display-item kinds that carry one value: kinds 25 and
// 26 (a 32-bit word) and kind 108 (a float).
#pragma once

#include "platform/export.h"
#include "platform/types.h"

namespace qmdl {

class CArchive;

// Kinds 25 and 26.
struct QMDL_EXPORT uoDisplayWord_c {
    DWORD word = 0;
    void restore(CArchive& ar, int version);
};

// Kind 108.
struct QMDL_EXPORT uoDisplayFloat_c {
    float value = -0.01f;
    void restore(CArchive& ar, int version);
};

}  // namespace qmdl
