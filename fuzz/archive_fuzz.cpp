// libFuzzer entry point: an archive over the input, read as a sequence of
// object references, strings, counts and arrays until the data runs out.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/archive.h"
#include "framework/collections.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qmdl;
    CMemFile file(data, size);
    CArchive ar(&file, CArchive::load, 4096);
    try {
        for (;;) {
            BYTE op;
            ar >> op;
            switch (op % 4) {
            case 0:
                ar.ReadObject(nullptr, CArchive::Take::none);
                break;
            case 1: {
                CString s;
                ar >> s;
                break;
            }
            case 2: {
                std::vector<DWORD> v;
                ar.ReadArray(v, ar.ReadCount());
                break;
            }
            default: {
                CTime t;
                ar >> t;
                break;
            }
            }
        }
    } catch (const CException&) {
    }
    return 0;
}
