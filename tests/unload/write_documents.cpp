// Writes the documents of the unloading host that the sample documents do
// not cover into one folder: the sample part plain and in zip containers
// (plain and "__ZLB"), the sample assembly "__ZLB" and in a zip container,
// and drawings in a zip container and "__ZLB" that reference files beside
// them. Small, so that a hundred loads of the library read them quickly.
#include <cstdio>
#include <exception>
#include <string>

#include "fixtures/assembly_document.h"
#include "fixtures/drawing_document.h"
#include "fixtures/part_document.h"

namespace {

using qmdl::fixtures::StreamForm;

enum class Container { compoundFile, zip };

void Write(const qmdl::fixtures::DocumentBuilder& doc, Container container, const std::string& path) {
    if (container == Container::zip) doc.writeZipContainer(path, qmdl::fixtures::LibraryZipFormat());
    else doc.writeCompoundFile(path);
}

void WritePart(const std::string& path, Container container, StreamForm form) {
    auto fields = qmdl::fixtures::SamplePart();
    fields.form = form;
    Write(qmdl::fixtures::PartDocument(fields), container, path);
}

void WriteAssembly(const std::string& path, Container container, StreamForm form) {
    auto fields = qmdl::fixtures::SampleAssembly();
    fields.form = form;
    Write(qmdl::fixtures::AssemblyDocument(fields), container, path);
}

// A drawing whose models are the part and the assembly files named, beside it.
void WriteDrawing(const std::string& path, Container container, StreamForm form, const std::u16string& part,
                  const std::u16string& assembly) {
    qmdl::fixtures::ModelRefFields partModel;
    partModel.path = part;
    partModel.external = 1;
    partModel.part = qmdl::fixtures::SmallPart(1, 0);
    qmdl::fixtures::ModelRefFields assemblyModel;
    assemblyModel.isPart = 0;
    assemblyModel.path = assembly;
    assemblyModel.external = 1;
    auto fields = qmdl::fixtures::SampleDrawing(8000, {partModel, assemblyModel});
    fields.form = form;
    Write(qmdl::fixtures::DrawingDocument(fields), container, path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: unload_documents <folder>\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    try {
        WritePart(dir + "part-plain.kvtprt", Container::compoundFile, StreamForm::plain);
        WritePart(dir + "part-zip.kvtprt", Container::zip, StreamForm::plain);
        WritePart(dir + "part-zip-zlb.kvtprt", Container::zip, StreamForm::zlb);
        WriteAssembly(dir + "assembly-zlb.kvtasm", Container::compoundFile, StreamForm::zlb);
        WriteAssembly(dir + "assembly-zip.kvtasm", Container::zip, StreamForm::plain);
        WriteDrawing(dir + "drawing-zip.kvtdrw", Container::zip, StreamForm::plain, u"part-zip.kvtprt",
                     u"assembly-zip.kvtasm");
        WriteDrawing(dir + "drawing-zlb.kvtdrw", Container::compoundFile, StreamForm::zlb, u"part-plain.kvtprt",
                     u"assembly-zlb.kvtasm");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "unload_documents: %s\n", e.what());
        return 1;
    }
    return 0;
}
