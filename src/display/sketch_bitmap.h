// A sketch picture: a raster image placed in a model or drawing.
#pragma once

#include <memory>

#include "display/sketch_bitmap_data.h"
#include "foundation/geometry/xform.h"
#include "framework/object.h"

namespace qmdl {

class moSketchBitmap_c : public CObject {
    DECLARE_SERIAL(moSketchBitmap_c)

public:
    moSketchBitmap_c() = default;
    ~moSketchBitmap_c() override = default;
    moSketchBitmap_c(const moSketchBitmap_c&) = delete;
    moSketchBitmap_c& operator=(const moSketchBitmap_c&) = delete;

    // The placement (owned), or null.
    mgXform_c* iGetXform() const { return m_xform.get(); }
    // A view transform that reading never sets (not owned).
    mgXform_c* iGetViewXform() const { return m_viewXform; }
    // The image (owned), or null.
    moSketchBitmapData_c* iGetData() const { return m_data.get(); }

    // A textured plane's transform replaces the placement (and frees it).
    void setXform(std::unique_ptr<mgXform_c> xform) { m_xform = std::move(xform); }
    // How a textured plane renders the picture; 0 until a plane sets it.
    int getTextureRenderMode() const { return m_textureRenderMode; }
    void setTextureRenderMode(int mode) { m_textureRenderMode = mode; }

    // Reads only; storing writes nothing. The sketch-entity data in front of
    // the image is read and dropped.
    void Serialize(CArchive& ar) override;

private:
    void dropSketchEntityData(CArchive& ar, int version);

    std::unique_ptr<mgXform_c> m_xform;
    mgXform_c* m_viewXform = nullptr;
    std::unique_ptr<moSketchBitmapData_c> m_data;
    int m_textureRenderMode = 0;
};

}  // namespace qmdl
