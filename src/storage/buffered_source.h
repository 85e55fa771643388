// The stream decoder's view of its input: the bytes its read callback has
// delivered and the decoder has not yet taken.
#pragma once

#include "platform/types.h"
#include "storage/byte_buffer.h"
#include "storage/codec_callbacks.h"

namespace qmdl {

class CPBufferedSource {
public:
    // fullAnswer: the size of every answer of the read callback but the last;
    // an answer of another size ends the input. 0 or less: only an empty
    // answer ends it.
    CPBufferedSource(CPDecodeReadFn read, void* context, LONG fullAnswer);

    // Copies up to n bytes to dest; fewer only when the input has ended.
    DWORD read(BYTE* dest, DWORD n);
    // Makes up to n bytes available at *bytes without copying them (fewer
    // only at the end of the input); take() them when done.
    DWORD peek(const BYTE** bytes, DWORD n);
    void take(DWORD n) { m_head += n; }

    // The bytes held and not yet taken.
    const BYTE* held() const { return m_buffer.at(m_head); }
    DWORD heldCount() const { return m_buffer.size() - m_head; }
    void takeAll() { m_head = m_buffer.size(); }
    bool endOfInput() const { return m_endOfInput; }
    // Asks the read callback once more; answers false at the end of input.
    bool pull();

private:
    void fill(DWORD n);

    CPDecodeReadFn m_read;
    void* m_context;
    CPByteBuffer m_buffer;
    DWORD m_head = 0;  // taken bytes at the front, moved out lazily
    LONG m_fullAnswer;
    bool m_endOfInput = false;
};

}  // namespace qmdl
