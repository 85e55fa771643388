#include "display/sketch_bitmap_data.h"

#include <algorithm>
#include <cmath>

#include "framework/archive.h"
#include "foundation/version_registry.h"
#include "platform/cfb/compound_file.h"
#include "framework/exceptions.h"
#include "storage/compression/compressed_stream_exception.h"
#include "storage/file_storage.h"
#include "storage/stream_decode_limit.h"

namespace qmdl {

namespace {

// Version gates, in read order.
constexpr int kPixelsInRecordBelow = 1900;
constexpr int kMirroredFrom = 1828;
constexpr int kStreamNameFrom = 1900;
constexpr int kExtraObjectFrom = 6179;
constexpr int kSecondExtraObjectFrom = 6187;
constexpr int kUseMaskFrom = 2956;
constexpr int kTransparencyFrom = 2993;
constexpr int kMaskFrom = 3060;

constexpr int kBytesPerPixel = 3;
// Pixel counts of an image must fit the int sizes of the accessors.
constexpr ULONGLONG kMaxImageBytes = 0x7FFFFFFF;
constexpr LONGLONG kMaskPiece = 1 << 20;

// width x height x bytesPerPixel, or -1 when a size is negative or the
// product does not fit.
LONGLONG ImageBytes(int width, int height, int bytesPerPixel) {
    if (width < 0 || height < 0) return -1;
    const ULONGLONG n = static_cast<ULONGLONG>(width) * static_cast<ULONGLONG>(height) * bytesPerPixel;
    return n > kMaxImageBytes ? -1 : static_cast<LONGLONG>(n);
}

}  // namespace

IMPLEMENT_SERIAL_RECORD(moSketchBitmapData_c, CObject, VERSIONABLE_SCHEMA | 1)

const BYTE* moSketchBitmapData_c::getBitmapData() const {
    return m_pixels && !m_pixels->IsEmpty() ? m_pixels->GetData() : nullptr;
}

int moSketchBitmapData_c::getBitmapDataSize() const { return m_pixels ? m_pixels->GetSize() : 0; }

void moSketchBitmapData_c::getTextureCorners(mgPoint_c* first, mgPoint_c* second, mgPoint_c* third,
                                             mgPoint_c* fourth) const {
    const double sx = m_mirrored ? -m_pixelSizeX : m_pixelSizeX;
    const double sy = m_pixelSizeY;
    // The pixel counts as unsigned numbers.
    const double w = static_cast<double>(static_cast<UINT>(m_widthPixels));
    const double h = static_cast<double>(static_cast<UINT>(m_heightPixels));
    const double c = std::cos(m_angle);
    const double s = std::sin(m_angle);
    const mgVector_c u(w * sx * c, w * sx * s, 0.0);
    const mgVector_c v(-h * sy * s, h * sy * c, 0.0);
    mgPoint_c p = m_origin;
    if (third) *third = p;
    p += u;
    if (fourth) *fourth = p;
    p = m_origin;
    p += v;
    if (first) *first = p;
    p += u;
    if (second) *second = p;
}

void moSketchBitmapData_c::Serialize(CArchive& ar) {
    if (!ar.IsLoading()) return;
    const int version = getArchiveVersion(ar);
    m_origin.restore(ar);
    // The x size comes before the y size.
    ar >> m_pixelSizeX >> m_pixelSizeY >> m_angle;
    if (version < kPixelsInRecordBelow) {
        // The byte array grows as its bytes arrive, whatever its count says.
        auto pixels = std::make_unique<CByteArray>();
        pixels->Serialize(ar);
        m_pixels = std::move(pixels);
    }
    ar >> m_widthPixels >> m_heightPixels;
    if (version >= kMirroredFrom) ar >> m_mirrored;
    if (version >= kStreamNameFrom) ar >> m_streamName;
    if (version >= kExtraObjectFrom) {
        int present;
        ar >> present;
        if (present) {
            ar.ReadObject(nullptr, CArchive::Take::none);
            if (version >= kSecondExtraObjectFrom) ar.ReadObject(nullptr, CArchive::Take::none);
        }
    }
    if (version >= kUseMaskFrom) ar >> m_useMask;
    if (version >= kTransparencyFrom) ar >> m_alphaValue >> m_value1 >> m_word1 >> m_transparencyMode;
    if (version >= kMaskFrom) {
        BYTE hasMask;
        ar >> hasMask;
        if (hasMask) {
            const LONGLONG bytes = ImageBytes(m_widthPixels, m_heightPixels, 1);
            if (bytes < 0) AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
            m_mask = std::make_unique<CByteArray>();
            // Grown piece by piece as the bytes arrive.
            for (LONGLONG done = 0; done < bytes;) {
                const LONGLONG piece = std::min<LONGLONG>(bytes - done, kMaskPiece);
                m_mask->SetSize(static_cast<int>(done + piece));
                ar.ReadExact(m_mask->GetData() + done, static_cast<std::size_t>(piece));
                done += piece;
            }
        }
    }
    if (version >= kTransparencyFrom) computeTransparencyKind();
}

void moSketchBitmapData_c::computeTransparencyKind() {
    switch (m_transparencyMode) {
    case 1: {
        if (!m_useMask || !m_mask) {
            m_transparencyKind = 1;
            return;
        }
        bool zero = false;
        bool partial = false;
        for (BYTE b : *m_mask) {
            if (b == 0) zero = true;
            else if (b < 255) partial = true;
            if (zero && partial) break;
        }
        m_transparencyKind = zero && partial ? 4 : zero ? 3 : partial ? 2 : 1;
        return;
    }
    case 2: m_transparencyKind = m_alphaValue ? 2 : 1; return;
    case 3: m_transparencyKind = m_alphaValue == 0 ? 1 : m_alphaValue == 255 ? 3 : 4; return;
    default: m_transparencyKind = 1; return;
    }
}

int moSketchBitmapData_c::failPixels(ReadPixelsResult_e result) {
    m_pixels->RemoveAll();
    m_readPixelsResult = result;
    return 0;
}

int moSketchBitmapData_c::readPixels(suFileStorage& storage) {
    if (m_streamName.IsEmpty()) {
        m_readPixelsResult = readPixelsDone;
        return 1;
    }
    m_pixels = std::make_unique<CByteArray>();
    // The name comes from the file: it must name a node, not a path.
    if (!cfb::IsValidNewName(m_streamName.view())) return failPixels(readPixelsBadStreamName);
    const LONGLONG imageBytes = ImageBytes(m_widthPixels, m_heightPixels, kBytesPerPixel);
    if (imageBytes < 0) return failPixels(readPixelsBadSize);

    const suFileStorage::EnsureCleanupStream release(&storage);
    bool attached = false;
    try {
        attached = storage.attachToNode(0, m_streamName, 1, suCompressionNone) != 0;
    } catch (const COleException&) {
        attached = false;
    }
    if (!attached) return failPixels(readPixelsNoStream);
    try {
        // The byte array's form; a count beyond the decode limit is refused
        // before anything is read.
        CArchive& ar = *storage.getArchive();
        const DWORD count = ar.ReadCount();
        if (count > suGetStreamDecodeLimit()) return failPixels(readPixelsBadSize);
        m_pixels->LoadElements(ar, count);
    } catch (const suCompressedStreamException& e) {
        // A compressed stream that decodes beyond the limit with its count.
        if (e.m_code == kStreamDecodeLimitPassed) return failPixels(readPixelsBadSize);
        failPixels(readPixelsReadFailed);
        throw;
    } catch (...) {
        failPixels(readPixelsReadFailed);
        throw;
    }
    // A short stream is padded, but only by as many bytes as it held: an
    // image far larger than its data is not made up of zeros.
    const auto held = static_cast<LONGLONG>(m_pixels->GetSize());
    if (held < imageBytes) {
        if (imageBytes - held > held) return failPixels(readPixelsBadSize);
        m_pixels->SetSize(static_cast<int>(imageBytes));
    }
    m_readPixelsResult = readPixelsDone;
    return 1;
}

}  // namespace qmdl
