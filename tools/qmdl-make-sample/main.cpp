// qmdl-make-sample: writes the sample part document that the README's run
// command opens, with the fixtures' document builder.
#include <cstdio>
#include <exception>

#include "fixtures/document_builder.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qmdl-make-sample <path.kvtprt>\n");
        return 2;
    }
    try {
        auto doc = qmdl::fixtures::DocumentBuilder::Standard(8000, 8000);
        // A part whose display lists hold nothing yet.
        doc.displayLists({0, 0, 0, 0}, qmdl::fixtures::StreamForm::zlb);
        doc.textureNames({u"sample.png"}).texture(0, {0x89, 'P', 'N', 'G'});
        doc.writeCompoundFile(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qmdl-make-sample: %s\n", e.what());
        return 1;
    }
    return 0;
}
