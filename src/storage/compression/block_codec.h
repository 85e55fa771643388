// The block-compressed stream format ("__ZLB" nodes) and its stream codec.
//
//   signature   23 1D D5 71 DA 81 48 A2 A8 58 98 B2 1B 89 EF 99
//   blocks      u32 decoded length u (1..0x100000), u32 coded length c,
//               c bytes of zlib data (compress2, level 9)
//   terminator  eight zero bytes
//
// Without the signature the data is one of the legacy forms: a whole DCL
// implode stream, or a chain of u16 a, u16 b, b bytes of zlib data records
// ending with a = b = 0 as the last four bytes.
#pragma once

#include <exception>

#include "platform/types.h"
#include "storage/compression/codec_callbacks.h"
#include "storage/compression/raw_codec.h"
#include "storage/stream_decode_limit.h"

namespace qmdl {

class CPBufferedSource;

inline constexpr BYTE kBlockStreamSignature[16] = {0x23, 0x1D, 0xD5, 0x71, 0xDA, 0x81, 0x48, 0xA2,
                                                   0xA8, 0x58, 0x98, 0xB2, 0x1B, 0x89, 0xEF, 0x99};
inline constexpr DWORD kBlockSize = 0x100000;
inline constexpr DWORD kMaxCodedBlockSize = 0x200000;
// Encoded and decoded bytes leave the codec in pieces of this size.
inline constexpr DWORD kCodecPieceSize = 2048;

// Answers of CPStreamCodec::decode. A compressed stream also reports the DCL
// decoder's answers (1, 2 and the negative ones) and 4 (its input could not
// be read), so these stay clear of them.
enum CPStreamCodecResult : int {
    kStreamDecoded = 0,
    // A block that does not inflate to its length or is cut short, a header
    // past the limits, or data that ends before the terminator.
    kStreamBlocksDamaged = 5,
    // Neither the DCL decoder nor the zlib chain reads the data whole.
    kStreamLegacyDamaged = 6,
    // An exception ended decoding; caughtException() has it.
    kStreamInterrupted = 7,
    // The stream decodes to more than its decoder may give (the stream
    // decode limit); decoding stopped there.
    kStreamTooLarge = kStreamDecodeLimitPassed,
};

// A receiver that lends the decoder room for whole blocks, so that a block
// decodes in place instead of passing through the write callback.
class CPBlockSink {
public:
    virtual ~CPBlockSink() = default;
    // Room for n bytes, or null: then the block goes to the write callback.
    virtual BYTE* lend(DWORD n) = 0;
    // The n bytes last lent hold a decoded block.
    virtual void publish(DWORD n) = 0;
};

class CPStreamCodec : public CPRawCodecLibDeflate {
public:
    // Writes the block format. Exceptions of the callbacks and of memory
    // allocation leave it; answers 0.
    int encode(CPEncodeReadFn read, CPEncodeWriteFn write, void* context);

    // Reads the block format or a legacy form. Catches every exception,
    // which ends decoding (see caughtException). Bytes of a damaged block or
    // record are never passed on; bytes passed before stay written.
    // fullAnswer: the size of every answer of read but the last.
    int decode(CPDecodeReadFn read, void* readContext, CPDecodeWriteFn write, void* writeContext,
               LONG fullAnswer, CPBlockSink* inPlace = nullptr);

    // The exception that ended the last decode, or null.
    std::exception_ptr caughtException() const { return m_caught; }

    // Threads that inflate the blocks of a block-format stream after its
    // first (1: this thread alone). The bytes passed on, their order and
    // the answers are the same whatever the number.
    void setDecodingThreads(int threads) { m_decodingThreads = threads; }

    // The most bytes a legacy implode stream may decode to while it is only
    // being checked (its output not yet passed on): beyond it decoding stops
    // with kStreamTooLarge. What is passed on, the caller limits itself.
    void setCheckLimit(ULONGLONG bytes) { m_checkLimit = bytes; }

private:
    int decodeBlocks(CPBufferedSource& source, CPDecodeWriteFn write, void* writeContext, CPBlockSink* inPlace);
    int decodeLegacy(CPBufferedSource& source, const BYTE* head, DWORD headCount, CPDecodeWriteFn write,
                     void* writeContext);

    std::exception_ptr m_caught;
    int m_decodingThreads = 1;
    ULONGLONG m_checkLimit = ~ULONGLONG{0};
};

}  // namespace qmdl
