// The stream decoder's view of its input: the bytes its read callback has
// delivered and the decoder has not yet taken.
//
// The bytes of the last answer are used where the callback left them (they
// stay valid until its next call) as long as requests fit inside them; only
// a request that straddles two answers is gathered into the source's own
// buffer. The callback is asked again only once the last answer is used up.
#pragma once

#include "platform/types.h"
#include "storage/compression/byte_buffer.h"
#include "storage/compression/codec_callbacks.h"

namespace qmdl {

class CPBufferedSource {
public:
    // fullAnswer: the size of every answer of the read callback but the last;
    // an answer of another size ends the input. 0 or less: only an empty
    // answer ends it.
    CPBufferedSource(CPDecodeReadFn read, void* context, LONG fullAnswer);

    // Copies up to n bytes to dest; fewer only when the input has ended.
    DWORD read(BYTE* dest, DWORD n);
    // Makes up to n bytes available in one piece at *bytes (fewer only at the
    // end of the input); take() them when done.
    DWORD peek(const BYTE** bytes, DWORD n);
    void take(DWORD n);

    // Appends everything not yet taken, and the rest of the input, to out.
    void collectRest(CPByteBuffer& out);
    bool endOfInput() const { return m_endOfInput; }

private:
    DWORD ownHeld() const { return m_own.size() - m_head; }
    // Asks the callback for the next answer; false at the end of the input.
    bool pull();
    void fill(DWORD n);

    CPDecodeReadFn m_read;
    void* m_context;
    CPByteBuffer m_own;  // gathered bytes; they come before the borrowed ones
    DWORD m_head = 0;    // taken bytes at the front of m_own
    const BYTE* m_borrowed = nullptr;  // the rest of the last answer
    DWORD m_borrowedLeft = 0;
    LONG m_fullAnswer;
    bool m_endOfInput = false;
};

}  // namespace qmdl
