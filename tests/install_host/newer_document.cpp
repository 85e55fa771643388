// Writes the install test's newer document: the sample part as a writer
// newer than the library saves it (file version 8001, a fourth save of that
// version in its history).
#include <cstdio>
#include <exception>

#include "fixtures/part_document.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: install_host_newer_document <path.kvtprt>\n");
        return 2;
    }
    try {
        auto fields = qmdl::fixtures::SamplePart();
        fields.fileVersion = 8001;
        fields.history = qmdl::fixtures::HistoryOf({7100, 7900, 8000, 8001});
        qmdl::fixtures::PartDocument(fields).writeCompoundFile(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "install_host_newer_document: %s\n", e.what());
        return 1;
    }
    return 0;
}
