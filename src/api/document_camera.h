// The starting view that a document offers its host: for a part or an
// assembly, the model seen from the front of the stored view at a distance
// proportional to its size; for a drawing, a fixed view of the sheet plane.
#pragma once

#include "api/api_values.h"

namespace qmdl {

class mgBBox_c;
class mgXform_c;

// The view of a model whose display list stores the view transforms first
// and second (first applied first) and the box (which must be set): the eye
// on the view's z axis through the box centre, 2.5 box diagonals away,
// looking at the centre with the view's y axis up. Width and height are 1.5
// times the box's extents along the view's x and y axes. Every coordinate
// passes through single precision.
QMXDLAPICamera MakeModelCamera(const mgXform_c& first, const mgXform_c& second, const mgBBox_c& box);

// The view of a drawing: from (0.4, 0.2, 1) down to (0.4, 0.2, 0), y up,
// 0.5 wide and high, the coordinates single-precision values.
QMXDLAPICamera MakeDrawingCamera();

}  // namespace qmdl
