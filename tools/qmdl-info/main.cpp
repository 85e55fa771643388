// qmdl-info: the command-line host. Opens the document it is given through
// the reader API and prints the result, the document's kind, name and
// versions, its save history and what its display lists hold; without an
// argument it prints the library's version and the newest document version
// that it reads.
#include <cstdio>
#include <ctime>

#include "api/reader.h"
#include "document/disp_lists_doc.h"
#include "document/part_display_lists.h"
#include "document/version_history.h"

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

// A time value of the file as UTC.
void PrintTime(qmdl::LONGLONG seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    char text[32] = "?";
    if (gmtime_r(&t, &utc)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &utc);
    std::printf("%s", text);
}

void PrintHistory(const qmdl::moVersionHistory_c* history) {
    if (!history) {
        std::printf("save history: none\n");
        return;
    }
    std::printf("save history: %d saves, history code %u\n", history->getNumStates(),
                static_cast<unsigned>(history->getHistoryCode()));
    for (int i = 0; i < history->getNumStates(); ++i) {
        const qmdl::moVersionState_c* state = history->getState(i);
        std::printf("  save %d: version %d, ", i + 1, state->getVersion());
        PrintTime(state->getStamp().getTime().GetTime());
        // Date codes are YYYYDDD: the year and the day of the year.
        const int code = state->getCurrentDateCode();
        if (code >= 0) std::printf(", date code %d (year %d, day %d)", code, code / 1000, code % 1000);
        std::printf("\n");
    }
}

void PrintPoint(const char* name, const qmdl::mgPoint_c& p) {
    std::printf("%s (%g, %g, %g)", name, p.x(), p.y(), p.z());
}

void PrintPart(const qmdl::CPartDisplayLists& lists) {
    const qmdl::mgBBox_c& box = lists.getBBox();
    std::printf("box: ");
    PrintPoint("low", box.low());
    PrintPoint(", high", box.high());
    std::printf("\n");
    const qmdl::uoTempPartTessData_c& model = lists.getPartTessData();
    int faces = 0;
    for (int i = 0; i < model.GetSize(); ++i) {
        const auto* body = static_cast<const qmdl::CObArray*>(model.GetAt(i));
        if (body) faces += body->GetSize();
    }
    std::printf("bodies: %d, faces: %d\n", model.GetSize(), faces);
}

void PrintDocument(qmdl::QMXIDLDocument& document) {
    std::printf("kind: %s\n", Kind(document));
    std::printf("name: %s\n", static_cast<const char*>(document.GetName()));
    std::printf("file version: %u\n", static_cast<unsigned>(document.GetVersion()));
    const auto* opened = dynamic_cast<qmdl::QMXDLDocument*>(&document);
    const qmdl::CDispListsDoc* doc = opened ? opened->getDispListsDoc() : nullptr;
    if (!doc) return;
    std::printf("display-list version: %u\n", static_cast<unsigned>(doc->getDLVersion()));
    PrintHistory(doc->getVersionHistory());
    if (const qmdl::CPartDisplayLists* part = doc->getPartDisplayLists()) PrintPart(*part);
    std::printf("pictures: %zu\n", doc->getSketchBitmaps().size());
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
    if (document) PrintDocument(*document);
    qmdl::QMXIDLReader::DestroyDLReader(reader);
    // A document that was read, even one that holds nothing, is a success.
    return result == qmdl::QMXDLReader_FileLoad_OK || result == qmdl::QMXDLReader_FileLoad_EmptyDocument ? 0 : 1;
}
