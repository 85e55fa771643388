// libFuzzer entry point: arbitrary bytes as the "DisplayLists" stream of a
// fixed, valid part document (the sample part's history, pixel streams and
// version nodes, as a compound file), read by CDispListsDoc::ReadFile. The
// file is written to a memory-backed folder when there is one.
//
// A seed corpus: the sample's own display lists, written by
//   document_fuzz -write_seed=<folder>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "document/disp_lists_doc.h"
#include "fixtures/part_document.h"

namespace {

std::string DocumentPath() {
    const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(folder) + "/qmdl-document-fuzz-" + std::to_string(getpid()) + ".kvtprt";
}

const qmdl::fixtures::PartDocumentFields& Fixed() {
    static const qmdl::fixtures::PartDocumentFields fields = [] {
        qmdl::fixtures::PartDocumentFields f = qmdl::fixtures::SamplePart();
        f.form = qmdl::fixtures::StreamForm::plain;
        return f;
    }();
    return fields;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i) {
        const char* arg = (*argv)[i];
        if (std::strncmp(arg, "-write_seed=", 12) != 0) continue;
        const std::string path = std::string(arg + 12) + "/sample";
        const qmdl::fixtures::Bytes seed = qmdl::fixtures::PartDisplayListsStream(8000, Fixed());
        if (!qmdl::fixtures::WriteFileBytes(path, seed)) std::exit(1);
        std::printf("wrote %s (%zu bytes)\n", path.c_str(), seed.size());
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qmdl;
    static const std::string path = DocumentPath();
    auto doc = fixtures::PartDocument(Fixed());
    for (fixtures::DocStream& s : doc.root().storage(u"Contents").streams)
        if (s.name == u"DisplayLists") s.data.assign(data, data + size);
    doc.writeCompoundFile(path);
    CDispListsDoc document;
    DWORD version = 0;
    // Every result is an answer; a crash, a hang or an allocation beyond the
    // limits is a finding.
    (void)document.ReadFile(CString(path.c_str()), version);
    return 0;
}
