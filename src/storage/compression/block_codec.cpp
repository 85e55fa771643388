/*
 * Turns a byte stream into separately compressed blocks and back, and also decodes two older
 * forms. Decoding reads the first sixteen bytes to choose a path: the block path inflates one
 * block at a time, while the legacy path gathers the whole input first, because it may have to go
 * over it more than once. Both paths draw on one buffered source and hand their output on in
 * bounded pieces, except for blocks decoded straight into lent room. Failures come back as result
 * codes from decoding, but encoding lets exceptions through.
 */
#include "storage/compression/block_codec.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/exceptions.h"
#include "storage/compression/buffered_source.h"
#include "storage/compression/byte_buffer.h"
#include "storage/compression/implode_decoder.h"
#include "storage/compression/parallel_block_decoder.h"

namespace qmdl {

namespace {

// Built byte by byte, so neither the host's byte order nor the alignment of p matters: 2C 01 00 00
// gives 300.
DWORD LoadLE32(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
           static_cast<DWORD>(p[3]) << 24;
}
WORD LoadLE16(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }
void StoreLE32(BYTE* p, DWORD v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
    p[3] = static_cast<BYTE>(v >> 24);
}

// A legacy DCL stream's output is held until the decoder has read the stream
// whole (only then is it known not to be a zlib chain). Beyond this much the
// decoder checks the stream first and decodes it a second time for the
// output, so that memory stays bounded whatever the stream's ratio.
constexpr DWORD kLegacyHoldLimit = kBlockSize;

// Passes one continuous output on in pieces of kCodecPieceSize.
class PieceWriter {
public:
    PieceWriter(CPDecodeWriteFn write, void* context) : m_write(write), m_context(context) {}

    // Whole pieces go straight from data while nothing is staged; otherwise the staged piece is
    // topped up first, which keeps the bytes in order. With 500 staged and 3000 arriving, 1548
    // complete a piece and 1452 stay staged until more data or flush().
    void put(const BYTE* data, DWORD count) {
        while (count) {
            if (m_staged == 0 && count >= kCodecPieceSize) {
                m_write(m_context, data, kCodecPieceSize);
                data += kCodecPieceSize;
                count -= kCodecPieceSize;
                continue;
            }
            const DWORD n = std::min(count, kCodecPieceSize - m_staged);
            std::memcpy(m_piece + m_staged, data, n);
            m_staged += n;
            data += n;
            count -= n;
            if (m_staged == kCodecPieceSize) flush();
        }
    }
    void flush() {
        if (m_staged) m_write(m_context, m_piece, m_staged);
        m_staged = 0;
    }

private:
    CPDecodeWriteFn m_write;
    void* m_context;
    BYTE m_piece[kCodecPieceSize];
    DWORD m_staged = 0;
};

void WritePieces(CPDecodeWriteFn write, void* context, const BYTE* data, DWORD count) {
    for (DWORD done = 0; done < count; done += kCodecPieceSize)
        write(context, data + done, std::min(kCodecPieceSize, count - done));
}

// The collected legacy bytes, fed to the DCL decoder in pieces.
struct DclFeed {
    const BYTE* next;
    DWORD left;

    // At the end of the data this answers 0, which the DCL decoder takes as the end of its input.
    static unsigned In(void* context, const unsigned char** data) {
        auto* feed = static_cast<DclFeed*>(context);
        const DWORD n = std::min(feed->left, kCodecPieceSize);
        *data = feed->next;
        feed->next += n;
        feed->left -= n;
        return n;
    }
};

struct DclHold {
    CPByteBuffer* held;
    bool overflowed;
    ULONGLONG limit;
    ULONGLONG decoded = 0;
    bool tooLarge = false;

