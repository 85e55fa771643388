// libFuzzer entry point: the DCL implode decoder over the input, fed in
// pieces whose size the first byte picks; the output callback may stop it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "piece_feed.h"
#include "storage/compression/implode_decoder.h"

namespace {


struct Sink {
    std::size_t pieces = 0;
    std::size_t stopAt;
};

int Out(void* context, const unsigned char* data, unsigned length) {
    auto* s = static_cast<Sink*>(context);
    if (length == 0 || length > 4096) std::abort();
    volatile unsigned char touch = data[length - 1];
    (void)touch;
    return ++s->pieces > s->stopAt ? 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const std::size_t pieces[] = {1, 3, 2048, 1u << 20};
    PieceFeed feed{data + 1, size - 1, pieces[data[0] & 3]};
    Sink sink{0, data[0] & 0x80 ? std::size_t{2} : static_cast<std::size_t>(-1)};
    const int rc = qmdl::blast(PieceFeedIn, &feed, Out, &sink);
    if (rc < -3 || rc > 2) std::abort();
    return 0;
}
