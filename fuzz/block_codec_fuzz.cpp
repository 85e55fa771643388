// libFuzzer entry point: the stream codec's decoder over the input (block
// format or a legacy form), fed in pieces whose size the first byte picks,
// with blocks decoded in place on every other block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "piece_feed.h"
#include "storage/compression/block_codec.h"

namespace {


struct Counter {
    std::size_t bytes = 0;
};

int Out(void* context, const unsigned char*, unsigned length) {
    static_cast<Counter*>(context)->bytes += length;
    return 0;
}

struct Lender : qmdl::CPBlockSink {
    std::vector<qmdl::BYTE> room;
    Counter* counter;
    int asked = 0;
    qmdl::BYTE* lend(qmdl::DWORD n) override {
        if (n > qmdl::kBlockSize) std::abort();  // the codec checks headers first
        room.resize(n);
        return ++asked % 2 ? room.data() : nullptr;
    }
    void publish(qmdl::DWORD n) override { counter->bytes += n; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const std::size_t pieces[] = {1, 7, 2048, 4096, 65536, 0x100000};
    PieceFeed feed{data + 1, size - 1, pieces[data[0] % 6]};
    Counter counter;
    Lender lender;
    lender.counter = &counter;
    qmdl::CPStreamCodec codec;
    const int rc = codec.decode(PieceFeedIn, &feed, Out, &counter, static_cast<qmdl::LONG>(feed.piece),
                                data[0] & 0x80 ? &lender : nullptr);
    if (rc != qmdl::kStreamDecoded && rc != qmdl::kStreamBlocksDamaged && rc != qmdl::kStreamLegacyDamaged &&
        rc != qmdl::kStreamInterrupted)
        std::abort();
    return 0;
}
