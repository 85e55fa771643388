// The PKWare Data Compression Library's implode format (not the zip method
// of that name), decoded with the result codes of the format's published
// reference decoder.
#pragma once

#include "platform/export.h"
#include "storage/compression/codec_callbacks.h"

namespace qmdl {

enum BlastResult : int {
    kBlastDone = 0,
    // The output callback answered non-zero.
    kBlastOutputStopped = 1,
    // The input ended before the end code.
    kBlastInputEnded = 2,
    kBlastBadLiteralMode = -1,
    kBlastBadDictionarySize = -2,
    // A distance that reaches before the start of the output.
    kBlastDistanceTooFar = -3,
};

// Decodes one whole stream. Output leaves in pieces of 4096 bytes (the last
// shorter); input is asked for only when the next code needs it, so nothing
// after the end code is requested. Keeps no state between calls and may run
// on several threads at once.
QMDL_EXPORT int blast(CPDecodeReadFn in, void* inContext, CPDecodeWriteFn out, void* outContext);

}  // namespace qmdl
