// Callbacks over byte vectors for driving the decoders in tests.
#pragma once

#include <algorithm>
#include <vector>

#include "fixtures/bytes.h"
#include "storage/compression/block_codec.h"
#include "storage/compression/implode_decoder.h"

namespace qmdl::test {

using fixtures::Bytes;

// Answers the input in pieces of `piece` bytes, then 0.
struct Feed {
    // Borrowed, not copied: the vector must outlive the Feed and stay unchanged, because In hands
    // out pointers straight into its storage.
    const Bytes* data;
    std::size_t piece;
    std::size_t pos = 0;
    int calls = 0;

    static unsigned In(void* context, const unsigned char** out) {
        auto* f = static_cast<Feed*>(context);
        ++f->calls;
        // Five bytes with a piece of 2 are answered as 2, 2, 1, then 0 on every later call. The
        // subtraction cannot wrap, since pos grows by at most what is left.
        const std::size_t n = std::min(f->piece, f->data->size() - f->pos);
        *out = f->data->data() + f->pos;
        f->pos += n;
        return static_cast<unsigned>(n);
    }
};

// Collects the output and the size of every piece; answers `answer` from the
// piece numbered `stopAt` on.
struct Sink {
    Bytes out;
    std::vector<unsigned> pieces;
    std::size_t stopAt = static_cast<std::size_t>(-1);
    int answer = 0;

    static int Out(void* context, const unsigned char* data, unsigned length) {
        auto* s = static_cast<Sink*>(context);
        s->out.insert(s->out.end(), data, data + length);
        s->pieces.push_back(length);
        // The piece just stored is already counted, so with stopAt 2 the third piece is the first
        // to get `answer`. The default, the largest size_t, is never exceeded, so the sink then
        // answers 0 throughout.
        return s->pieces.size() > s->stopAt ? s->answer : 0;
    }
};

struct DecodeRun {
    int result;
    Bytes out;
    std::vector<unsigned> pieces;
    int reads;
};

inline DecodeRun BlastBytes(const Bytes& in, std::size_t piece = 2048) {
    Feed feed{&in, piece};
    Sink sink;
    const int rc = blast(Feed::In, &feed, Sink::Out, &sink);
    // The count of reads includes the calls that were answered with 0 at the end of the input.
    return {rc, std::move(sink.out), std::move(sink.pieces), feed.calls};
}

inline DecodeRun DecodeStream(const Bytes& in, std::size_t piece = 0x100000) {
    Feed feed{&in, piece};
    Sink sink;
    CPStreamCodec codec;
    const int rc = codec.decode(Feed::In, &feed, Sink::Out, &sink, static_cast<LONG>(piece));
    return {rc, std::move(sink.out), std::move(sink.pieces), feed.calls};
}

struct EncodeRun {
    Bytes out;
    std::vector<unsigned> writes;
};

inline EncodeRun EncodeBytes(const Bytes& data) {
    struct Io {
        const Bytes* in;
        std::size_t pos;
        EncodeRun run;
    } io{&data, 0, {}};
    // On entry `count` holds the room in `dest`. A request for 100000 with plenty left gets 70000,
    // and once the input is used up the answer is 0.
    auto read = [](unsigned char* dest, unsigned* count, void* context) -> unsigned {
        auto* s = static_cast<Io*>(context);
        // Small, uneven answers: the codec must fill its blocks whole anyway.
        const std::size_t n = std::min<std::size_t>({*count, s->in->size() - s->pos, 70000});
        std::copy_n(s->in->data() + s->pos, n, dest);
        s->pos += n;
        return static_cast<unsigned>(n);
    };
    auto write = [](const unsigned char* data, unsigned* length, void* context) -> int {
        auto* s = static_cast<Io*>(context);
        s->run.out.insert(s->run.out.end(), data, data + *length);
        s->run.writes.push_back(*length);
        return 0;
    };
    CPStreamCodec codec;
    // The lambdas capture nothing, so they can serve as plain callbacks; their whole state travels
    // through the context pointer to `io`, which lives until encode returns.
    codec.encode(read, write, &io);
    return std::move(io.run);
}

}  // namespace qmdl::test
