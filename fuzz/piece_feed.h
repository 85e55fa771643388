// Input callback for the decoders' fuzz entry points: hands out the input in
// pieces of a chosen size.
#pragma once

#include <cstddef>
#include <cstdint>

struct PieceFeed {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t piece;
    std::size_t pos = 0;
};

inline unsigned PieceFeedIn(void* context, const unsigned char** out) {
    auto* f = static_cast<PieceFeed*>(context);
    const std::size_t n = f->piece < f->size - f->pos ? f->piece : f->size - f->pos;
    *out = f->data + f->pos;
    f->pos += n;
    return static_cast<unsigned>(n);
}
