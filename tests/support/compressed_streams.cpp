/*
 * Makes repeatable sample data and runs short Python scripts that encode or decode it. The Python
 * builders all go through one runner, which passes bytes in and out by temporary files and turns a
 * script error into a test failure with an empty result. A layout check can therefore be a plain
 * Python assert.
 */
#include "support/compressed_streams.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace qmdl::test {

// The size only decides where the sequence is cut, so with one seed a shorter result is a prefix
// of a longer one.
Bytes SampleDocumentBytes(std::size_t size, unsigned seed) {
    Bytes out;
    out.reserve(size);
    // Xorshift never leaves state zero; the added 1 gives seed 0 the state 1 instead.
    std::uint32_t x = seed * 2654435761u + 1;
    auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    };
    static const char* words[] = {"Body", "Face", "Edge", "Sketch1", "Extrude", "Fillet", "Plane", "Origin",
                                  "Material", "DisplayList", "Component", "Tessellation"};
    while (out.size() < size) {
        switch (next() % 4) {
        case 0: {
            const char* w = words[next() % 12];
            for (const char* p = w; *p; ++p) out.push_back(static_cast<std::uint8_t>(*p));
            out.push_back(0);
            break;
        }
        case 1: {
            // Little-endian and below 512, so the two upper bytes are zero: 300 is stored as 2C 01
            // 00 00.
            const std::uint32_t v = next() % 512;
            for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
            break;
        }
        case 2: {
            // A float whose low mantissa bits are noise.
            const std::uint32_t v = 0x3F800000u | (next() & 0x7FFFu) << 8 | (next() & 0xFF);
            // The sign and exponent bits are fixed, so the value lies from 1 up to just below 2.
            for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
            break;
        }
        default: {
            const std::size_t n = 4 + next() % 24;
            for (std::size_t k = 0; k < n; ++k) out.push_back(static_cast<std::uint8_t>(k * 3));
            break;
        }
        }
    }
    // The last piece can run past the requested size; this cuts it off.
    out.resize(size);
    return out;
}

// The body is pasted in at top level, so it must start at column zero. It can use struct and zlib
// without importing them.
Bytes RunPythonOnBytes(const std::string& body, const Bytes& input) {
    TempDir dir;
    const std::string in = dir.file("in.bin");
    const std::string out = dir.file("out.bin");
    if (!WriteFileBytes(in, input)) {
        ADD_FAILURE() << "cannot write " << in;
        return {};
    }
    const std::string script = "import struct, zlib\n"
                               "data = open('" + in + "', 'rb').read()\n" + body +
                               "\nopen('" + out + "', 'wb').write(out)\n";
    std::string output;
    const int rc = RunPython(script, &output);
    if (rc != 0) {
        ADD_FAILURE() << "python failed (" << rc << "): " << output;
        return {};
    }
    return ReadFileBytes(out);
}

// Input of 0x100001 bytes gives two blocks, of 0x100000 bytes and 1 byte. Empty input gives the
// signature and the terminator alone, 24 bytes.
Bytes PythonBlockStream(const Bytes& data) {
    return RunPythonOnBytes(R"(
out = bytes.fromhex('231DD571DA8148A2A85898B21B89EF99')
for i in range(0, len(data), 0x100000):
    piece = data[i:i + 0x100000]
    z = zlib.compress(piece, 9)
    out += struct.pack('<II', len(piece), len(z)) + z
out += bytes(8)
)",
                            data);
}

// Only a pair of two zeros ends the loop. A block with zero plain length but compressed bytes gets
// past that test and is caught by the final size check.
Bytes PythonDecodeBlockStream(const Bytes& stream) {
    return RunPythonOnBytes(R"(
assert data[:16] == bytes.fromhex('231DD571DA8148A2A85898B21B89EF99')
i = 16
out = b''
sizes = []
while True:
    u, c = struct.unpack_from('<II', data, i)
    i += 8
    if u == 0 and c == 0:
        break
    piece = zlib.decompress(data[i:i + c])
    assert len(piece) == u
    sizes.append(u)
    out += piece
    i += c
assert i == len(data), 'bytes after the terminator'
assert all(s == 0x100000 for s in sizes[:-1]) and all(0 < s <= 0x100000 for s in sizes)
)",
                            stream);
}

// The record fields are 16 bits wide, so a piece whose plain or compressed length exceeds 65535
// makes struct.pack raise and the test fail. An empty piece still has a non-zero compressed
// length, which keeps it distinct from the end record.
Bytes PythonZlibChain(const std::vector<Bytes>& pieces) {
    // Pieces travel as one input: u32 length, bytes.
    Bytes input;
    for (const auto& p : pieces) {
        const auto n = static_cast<std::uint32_t>(p.size());
        for (int k = 0; k < 4; ++k) input.push_back(static_cast<std::uint8_t>(n >> (8 * k)));
        input.insert(input.end(), p.begin(), p.end());
    }
    return RunPythonOnBytes(R"(
out = b''
i = 0
while i < len(data):
    (n,) = struct.unpack_from('<I', data, i)
    piece = data[i + 4:i + 4 + n]
    i += 4 + n
    z = zlib.compress(piece, 9)
    out += struct.pack('<HH', len(piece), len(z)) + z
out += bytes(4)
)",
                            input);
}

Bytes PythonZlibCompress(const Bytes& data) { return RunPythonOnBytes("out = zlib.compress(data, 9)", data); }

}  // namespace qmdl::test
