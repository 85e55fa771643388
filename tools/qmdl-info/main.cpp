// qmdl-info: the command-line host. Prints the library's version and the
// newest document version that it reads.
#include <cstdio>

#include "foundation/version_registry.h"

int main() {
    std::printf("QMDLReader %s\n", QMDL_VERSION_STRING);
    std::printf("newest document version read: %d\n", qmdl::kLatestSupportedVersion);
    return 0;
}