    // Counts every decoded byte, also after the held output has been dropped, so the limit covers
    // the whole checking pass. A nonzero answer makes the decoder stop.
    static int Out(void* context, const unsigned char* data, unsigned length) {
        auto* hold = static_cast<DclHold*>(context);
        hold->decoded += length;
        if (hold->decoded > hold->limit) {
            hold->tooLarge = true;
            return 1;
        }
        if (hold->overflowed) return 0;
        if (static_cast<ULONGLONG>(hold->held->size()) + length > kLegacyHoldLimit) {
            hold->overflowed = true;
            hold->held->clear();
            return 0;
        }
        hold->held->append(data, length);
        return 0;
    }
};

int ToPieces(void* context, const unsigned char* data, unsigned length) {
    static_cast<PieceWriter*>(context)->put(data, length);
    return 0;
}

}  // namespace

int CPStreamCodec::encode(CPEncodeReadFn read, CPEncodeWriteFn write, void* context) {
    unsigned length = sizeof kBlockStreamSignature;
    write(kBlockStreamSignature, &length, context);

    CPByteBuffer input;
    input.resize(kBlockSize, false);
    CPByteBuffer output;
    DWORD filled;
    do {
        filled = 0;
        // The callback may answer with less than was asked, so a block is gathered over several
        // calls; only an answer of 0 ends the input. Thus every block but the last is full.
        while (filled < kBlockSize) {
            unsigned ask = kBlockSize - filled;
            const unsigned got = read(input.at(filled), &ask, context);
            if (got == 0) break;
            filled += std::min<DWORD>(got, kBlockSize - filled);
        }
        if (filled == 0) break;
        // Room for data that does not shrink: a full block of 1048576 bytes gets 1059081, well
        // within kMaxCodedBlockSize, which decoding enforces.
        const auto room = static_cast<DWORD>(std::floor(static_cast<double>(filled) * 1.01 + 20.0));
        // The first 8 bytes are left for the header, which can be filled in only once the coded
        // length is known; header and data then leave as one run.
        output.resize(8 + room, false);
        DWORD coded = room;
        // compress2 fails only when out of memory with this much room.
        if (!compress(output.at(8), &coded, input.data(), filled)) AfxThrowMemoryException();
        StoreLE32(output.at(0), filled);
        StoreLE32(output.at(4), coded);
        const DWORD total = coded + 8;
        for (DWORD done = 0; done < total; done += kCodecPieceSize) {
            unsigned piece = std::min(kCodecPieceSize, total - done);
            write(output.at(done), &piece, context);
        }
    } while (filled == kBlockSize);

    BYTE terminator[8] = {};
    length = sizeof terminator;
    write(terminator, &length, context);
    return 0;
}

int CPStreamCodec::decode(CPDecodeReadFn read, void* readContext, CPDecodeWriteFn write, void* writeContext,
                          LONG fullAnswer, CPBlockSink* inPlace) {
    // Cleared first, so that an exception from an earlier decode is not reported for this one.
    m_caught = nullptr;
    try {
        CPBufferedSource source(read, readContext, fullAnswer);
        BYTE head[sizeof kBlockStreamSignature];
        const DWORD got = source.read(head, sizeof head);
        if (got == sizeof head && std::memcmp(head, kBlockStreamSignature, sizeof head) == 0)
            return decodeBlocks(source, write, writeContext, inPlace);
        // The bytes read for the signature test are already taken from the source, so they are
        // passed along to be put back in front of the rest.
        return decodeLegacy(source, head, got, write, writeContext);
    } catch (...) {
        m_caught = std::current_exception();
        return kStreamInterrupted;
    }
}

int CPStreamCodec::decodeBlocks(CPBufferedSource& source, CPDecodeWriteFn write, void* writeContext,
                                CPBlockSink* inPlace) {
    CPByteBuffer output;
    for (int blocks = 0;; ++blocks) {
        // A stream of more than one block goes on over several threads.
        if (blocks == 1 && m_decodingThreads > 1) {
            CPParallelBlockDecoder parallel(m_decodingThreads);
            if (parallel.threads() > 0) return parallel.decode(source, write, writeContext, inPlace);
        }
        BYTE header[8];
        if (source.read(header, sizeof header) != sizeof header) return kStreamBlocksDamaged;
        const DWORD u = LoadLE32(header);
        const DWORD c = LoadLE32(header + 4);
        if (u == 0 && c == 0) return kStreamDecoded;
        // Checked before anything is allocated or read: a header is a claim.
        if (u == 0 || c == 0 || u > kBlockSize || c > kMaxCodedBlockSize) return kStreamBlocksDamaged;
        const BYTE* data = nullptr;
        // A coded block may span many answers of the read callback; peek joins them when needed.
        // data points into the source's memory, so the block is inflated before anything more is
        // read from it.
        if (source.peek(&data, c) != c) return kStreamBlocksDamaged;
        DWORD length = u;
        if (BYTE* room = inPlace ? inPlace->lend(u) : nullptr) {
            // Lent room is published only after the block has inflated, so a damaged block is
            // never announced to the receiver.
            if (!uncompress(room, &length, data, c)) return kStreamBlocksDamaged;
            source.take(c);
            inPlace->publish(u);
            continue;
        }
        output.resize(u, false);
        if (!uncompress(output.data(), &length, data, c)) return kStreamBlocksDamaged;
        source.take(c);
        WritePieces(write, writeContext, output.data(), u);
    }
}

int CPStreamCodec::decodeLegacy(CPBufferedSource& source, const BYTE* head, DWORD headCount,
                                CPDecodeWriteFn write, void* writeContext) {
    CPByteBuffer all;
    all.append(head, headCount);
    source.collectRest(all);

    PieceWriter sink(write, writeContext);

    // A whole DCL stream?
    CPByteBuffer held;
    DclFeed feed{all.data(), all.size()};
    DclHold hold{&held, false, m_checkLimit};
    const int dcl = blast(DclFeed::In, &feed, DclHold::Out, &hold);
    // Tested before dcl: stopping at the limit also makes the decoder fail, and the data would
    // otherwise be tried as a zlib chain.
    if (hold.tooLarge) return kStreamTooLarge;
    if (dcl == 0) {
        if (!hold.overflowed) {
            sink.put(held.data(), held.size());
        } else {
            feed = DclFeed{all.data(), all.size()};
            // The answer can be ignored, since the same bytes have just decoded without error;
            // this pass only delivers the output.
            blast(DclFeed::In, &feed, ToPieces, &sink);
        }
        sink.flush();
        return kStreamDecoded;
    }

    // Else a zlib chain; records are passed on as they inflate.
    CPByteBuffer record;
    const DWORD size = all.size();
    DWORD pos = 0;
    int result = kStreamLegacyDamaged;
    for (;;) {
        // pos never passes size, because each record's length is checked before it is skipped, so
        // the unsigned subtraction cannot wrap.
        if (size - pos < 4) break;
        const WORD a = LoadLE16(all.at(pos));
        const WORD b = LoadLE16(all.at(pos + 2));
        pos += 4;
        // A zero pair ends the chain only as the very last four bytes. A single zero length, or
        // data after the pair, leaves the result as damaged.
        if (a == 0 || b == 0) {
            if (a == 0 && b == 0 && pos == size) result = kStreamDecoded;
            break;
        }
        if (size - pos < b) break;
        record.resize(a, false);
        DWORD length = a;
        if (!uncompress(record.data(), &length, all.at(pos), b)) break;
        sink.put(record.data(), a);
        pos += b;
    }
    // Runs on failure too, so that the tail of the records already inflated is not lost in the
    // staging piece.
    sink.flush();
    return result;
}

}  // namespace qmdl
