// Edges of a body from its faces' edge codes. Every triangle strip of a face
// record carries, after its type, one code per side of its triangles: 0 for
// an inner side, else the model edge the side lies on. The sides of one code
// are gathered over the faces, the polyline coming from the face that met
// the code first, and chained into polylines.
#pragma once

#include <vector>

namespace qmdl {

class uoFaceTessRecord_c;

struct uoExtractedEdge {
    int firstFace = 0;    // index into the faces given
    int secondFace = -1;  // the last other face that carried the code; -1 for none
    // Vertex offsets (vertex index x 3) into the first face's vertices, in
    // chain order.
    std::vector<int> indices;
};

// The edges of faces, by code in the order the codes were first met, and
// within a code chain by chain. A face without code arrays adds nothing;
// sides whose vertices lie outside their face, and strips of a type other
// than 1 (triangle strip) or 0 (polygon), are skipped.
//
// Chaining takes the first remaining side, then extends the chain at its end
// and then at its front by the first remaining side in list order that
// shares the end's vertex index (within a side the first vertex is tested
// before the second), or failing that, one whose vertex has exactly the same
// coordinates (a NaN never matches). The lookups are hashed, so the time is
// linear in the sides.
std::vector<uoExtractedEdge> uoExtractEdges(const std::vector<const uoFaceTessRecord_c*>& faces);

}  // namespace qmdl
