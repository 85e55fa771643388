// Raw block codecs: one-shot compression and decompression of a whole block
// whose sizes are known.
#pragma once

#include "platform/types.h"

struct libdeflate_decompressor;

namespace qmdl {

// On entry *destLength is the destination's capacity, on return the count
// written. Both answer whether the block was coded whole: a decompression
// succeeds only when the data inflates to exactly the capacity given.
class CPRawCodec {
public:
    virtual ~CPRawCodec() = default;
    virtual bool compress(BYTE* dest, DWORD* destLength, const BYTE* source, DWORD sourceLength) = 0;
    virtual bool uncompress(BYTE* dest, DWORD* destLength, const BYTE* source, DWORD sourceLength) = 0;
};

// zlib's compress2 at level 9 and its uncompress.
class CPRawCodecZLib : public CPRawCodec {
public:
    // Raises the memory exception when zlib runs out of memory.
    bool compress(BYTE* dest, DWORD* destLength, const BYTE* source, DWORD sourceLength) override;
    bool uncompress(BYTE* dest, DWORD* destLength, const BYTE* source, DWORD sourceLength) override;
};

// Compresses as zlib does; decompresses with libdeflate's whole-buffer zlib
// decoder, which gives the same bytes several times faster.
class CPRawCodecLibDeflate : public CPRawCodecZLib {
public:
    CPRawCodecLibDeflate() = default;
    CPRawCodecLibDeflate(const CPRawCodecLibDeflate&) = delete;
    CPRawCodecLibDeflate& operator=(const CPRawCodecLibDeflate&) = delete;
    ~CPRawCodecLibDeflate() override;

    // Raises the memory exception when the decoder cannot be allocated.
    bool uncompress(BYTE* dest, DWORD* destLength, const BYTE* source, DWORD sourceLength) override;

private:
    libdeflate_decompressor* m_decompressor = nullptr;
};

}  // namespace qmdl
