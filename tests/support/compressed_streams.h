// Builders for compressed node streams. The block-format and zlib-chain
// builders run Python's zlib over the documented byte layouts, so that the
// fixtures do not come from the library's own encoder.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "support/bytes.h"

namespace qmdl::test {

// Deterministic data that compresses like a document's streams: runs of
// text, counters and noisy floats.
Bytes SampleDocumentBytes(std::size_t size, unsigned seed = 1);

// Runs a Python body with `data` bound to the input bytes; the body sets
// `out` (bytes). Answers out; reports a test failure when Python fails.
Bytes RunPythonOnBytes(const std::string& body, const Bytes& input = {});

// Signature, blocks of 0x100000 bytes compressed by zlib at level 9, the
// terminator.
Bytes PythonBlockStream(const Bytes& data);

// Python reads a block-format stream block by block, checking the layout
// (signature, full blocks but the last, terminator as the last bytes), and
// answers the decoded bytes; a layout fault is a test failure.
Bytes PythonDecodeBlockStream(const Bytes& stream);

// A legacy chain: one u16 a, u16 b, zlib-data record per piece, then the end
// record.
Bytes PythonZlibChain(const std::vector<Bytes>& pieces);

// zlib.compress(data, 9).
Bytes PythonZlibCompress(const Bytes& data);

}  // namespace qmdl::test
