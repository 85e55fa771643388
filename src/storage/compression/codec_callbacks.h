// The callback pairs that drive the stream codec and the DCL decoder. Both
// decoders take the same pair, so one pair serves either.
#pragma once

namespace qmdl {

// Sets *data to the next input bytes, valid until the next call, and answers
// their count; 0 means no more input.
using CPDecodeReadFn = unsigned (*)(void* context, const unsigned char** data);
// Takes length decoded bytes; for the DCL decoder an answer other than 0
// stops decoding.
using CPDecodeWriteFn = int (*)(void* context, const unsigned char* data, unsigned length);

// Copies at most *count bytes into dest and answers how many; 0 means no
// more input.
using CPEncodeReadFn = unsigned (*)(unsigned char* dest, unsigned* count, void* context);
// Takes *length encoded bytes; its answer is not used.
using CPEncodeWriteFn = int (*)(const unsigned char* data, unsigned* length, void* context);

}  // namespace qmdl
