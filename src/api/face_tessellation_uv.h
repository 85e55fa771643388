// The texture coordinates of one face: one (u, v) pair of floats per vertex,
// projected from the vertex positions by the texture mapping of the face's
// appearance, or else copied from the coordinates stored with the face, and
// then, on request, turned by the material's texture transform.
#pragma once

#include <vector>

namespace qmdl {

class moVisualProperties_c;
class uoFaceTessRecord_c;
class uoGMAppearanceProperties;
class uoMaterialTextureProperties;

// The mapping modes of an appearance that project.
enum uoTextureMapping_e : int {
    kBoxMapping = 3,
    kPlanarMapping = 4,
    kCylindricalMapping = 5,
    kSphericalMapping = 6,
};

class QMXDLFaceTessellationUV {
public:
    explicit QMXDLFaceTessellationUV(const uoFaceTessRecord_c& record) : m_record(record) {}

    // Without properties and transform, the coordinates stored with the face.
    // Otherwise coordinates computed for the pair and held until a call with
    // another pair. Null when there are none. The array holds two floats for
    // each vertex of the vertex array.
    float* get(moVisualProperties_c* properties, bool transform);

private:
    void compute(moVisualProperties_c* properties, bool transform);
    void copyStored();

    const uoFaceTessRecord_c& m_record;
    std::vector<float> m_coordinates;
    moVisualProperties_c* m_lastProperties = nullptr;
    bool m_lastTransform = false;
};

// Appends (u, v) for each of count vertices (x, y, z floats each) by the
// appearance's mapping; normals (x, y, z per vertex) are needed by box
// mapping only and may be null otherwise. False, and nothing appended, when
// the mode does not project or box mapping has no normals.
bool uoProjectTextureCoordinates(const uoGMAppearanceProperties& appearance, const float* vertices,
                                 const float* normals, int count, std::vector<float>& out);

// Turns (u, v) pairs in place: shifted by the texture's translation, rotated
// by its angle (degrees) and scaled by its scales times factor.
void uoTransformTextureCoordinates(const uoMaterialTextureProperties& texture, double factor, float* uv,
                                   std::size_t pairs);

}  // namespace qmdl
