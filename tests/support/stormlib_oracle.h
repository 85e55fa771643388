// StormLib's PKWare DCL implode compressor and explode decompressor, as an
// outside oracle for implode data. Header-only, so that only the programs
// that call it link StormLib.
#pragma once

#include <cstring>
#include <vector>

#include "support/bytes.h"

// StormLib exports the PKWare library's own entry points under C names.
extern "C" {
unsigned int implode(unsigned int (*readBuf)(char* buf, unsigned int* size, void* param),
                     void (*writeBuf)(char* buf, unsigned int* size, void* param), char* workBuf, void* param,
                     unsigned int* type, unsigned int* dictionarySize);
unsigned int explode(unsigned int (*readBuf)(char* buf, unsigned int* size, void* param),
                     void (*writeBuf)(char* buf, unsigned int* size, void* param), char* workBuf, void* param);
int SCompImplode(void* outBuffer, int* outLength, void* inBuffer, int inLength);
}

namespace qmdl::test {

enum class ImplodeLiterals : unsigned { binary = 0, ascii = 1 };

namespace stormlib_detail {
struct Io {
    const Bytes* in;
    std::size_t pos;
    Bytes* out;
};
inline unsigned int Read(char* buf, unsigned int* size, void* param) {
    auto* io = static_cast<Io*>(param);
    std::size_t n = io->in->size() - io->pos;
    if (n > *size) n = *size;
    std::memcpy(buf, io->in->data() + io->pos, n);
    io->pos += n;
    return static_cast<unsigned int>(n);
}
inline void Write(char* buf, unsigned int* size, void* param) {
    auto* io = static_cast<Io*>(param);
    io->out->insert(io->out->end(), buf, buf + *size);
}
// Larger than either work area StormLib needs.
inline constexpr std::size_t kWorkSize = 64 * 1024;
}  // namespace stormlib_detail

// dictionarySize: 1024, 2048 or 4096.
inline Bytes StormImplode(const Bytes& data, ImplodeLiterals literals, unsigned dictionarySize) {
    Bytes out;
    stormlib_detail::Io io{&data, 0, &out};
    std::vector<char> work(stormlib_detail::kWorkSize);
    unsigned int type = static_cast<unsigned int>(literals);
    unsigned int dict = dictionarySize;
    implode(stormlib_detail::Read, stormlib_detail::Write, work.data(), &io, &type, &dict);
    return out;
}

// SCompImplode: binary literals, a dictionary chosen by StormLib from the size.
inline Bytes StormSCompImplode(const Bytes& data) {
    Bytes in = data;
    Bytes out(data.size() * 2 + 64);
    int length = static_cast<int>(out.size());
    if (!SCompImplode(out.data(), &length, in.data(), static_cast<int>(in.size()))) return {};
    out.resize(static_cast<std::size_t>(length));
    return out;
}

// Answers false when StormLib refuses the data.
inline bool StormExplode(const Bytes& data, Bytes* out, std::vector<char>* work) {
    stormlib_detail::Io io{&data, 0, out};
    work->resize(stormlib_detail::kWorkSize);
    return explode(stormlib_detail::Read, stormlib_detail::Write, work->data(), &io) == 0;
}

}  // namespace qmdl::test
