// libFuzzer entry point: an archive over the input, read as a sequence of
// object references, strings, counts, arrays and dynamic arrays until the
// data runs out. The first byte picks the buffer size; the same reads are
// made from a memory file, which the archive reads in place, and from a
// stream, which it copies through its buffer, and must agree.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/stream_file.h"
#include "foundation/dynamic_array.h"
#include "framework/archive.h"
#include "framework/collections.h"

namespace {

using namespace qmdl;

// What the reads saw, in order, and how they ended.
std::u16string ReadAll(CFile& file, int bufferSize) {
    std::u16string trace;
    const auto note = [&trace](std::uint64_t v) {
        for (int k = 0; k < 4; ++k) trace.push_back(static_cast<char16_t>(v >> (16 * k)));
    };
    CArchive ar(&file, CArchive::load, bufferSize);
    try {
        for (;;) {
            BYTE op;
            ar >> op;
            switch (op % 5) {
            case 0: {
                const CObject* object = ar.ReadObject(nullptr, CArchive::Take::none);
                note(object ? 1 : 0);
                break;
            }
            case 1: {
                CString s;
                ar >> s;
                trace += s.str();
                break;
            }
            case 2: {
                std::vector<DWORD> v;
                ar.ReadArray(v, ar.ReadCount());
                for (DWORD d : v) note(d);
                break;
            }
            case 3: {
                void* array = su_loadArrayAnySize(ar);
                const int n = amDynamicArrayCount(array);
                int size = 0;
                suDynamicGetStats(array, nullptr, nullptr, &size);
                note(static_cast<std::uint64_t>(n) << 16 | static_cast<std::uint64_t>(size));
                const auto* bytes = static_cast<const BYTE*>(array);
                for (std::size_t k = 0; k < static_cast<std::size_t>(n) * static_cast<std::size_t>(size); ++k) note(bytes[k]);
                amDynamicArrayFree(array);
                break;
            }
            default: {
                CTime t;
                ar >> t;
                note(static_cast<std::uint64_t>(t.GetTime()));
                break;
            }
            }
        }
    } catch (const CArchiveException& e) {
        trace += u"|archive";
        note(static_cast<std::uint64_t>(e.m_cause));
    } catch (const CException&) {
        trace += u"|other";
    }
    return trace;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const int bufferSize = data[0] & 1 ? 4096 : 128;
    const fixtures::Bytes bytes(data + 1, data + size);
    CMemFile memory(bytes.data(), bytes.size());
    fixtures::StreamFile stream(bytes);
    if (ReadAll(memory, bufferSize) != ReadAll(stream, bufferSize)) __builtin_trap();
    return 0;
}
