/*
 * Wraps zlib and libdeflate one-shot calls behind a common contract: a bool tells whether the
 * block was coded whole, and running out of memory is raised as an exception instead. On failure
 * reported by the library the length comes back as 0.
 */
#include "storage/compression/raw_codec.h"

#include <libdeflate.h>
#include <zlib.h>

#include "framework/exceptions.h"

namespace qmdl {

bool CPRawCodecZLib::compress(BYTE* dest, DWORD* destLength, const BYTE* source, DWORD sourceLength) {
    uLongf length = *destLength;
    const int rc = ::compress2(dest, &length, source, sourceLength, 9);
    if (rc == Z_MEM_ERROR) AfxThrowMemoryException();
    *destLength = rc == Z_OK ? static_cast<DWORD>(length) : 0;
    return rc == Z_OK;
}

bool CPRawCodecZLib::uncompress(BYTE* dest, DWORD* destLength, const BYTE* source, DWORD sourceLength) {
    const DWORD wanted = *destLength;
    uLongf length = wanted;
    const int rc = ::uncompress(dest, &length, source, sourceLength);
    if (rc == Z_MEM_ERROR) AfxThrowMemoryException();
    *destLength = rc == Z_OK ? static_cast<DWORD>(length) : 0;
    // zlib also reports success for data shorter than the buffer: with 100 wanted and 80 inflated,
    // rc is Z_OK but the answer is false.
    return rc == Z_OK && length == wanted;
}

CPRawCodecLibDeflate::~CPRawCodecLibDeflate() {
    if (m_decompressor) libdeflate_free_decompressor(m_decompressor);
}

bool CPRawCodecLibDeflate::uncompress(BYTE* dest, DWORD* destLength, const BYTE* source, DWORD sourceLength) {
    // Allocated on first use and kept for later blocks, so a codec that only compresses never pays
    // for it.
    if (!m_decompressor) {
        m_decompressor = libdeflate_alloc_decompressor();
        if (!m_decompressor) AfxThrowMemoryException();
    }
    const DWORD wanted = *destLength;
    // No actual-length output: libdeflate then insists on exactly `wanted`.
    const libdeflate_result rc =
        libdeflate_zlib_decompress(m_decompressor, source, sourceLength, dest, wanted, nullptr);
    *destLength = rc == LIBDEFLATE_SUCCESS ? wanted : 0;
    return rc == LIBDEFLATE_SUCCESS;
}

}  // namespace qmdl
