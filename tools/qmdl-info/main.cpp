// qmdl-info: the command-line host. Opens the document it is given through
// the reader API and prints the result, the document's kind, name and file
// version; without an argument it prints the library's version and the
// newest document version that it reads.
#include <cstdio>

#include "api/reader.h"

namespace {

const char* ResultName(qmdl::QMXDLReader_FileLoadResult result) {
    switch (result) {
        case qmdl::QMXDLReader_FileLoad_OK: return "QMXDLReader_FileLoad_OK";
        case qmdl::QMXDLReader_FileLoad_VersionTooOld: return "QMXDLReader_FileLoad_VersionTooOld";
        case qmdl::QMXDLReader_FileLoad_FutureVersionRefused: return "QMXDLReader_FileLoad_FutureVersionRefused";
        case qmdl::QMXDLReader_FileLoad_CannotOpenStorage: return "QMXDLReader_FileLoad_CannotOpenStorage";
        case qmdl::QMXDLReader_FileLoad_UnknownDocumentType: return "QMXDLReader_FileLoad_UnknownDocumentType";
        case qmdl::QMXDLReader_FileLoad_NoDisplayLists: return "QMXDLReader_FileLoad_NoDisplayLists";
        case qmdl::QMXDLReader_FileLoad_ReadError: return "QMXDLReader_FileLoad_ReadError";
        case qmdl::QMXDLReader_FileLoad_EmptyDocument: return "QMXDLReader_FileLoad_EmptyDocument";
    }
    return "unknown";
}

const char* Kind(qmdl::QMXIDLDocument& document) {
    if (document.IsPart()) return "part";
    if (document.IsAssembly()) return "assembly";
    if (document.IsDrawing()) return "drawing";
    return "none";
}

}  // namespace

int main(int argc, char** argv) {
    qmdl::QMXIDLReader* reader = qmdl::QMXIDLReader::CreateDLReader();
    if (argc < 2) {
        std::printf("QMDLReader %s\n", QMDL_VERSION_STRING);
        std::printf("newest document version read: %d\n", reader->GetLatestSupportedVersion());
        qmdl::QMXIDLReader::DestroyDLReader(reader);
        return 0;
    }
    if (argc > 2) {
        std::fprintf(stderr, "usage: qmdl-info [document]\n");
        qmdl::QMXIDLReader::DestroyDLReader(reader);
        return 2;
    }
    qmdl::QMXIDLDocument* document = nullptr;
    const qmdl::QMXDLReader_FileLoadResult result = reader->OpenFile(qmdl::QMXDLAPIString(argv[1]), &document);
    std::printf("document: %s\n", argv[1]);
    std::printf("result: %d %s\n", static_cast<int>(result), ResultName(result));
    if (document) {
        std::printf("kind: %s\n", Kind(*document));
        std::printf("name: %s\n", static_cast<const char*>(document->GetName()));
        std::printf("file version: %u\n", static_cast<unsigned>(document->GetVersion()));
    }
    qmdl::QMXIDLReader::DestroyDLReader(reader);
    // A document that was read, even one that holds nothing, is a success.
    return result == qmdl::QMXDLReader_FileLoad_OK || result == qmdl::QMXDLReader_FileLoad_EmptyDocument ? 0 : 1;
}
