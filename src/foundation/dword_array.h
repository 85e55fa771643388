// The library's serialisable DWORD array, read through object references
// that require it.
#pragma once

#include "framework/collections.h"

namespace qmdl {

class su_CDWordArray : public CDWordArray {
    DECLARE_SERIAL(su_CDWordArray)

public:
    su_CDWordArray() = default;
    ~su_CDWordArray() override = default;
};

}  // namespace qmdl
