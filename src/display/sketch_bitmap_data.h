// The image of a sketch picture: its lower corner, pixel scale, rotation,
// size in pixels, an optional transparency mask, and the stream that holds
// its pixels (3 bytes per pixel, row by row).
#pragma once

#include <memory>

#include "framework/collections.h"
#include "foundation/geometry/vector.h"
#include "framework/object.h"
#include "framework/cstring.h"

namespace qmdl {

class suFileStorage;

class moSketchBitmapData_c : public CObject {
    DECLARE_SERIAL(moSketchBitmapData_c)

public:
    // What the last readPixels did.
    enum ReadPixelsResult_e {
        readPixelsNotRun = 0,
        readPixelsDone = 1,         // read, or nothing to read (no stream name)
        readPixelsNoStream = 2,     // the stream could not be attached
        readPixelsBadStreamName = 3,
        readPixelsBadSize = 4,      // a negative size, or far more pixels than the stream holds
        readPixelsReadFailed = 5,   // the stream's data raised an exception (passed on)
    };

    moSketchBitmapData_c() = default;
    ~moSketchBitmapData_c() override = default;
    moSketchBitmapData_c(const moSketchBitmapData_c&) = delete;
    moSketchBitmapData_c& operator=(const moSketchBitmapData_c&) = delete;

    const mgPoint_c& getOrigin() const { return m_origin; }
    double getPixelSizeX() const { return m_pixelSizeX; }
    double getPixelSizeY() const { return m_pixelSizeY; }
    double getAngle() const { return m_angle; }
    int getWidthPixels() const { return m_widthPixels; }
    int getHeightPixels() const { return m_heightPixels; }
    int isMirrored() const { return m_mirrored; }
    const CString& getStreamName() const { return m_streamName; }
    int getAlphaValue() const { return m_alphaValue; }
    int getValue1() const { return m_value1; }
    DWORD getWord1() const { return m_word1; }
    int getTransparencyMode() const { return m_transparencyMode; }
    int getUseMask() const { return m_useMask; }
    int getTransparencyKind() const { return m_transparencyKind; }
    // Run-time values, never read from the archive.
    int getValue2() const { return m_value2; }
    int getValue3() const { return m_value3; }
    // The mask, one byte per pixel, or null.
    const CByteArray* getMask() const { return m_mask.get(); }

    // The first pixel byte, or null without pixels.
    const BYTE* getBitmapData() const;
    int getBitmapDataSize() const;

    // The corners of the placed image: third is the origin, fourth the
    // origin plus the image's width along its rotated x axis, first the
    // origin plus its height, second both.
    void getTextureCorners(mgPoint_c* first, mgPoint_c* second, mgPoint_c* third, mgPoint_c* fourth) const;

    // Reads the pixels from the stream named by the record into a new pixel
    // array, padded with zero bytes to width x 3 x height. Answers 1 when
    // done (also when there is no stream name), 0 on failure, which leaves an
    // empty pixel array; getReadPixelsResult says which. Exceptions of the
    // stream's data pass on after the result is recorded.
    int readPixels(suFileStorage& storage);
    ReadPixelsResult_e getReadPixelsResult() const { return m_readPixelsResult; }

    // Reads only; storing writes nothing.
    void Serialize(CArchive& ar) override;

private:
    void computeTransparencyKind();
    int failPixels(ReadPixelsResult_e result);

    mgPoint_c m_origin;
    double m_pixelSizeY = 0.001;
    double m_pixelSizeX = 0.001;
    double m_angle = 0.0;
    std::unique_ptr<CByteArray> m_pixels;
    std::unique_ptr<CByteArray> m_mask;
    int m_widthPixels = 0;
    int m_heightPixels = 0;
    int m_mirrored = 0;
    CString m_streamName;
    int m_alphaValue = 0;
    int m_value1 = 0;
    DWORD m_word1 = 0;
    int m_transparencyMode = 0;
    int m_useMask = 0;
    int m_transparencyKind = 0;
    int m_value2 = -1;
    int m_value3 = -1;
    ReadPixelsResult_e m_readPixelsResult = readPixelsNotRun;
};

}  // namespace qmdl
