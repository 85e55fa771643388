// qmdl-make-sample: writes the sample documents with the fixtures' document
// builder: the part that the README's run command opens (a cube, a cylinder
// and a plate, a textured plane, a scene and a save history of three saves)
// for a path ending in ".kvtprt", the sample assembly (two wheels sharing a
// part, an axle sub-assembly holding a pin) for one ending in ".kvtasm", the
// sample drawing (two sheets, two views, and the sample part and assembly
// beside it as its referenced models) for one ending in ".kvtdrw".
#include <cstdio>
#include <cstring>
#include <exception>

#include "fixtures/assembly_document.h"
#include "fixtures/drawing_document.h"
#include "fixtures/part_document.h"

namespace {

bool EndsWith(const char* text, const char* end) {
    const std::size_t n = std::strlen(text), m = std::strlen(end);
    return n >= m && std::strcmp(text + n - m, end) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || !(EndsWith(argv[1], ".kvtprt") || EndsWith(argv[1], ".kvtasm") || EndsWith(argv[1], ".kvtdrw"))) {
        std::fprintf(stderr, "usage: qmdl-make-sample <path.kvtprt | path.kvtasm | path.kvtdrw>\n");
        return 2;
    }
    try {
        if (EndsWith(argv[1], ".kvtdrw")) {
            // The models are files beside the drawing; the embedded copies the
            // drawing keeps of them are small.
            qmdl::fixtures::ModelRefFields part;
            part.path = u"sample.kvtprt";
            part.external = 1;
            part.part = qmdl::fixtures::SmallPart(1, 0);
            qmdl::fixtures::ModelRefFields assembly;
            assembly.isPart = 0;
            assembly.path = u"sample.kvtasm";
            assembly.external = 1;
            qmdl::fixtures::DrawingDocument(qmdl::fixtures::SampleDrawing(8000, {part, assembly}))
                .writeCompoundFile(argv[1]);
            return 0;
        }
        if (EndsWith(argv[1], ".kvtasm")) {
            qmdl::fixtures::AssemblyDocument(qmdl::fixtures::SampleAssembly()).writeCompoundFile(argv[1]);
            return 0;
        }
        auto doc = qmdl::fixtures::PartDocument(qmdl::fixtures::SamplePart());
        doc.textureNames({u"sample.png"}).texture(0, {0x89, 'P', 'N', 'G'});
        doc.writeCompoundFile(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qmdl-make-sample: %s\n", e.what());
        return 1;
    }
    return 0;
}
