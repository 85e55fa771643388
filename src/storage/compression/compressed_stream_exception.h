// The failure of a compressed stream's codec: a file exception that carries
// the codec's code (the DCL decoder's result, 4 after a file exception while
// reading the node, or the block codec's failure code).
#pragma once

#include "framework/exceptions.h"
#include "platform/export.h"

namespace qmdl {

class QMDL_EXPORT suCompressedStreamException : public CFileException {
public:
    // The library throws it with cause 1 (generic).
    suCompressedStreamException(int code, int cause) : CFileException(cause, -1), m_code(code) {}

    int m_code;
};

}  // namespace qmdl
