// libFuzzer entry point: arbitrary bytes as the "DisplayLists" stream of a
// fixed, valid document, read by CDispListsDoc::ReadFile. An input whose
// first byte is 'A' is the stream (after that byte) of the sample assembly
// (its configurations, history and version nodes); any other input is the
// whole stream of the sample part (its history, pixel streams and version
// nodes). Both are compound files, written to a memory-backed folder when
// there is one.
//
// A seed corpus: the samples' own display lists, written by
//   document_fuzz -write_seed=<folder>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "document/disp_lists_doc.h"
#include "fixtures/assembly_document.h"
#include "fixtures/part_document.h"

namespace {

constexpr std::uint8_t kAssemblyMark = 'A';

std::string DocumentPath(const char* extension) {
    const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(folder) + "/qmdl-document-fuzz-" + std::to_string(getpid()) + extension;
}

const qmdl::fixtures::PartDocumentFields& FixedPart() {
    static const qmdl::fixtures::PartDocumentFields fields = [] {
        qmdl::fixtures::PartDocumentFields f = qmdl::fixtures::SamplePart();
        f.form = qmdl::fixtures::StreamForm::plain;
        return f;
    }();
    return fields;
}

const qmdl::fixtures::AssemblyDocumentFields& FixedAssembly() {
    static const qmdl::fixtures::AssemblyDocumentFields fields = qmdl::fixtures::SampleAssembly();
    return fields;
}

void WriteSeed(const std::string& path, const qmdl::fixtures::Bytes& seed) {
    if (!qmdl::fixtures::WriteFileBytes(path, seed)) std::exit(1);
    std::printf("wrote %s (%zu bytes)\n", path.c_str(), seed.size());
}

void Read(qmdl::fixtures::DocumentBuilder doc, const std::string& path, const std::uint8_t* data, std::size_t size) {
    using namespace qmdl;
    for (fixtures::DocStream& s : doc.root().storage(u"Contents").streams)
        if (s.name == u"DisplayLists") s.data.assign(data, data + size);
    doc.writeCompoundFile(path);
    CDispListsDoc document;
    DWORD version = 0;
    // Every result is an answer; a crash, a hang or an allocation beyond the
    // limits is a finding.
    (void)document.ReadFile(CString(path.c_str()), version);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i) {
        const char* arg = (*argv)[i];
        if (std::strncmp(arg, "-write_seed=", 12) != 0) continue;
        const std::string folder(arg + 12);
        WriteSeed(folder + "/sample", qmdl::fixtures::PartDisplayListsStream(8000, FixedPart()));
        qmdl::fixtures::Bytes assembly = {kAssemblyMark};
        const qmdl::fixtures::Bytes stream = qmdl::fixtures::AssemblyDisplayListsStream(8000, FixedAssembly());
        assembly.insert(assembly.end(), stream.begin(), stream.end());
        WriteSeed(folder + "/sample-assembly", assembly);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string partPath = DocumentPath(".kvtprt");
    static const std::string assemblyPath = DocumentPath(".kvtasm");
    if (size > 0 && data[0] == kAssemblyMark) {
        Read(qmdl::fixtures::AssemblyDocument(FixedAssembly()), assemblyPath, data + 1, size - 1);
    } else {
        Read(qmdl::fixtures::PartDocument(FixedPart()), partPath, data, size);
    }
    return 0;
}
