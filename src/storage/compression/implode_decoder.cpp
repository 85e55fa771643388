#include "storage/compression/implode_decoder.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace qmdl {

namespace {

// ---------------------------------------------------------------------------
// Code tables. The format's codes are canonical Huffman codes given by
// compact code-length tables (each byte: high nibble + 1 symbols of the
// low nibble's length). In the stream a code's bits come most significant
// first and inverted, so a table indexed by the next `Width` stream bits
// (first bit lowest) maps every index to the one code it starts with. The
// tables are constant expressions: built once, by the compiler, and shared
// read-only by every thread.

constexpr int kMaxCodeBits = 13;

// Entries: symbol << 4 | code length.
template <int Symbols, int Width>
struct CodeTable {
    std::array<std::uint16_t, 1u << Width> entries{};
};

template <int Symbols, int Width, std::size_t N>
constexpr CodeTable<Symbols, Width> BuildTable(const std::array<std::uint8_t, N>& compact) {
    std::array<int, Symbols> length{};
    int symbols = 0;
    for (std::uint8_t b : compact)
        for (int k = 0; k <= (b >> 4); ++k) length[symbols++] = b & 15;

    std::array<int, kMaxCodeBits + 1> count{};
    for (int l : length) ++count[l];
    std::array<int, kMaxCodeBits + 2> next{};
    int code = 0;
    for (int l = 1; l <= kMaxCodeBits; ++l) {
        code = (code + count[l - 1]) << 1;
        next[l] = code;
    }

    CodeTable<Symbols, Width> table;
    for (int s = 0; s < Symbols; ++s) {
        const int l = length[s];
        const int c = next[l]++;
        int pattern = 0;
        for (int i = 0; i < l; ++i) pattern |= (((c >> (l - 1 - i)) & 1) ^ 1) << i;
        for (int idx = pattern; idx < (1 << Width); idx += 1 << l)
            table.entries[idx] = static_cast<std::uint16_t>(s << 4 | l);
    }
    return table;
}

constexpr std::array<std::uint8_t, 98> kLiteralLengths = {
    11, 124, 8,   7,   28,  7,   188, 13,  76,  4,  10, 8,  12, 10, 12, 10, 8,  23, 8,  9,
    7,  6,   7,   8,   7,   6,   55,  8,   23,  24, 12, 11, 7,  9,  11, 12, 6,  7,  22, 5,
    7,  24,  6,   11,  9,   6,   7,   22,  7,   11, 38, 7,  9,  8,  25, 11, 8,  11, 9,  12,
    8,  12,  5,   38,  5,   38,  5,   11,  7,   5,  6,  21, 6,  10, 53, 8,  7,  24, 10, 27,
    44, 253, 253, 253, 252, 252, 252, 13,  12,  45, 12, 45, 12, 61, 12, 45, 44, 173};
constexpr std::array<std::uint8_t, 6> kLengthLengths = {2, 35, 36, 53, 38, 23};
constexpr std::array<std::uint8_t, 7> kDistanceLengths = {2, 20, 53, 230, 247, 151, 248};

constexpr int kLiteralWidth = 13;
constexpr int kLengthWidth = 7;
constexpr int kDistanceWidth = 8;

constexpr auto kLiteralTable = BuildTable<256, kLiteralWidth>(kLiteralLengths);
constexpr auto kLengthTable = BuildTable<16, kLengthWidth>(kLengthLengths);
constexpr auto kDistanceTable = BuildTable<64, kDistanceWidth>(kDistanceLengths);

constexpr std::uint16_t kLengthBase[16] = {3, 2, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 72, 136, 264};
constexpr std::uint8_t kLengthExtra[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr unsigned kEndLength = 519;
constexpr unsigned kWindowSize = 4096;

// ---------------------------------------------------------------------------

class Decoder {
public:
    Decoder(CPDecodeReadFn in, void* inContext, CPDecodeWriteFn out, void* outContext)
        : m_in(in), m_inContext(inContext), m_out(out), m_outContext(outContext) {}

    int run() {
        const int result = decode();
        if (result != kBlastOutputStopped && m_pos > 0 && m_out(m_outContext, m_window, m_pos) != 0 &&
            result == kBlastDone)
            return kBlastOutputStopped;
        return result;
    }

private:
    // Takes whole bytes of the current input piece into the bit buffer; never
    // asks the callback for more.
    void topUp() {
        while (m_bitCount <= 56 && m_left) {
            m_bits |= static_cast<std::uint64_t>(*m_next++) << m_bitCount;
            m_bitCount += 8;
            --m_left;
        }
    }
    // Makes n bits available, asking for input only now that it is needed.
    bool need(unsigned n) {
        while (m_bitCount < n) {
            if (m_left == 0) {
                m_left = m_in(m_inContext, &m_next);
                if (m_left == 0) return false;
            }
            m_bits |= static_cast<std::uint64_t>(*m_next++) << m_bitCount;
            m_bitCount += 8;
            --m_left;
        }
        return true;
    }
    unsigned take(unsigned n) {
        const auto v = static_cast<unsigned>(m_bits & ((std::uint64_t{1} << n) - 1));
        m_bits >>= n;
        m_bitCount -= n;
        return v;
    }
    // Bits above m_bitCount are zero, so a lookup with fewer bits than the
    // table's width still finds the one code that the known bits start; when
    // that code is longer than what is known, one more byte is needed.
    template <std::size_t Size>
    bool symbol(const std::array<std::uint16_t, Size>& table, int* out) {
        for (;;) {
            const std::uint16_t e = table[m_bits & (Size - 1)];
            const unsigned length = e & 15;
            if (length <= m_bitCount) {
                take(length);
                *out = e >> 4;
                return true;
            }
            if (!need(m_bitCount + 1)) return false;
        }
    }

    bool flushWindow() {
        if (m_out(m_outContext, m_window, kWindowSize) != 0) return false;
        m_pos = 0;
        m_first = false;
        return true;
    }

    int decode() {
        if (!need(8)) return kBlastInputEnded;
        const unsigned literalMode = take(8);
        if (literalMode > 1) return kBlastBadLiteralMode;
        if (!need(8)) return kBlastInputEnded;
        const unsigned dictionaryBits = take(8);
        if (dictionaryBits < 4 || dictionaryBits > 6) return kBlastBadDictionarySize;

        for (;;) {
            topUp();
            if (!need(1)) return kBlastInputEnded;
            if (take(1)) {
                int s;
                if (!symbol(kLengthTable.entries, &s)) return kBlastInputEnded;
                if (!need(kLengthExtra[s])) return kBlastInputEnded;
                const unsigned length = kLengthBase[s] + take(kLengthExtra[s]);
                if (length == kEndLength) return kBlastDone;
                const unsigned lowBits = length == 2 ? 2 : dictionaryBits;
                if (!symbol(kDistanceTable.entries, &s)) return kBlastInputEnded;
                if (!need(lowBits)) return kBlastInputEnded;
                const unsigned distance = (static_cast<unsigned>(s) << lowBits) + take(lowBits) + 1;
                if (m_first && distance > m_pos) return kBlastDistanceTooFar;
                if (!copy(distance, length)) return kBlastOutputStopped;
            } else {
                int literal;
                if (literalMode) {
                    if (!symbol(kLiteralTable.entries, &literal)) return kBlastInputEnded;
                } else {
                    if (!need(8)) return kBlastInputEnded;
                    literal = static_cast<int>(take(8));
                }
                m_window[m_pos++] = static_cast<unsigned char>(literal);
                if (m_pos == kWindowSize && !flushWindow()) return kBlastOutputStopped;
            }
        }
    }

    // Copies length bytes from distance back (at most the window), repeating
    // bytes where the two overlap and wrapping at the window's end.
    bool copy(unsigned distance, unsigned length) {
        unsigned from = (m_pos + kWindowSize - distance) & (kWindowSize - 1);
        while (length) {
            unsigned n = length;
            if (n > kWindowSize - m_pos) n = kWindowSize - m_pos;
            if (n > kWindowSize - from) n = kWindowSize - from;
            unsigned char* to = m_window + m_pos;
            const unsigned char* src = m_window + from;
            if (from < m_pos && distance >= n) {
                std::memcpy(to, src, n);
            } else {
                for (unsigned i = 0; i < n; ++i) to[i] = src[i];
            }
            m_pos += n;
            from = (from + n) & (kWindowSize - 1);
            length -= n;
            if (m_pos == kWindowSize && !flushWindow()) return false;
        }
        return true;
    }

    CPDecodeReadFn m_in;
    void* m_inContext;
    const unsigned char* m_next = nullptr;
    unsigned m_left = 0;
    std::uint64_t m_bits = 0;
    unsigned m_bitCount = 0;
    CPDecodeWriteFn m_out;
    void* m_outContext;
    unsigned m_pos = 0;
    bool m_first = true;
    unsigned char m_window[kWindowSize];
};

}  // namespace

int blast(CPDecodeReadFn in, void* inContext, CPDecodeWriteFn out, void* outContext) {
    Decoder decoder(in, inContext, out, outContext);
    return decoder.run();
}

}  // namespace qmdl
