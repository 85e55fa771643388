// qmdl-make-sample: writes the sample part document that the README's run
// command opens, with the fixtures' document builder: a cube, a cylinder and
// a plate, a textured plane, a scene and a save history of three saves.
#include <cstdio>
#include <exception>

#include "fixtures/part_document.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qmdl-make-sample <path.kvtprt>\n");
        return 2;
    }
    try {
        auto doc = qmdl::fixtures::PartDocument(qmdl::fixtures::SamplePart());
        doc.textureNames({u"sample.png"}).texture(0, {0x89, 'P', 'N', 'G'});
        doc.writeCompoundFile(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qmdl-make-sample: %s\n", e.what());
        return 1;
    }
    return 0;
}
