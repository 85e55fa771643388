// Opens the input as a zip container held in memory, reads every entry,
// runs one update (a replaced entry, a new one, a dropped folder) and reads
// every entry of the result.
//
// The first byte chooses how the rest is taken: as a whole container file,
// or as an ordinary zip whose standard record signatures are changed to
// those of a listed container signature, behind that signature's header
// (versions 2 and 4), so that plain zip files serve as seeds.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "storage/zip/zip_container.h"

namespace {

using namespace qmdl;

const std::u16string kPath = u"/fuzz.kvtprt";

void PutBE32(std::vector<BYTE>& out, DWORD v) {
    for (int k = 3; k >= 0; --k) out.push_back(static_cast<BYTE>(v >> (8 * k)));
}

std::vector<BYTE> AsContainer(const std::uint8_t* data, std::size_t size, DWORD version) {
    const std::size_t index = size ? data[0] % kContainerSignatureCount : 0;
    const kvtSignatureTriple& triple = kContainerSignatureTriples[index];
    std::vector<BYTE> out;
    PutBE32(out, kContainerSignatures[index]);
    PutBE32(out, version);
    out.insert(out.end(), data, data + size);
    for (std::size_t k = 8; k + 4 <= out.size(); ++k) {
        const DWORD v = static_cast<DWORD>(out[k]) | static_cast<DWORD>(out[k + 1]) << 8 |
                        static_cast<DWORD>(out[k + 2]) << 16 | static_cast<DWORD>(out[k + 3]) << 24;
        DWORD to = 0;
        if (v == kZipLocalHeaderSignature) to = triple.local;
        else if (v == kZipCentralHeaderSignature) to = triple.central;
        else if (v == kZipEndRecordSignature) to = triple.end;
        else continue;
        for (int b = 0; b < 4; ++b) out[k + b] = static_cast<BYTE>(to >> (8 * b));
    }
    return out;
}

void ReadAll(kvtArchive& archive) {
    std::vector<std::u16string> names;
    archive.enumEntries(names);
    for (const auto& name : names) {
        std::vector<BYTE> bytes;
        archive.readEntry(name, bytes);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t how = data[0];
    ++data;
    --size;
    kvtMemoryFileSystem files;
    if (how & 1) files.setFile(kPath, std::vector<BYTE>(data, data + size));
    else files.setFile(kPath, AsContainer(data, size, how & 2 ? 4 : 2));
    try {
        struct Release {
            void operator()(kvtArchive* a) const { releaseArchive(a); }
        };
        const std::unique_ptr<kvtArchive, Release> archive(
            createZlibArchive(kPath, nullptr, std::u16string(kvtContainerAccessKey), &files));
        ReadAll(*archive);
        archive->dropEntry(u"Contents/*");
        if (archive->open(kvtModeUpdate) == kvtOK) {
            archive->writeEntry(u"New", std::vector<BYTE>(100, 'n'));
            archive->close();
        }
        ReadAll(*archive);
    } catch (const std::logic_error&) {
    }
    return 0;
}
