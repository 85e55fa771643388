// The compression of one storage node, as the node names and the compressed
// file objects know it.
#pragma once

namespace qmdl {

enum suStorageCompression_e : int {
    // The node is absent.
    suCompressionNodeMissing = -1,
    suCompressionNone = 0,
    // PKWare DCL implode data, read only: the name + "__Zip".
    suCompressionZip = 2,
    // The initial default compression; named like 2.
    suCompressionDefault = 3,
    // Block-compressed zlib stream: the name + "__ZLB".
    suCompressionZLB = 4,
};

}  // namespace qmdl
