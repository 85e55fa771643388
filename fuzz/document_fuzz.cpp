// libFuzzer entry point: arbitrary bytes as the "DisplayLists" stream of a
// fixed, valid document (the sample part's or the sample assembly's history,
// configurations, pixel streams and version nodes, as a compound file),
// opened by the reader; every document that opens is walked through the
// whole reader API (every getter, edges, texture coordinates, scaling). The
// first byte picks the document: even the part, odd the assembly; 'H' the
// part with the bytes as its save history ("History") instead; 'D' and 'V'
// the sample drawing (with an embedded part and assembly) with the bytes as
// its "DisplayLists" or its "VBLists". With the first byte's high bit set
// the document is written as the library's zip container instead, the rest
// of the byte picking as before. 'F', 'G' and 'R' take the bytes as the whole
// file instead (compound file or zip container, whatever they hold), named as
// a part, an assembly or a drawing, so that written documents serve as seeds
// as they stand. The file is written to a memory-backed folder when there is
// one.
//
// A seed corpus: the samples' own display lists (compound file and zip), the
// same with their arrays in 12-byte points and 8-byte u, v pairs, the part's
// with nested object arrays, and the samples as whole files, written by
//   document_fuzz -write_seed=<folder>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "api/reader.h"
#include "fixtures/api_walk.h"
#include "fixtures/assembly_document.h"
#include "fixtures/drawing_document.h"
#include "fixtures/part_document.h"

namespace {

constexpr std::uint8_t kHistorySelector = 'H';
constexpr std::uint8_t kDrawingSelector = 'D';
constexpr std::uint8_t kVBListsSelector = 'V';
constexpr std::uint8_t kZipBit = 0x80;
constexpr std::uint8_t kWholePartSelector = 'F';
constexpr std::uint8_t kWholeAssemblySelector = 'G';
constexpr std::uint8_t kWholeDrawingSelector = 'R';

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

const qmdl::fixtures::DrawingDocumentFields& FixedDrawing() {
    static const qmdl::fixtures::DrawingDocumentFields fields = [] {
        qmdl::fixtures::ModelRefFields part;
        part.path = u"embedded.kvtprt";
        part.part = qmdl::fixtures::SmallPart(2, 1);
        part.visual = 1;
        qmdl::fixtures::ModelRefFields assembly;
        assembly.isPart = 0;
        assembly.path = u"embedded.kvtasm";
        assembly.parts[1] = qmdl::fixtures::SmallPart(1, 1);
        qmdl::fixtures::ShadedRecordFields record;
        record.part = 1;
        record.header.visual = 1;
        assembly.records[1] = record;
        assembly.topLevel = {1};
        return qmdl::fixtures::SampleDrawing(8000, {part, assembly});
    }();
    return fields;
}

// The sample part whose object array holds arrays and lists of arrays:
// collections nested in collections, the shape whose failed reads once
// leaked.
qmdl::fixtures::PartDocumentFields NestedArraysPart() {
    qmdl::fixtures::PartDocumentFields f = FixedPart();
    f.lists.objectArray = [](qmdl::fixtures::ArchiveWriter& w) {
        w.count(2);
        for (const char* outer : {"CObArray", "suObArray"}) {
            w.object(outer, outer[0] == 's' ? 1 : 0);
            w.count(2);
            w.object("CObList", 0);
            w.count(1);
            w.object("su_CDWordArray", 1);
            w.count(2).u32(1).u32(2);
            w.null();
        }
    };
    return f;
}

// The samples as the other writer stores their arrays of floats: 12-byte
// points, 8-byte u, v pairs.
qmdl::fixtures::PartDocumentFields PointsPart() {
    qmdl::fixtures::PartDocumentFields f = FixedPart();
    f.arrays = qmdl::fixtures::ArrayForm::points;
    return f;
}

qmdl::fixtures::AssemblyDocumentFields PointsAssembly() {
    qmdl::fixtures::AssemblyDocumentFields f = FixedAssembly();
    f.arrays = qmdl::fixtures::ArrayForm::points;
    return f;
}

// Writes the seed twice: for the compound file and, under "<path>-zip", for
// the zip container.
bool WriteSeed(const std::string& path, std::uint8_t selector, const qmdl::fixtures::Bytes& lists) {
    for (const bool zip : {false, true}) {
        qmdl::fixtures::Bytes seed{static_cast<std::uint8_t>(zip ? selector | kZipBit : selector)};
        seed.insert(seed.end(), lists.begin(), lists.end());
        const std::string file = zip ? path + "-zip" : path;
        if (!qmdl::fixtures::WriteFileBytes(file, seed)) return false;
        std::printf("wrote %s (%zu bytes)\n", file.c_str(), seed.size());
    }
    return true;
}

// Every result is an answer; a crash, a hang or an allocation beyond the
// limits is a finding, in the reading and in the walk.
void ReadAndWalk(const std::string& path) {
    using namespace qmdl;
    QMXIDLReader* reader = QMXIDLReader::CreateDLReader();
    QMXIDLDocument* document = nullptr;
    (void)reader->OpenFile(QMXDLAPIString(path.c_str()), &document);
    if (document) {
        fixtures::ApiWalk walk;
        walk.document(*document);
    }
    QMXIDLReader::DestroyDLReader(reader);
}

// Writes the document as a whole-file seed twice: as a compound file and,
// under "<path>-zip", as the zip container.
bool WriteWholeSeed(const std::string& path, std::uint8_t selector, const qmdl::fixtures::DocumentBuilder& doc) {
    const std::string scratch = path + ".scratch";
    doc.writeCompoundFile(scratch);
    const qmdl::fixtures::Bytes compound = qmdl::fixtures::ReadFileBytes(scratch);
    unlink(scratch.c_str());
    for (const bool zip : {false, true}) {
        qmdl::fixtures::Bytes seed{selector};
        const qmdl::fixtures::Bytes file = zip ? doc.zipContainer(qmdl::fixtures::LibraryZipFormat()) : compound;
        seed.insert(seed.end(), file.begin(), file.end());
        const std::string name = zip ? path + "-zip" : path;
        if (!qmdl::fixtures::WriteFileBytes(name, seed)) return false;
        std::printf("wrote %s (%zu bytes)\n", name.c_str(), seed.size());
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    for (int i = 1; i < *argc; ++i) {
        const char* arg = (*argv)[i];
        if (std::strncmp(arg, "-write_seed=", 12) != 0) continue;
        const std::string folder(arg + 12);
        const bool ok =
            WriteSeed(folder + "/sample", 0, qmdl::fixtures::PartDisplayListsStream(8000, FixedPart())) &&
            WriteSeed(folder + "/assembly", 1, qmdl::fixtures::AssemblyDisplayListsStream(8000, FixedAssembly())) &&
            WriteSeed(folder + "/history", kHistorySelector, qmdl::fixtures::HistoryStream(*FixedPart().history)) &&
            WriteSeed(folder + "/drawing", kDrawingSelector,
                      qmdl::fixtures::DrawingDisplayListsStream(8000, FixedDrawing())) &&
            WriteSeed(folder + "/vblists", kVBListsSelector, qmdl::fixtures::DrawingVBListsStream(8000, FixedDrawing())) &&
            WriteSeed(folder + "/nested", 0, qmdl::fixtures::PartDisplayListsStream(8000, NestedArraysPart())) &&
            WriteSeed(folder + "/sample-points", 0, qmdl::fixtures::PartDisplayListsStream(8000, PointsPart())) &&
            WriteSeed(folder + "/assembly-points", 1,
                      qmdl::fixtures::AssemblyDisplayListsStream(8000, PointsAssembly())) &&
            WriteWholeSeed(folder + "/whole-part", kWholePartSelector, qmdl::fixtures::PartDocument(FixedPart())) &&
            WriteWholeSeed(folder + "/whole-assembly", kWholeAssemblySelector,
                           qmdl::fixtures::AssemblyDocument(FixedAssembly())) &&
            WriteWholeSeed(folder + "/whole-drawing", kWholeDrawingSelector,
                           qmdl::fixtures::DrawingDocument(FixedDrawing()));
        std::exit(ok ? 0 : 1);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qmdl;
    if (size < 1) return 0;
    static const std::string partPath = DocumentPath(".kvtprt");
    static const std::string assemblyPath = DocumentPath(".kvtasm");
    static const std::string drawingPath = DocumentPath(".kvtdrw");
    const bool zip = (data[0] & kZipBit) != 0;
    const auto selector = static_cast<std::uint8_t>(data[0] & ~kZipBit);
    const bool whole = selector == kWholePartSelector || selector == kWholeAssemblySelector ||
                       selector == kWholeDrawingSelector;
    const bool assembly = selector % 2 == 1;
    const bool drawing = selector == kDrawingSelector || selector == kVBListsSelector ||
                         selector == kWholeDrawingSelector;
    if (whole) {
        const std::string& path = drawing ? drawingPath : assembly ? assemblyPath : partPath;
        if (!fixtures::WriteFileBytes(path, fixtures::Bytes(data + 1, data + size))) return 0;
        ReadAndWalk(path);
        return 0;
    }
    auto doc = drawing    ? fixtures::DrawingDocument(FixedDrawing())
               : assembly ? fixtures::AssemblyDocument(FixedAssembly())
                          : fixtures::PartDocument(FixedPart());
    const bool history = selector == kHistorySelector;
    const std::u16string replaced = selector == kVBListsSelector ? u"VBLists" : u"DisplayLists";
    static const std::u16string historyNode = [] {
        const std::string v = std::to_string(FixedPart().fileVersion);
        return u"_MO_VERSION_" + std::u16string(v.begin(), v.end());
    }();
    for (fixtures::DocStream& s : history ? doc.root().storage(historyNode).streams
                                          : doc.root().storage(u"Contents").streams)
        if (s.name == (history ? u"History" : replaced)) s.data.assign(data + 1, data + size);
    const std::string& path = drawing ? drawingPath : assembly ? assemblyPath : partPath;
    if (zip) doc.writeZipContainer(path, fixtures::LibraryZipFormat());
    else doc.writeCompoundFile(path);
    ReadAndWalk(path);
    return 0;
}
