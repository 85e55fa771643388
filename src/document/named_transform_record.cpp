#include "document/named_transform_record.h"

#include <algorithm>

#include "foundation/version_registry.h"
#include "framework/archive.h"
#include "framework/exceptions.h"

namespace qmdl {

namespace {

// Version gates, in read order.
constexpr int kListAPointsFrom = 7157;
constexpr int kListBPictureFrom = 7199;
constexpr int kListBTagFrom = 7235;
constexpr int kListCValue4From = 7233;

// Picture bytes are read in pieces of this size, so that the block grows
// only as the bytes arrive.
constexpr ULONGLONG kPicturePiece = 1u << 20;

void ReadPoints(CArchive& ar, moNamedTransformRecord& r) {
    ar >> r.pointCount;
    for (DWORD i = 0; i < r.pointCount; ++i) {
        moOrientedPoint p;
        double x, y, z;
        p.point.restore(ar);
        ar >> x >> y >> z;
        p.direction.set(x, y, z);
        ar >> p.value >> p.word;
        r.points.push_back(p);
    }
}

// bytes per row x height bytes (none when the product is not positive),
// computed in 64 bits and read as they arrive: a short stream ends in the
// archive's end-of-file failure, never in a block of zeros of the size the
// file claims.
void ReadPicture(CArchive& ar, moNamedTransformRecord& r) {
    LONG width, height, bytesPerRow;
    WORD planes, bitsPerPixel;
    ar >> width >> height >> bytesPerRow >> planes >> bitsPerPixel;
    r.width = width;
    r.height = height;
    r.bytesPerRow = bytesPerRow;
    r.planes = planes;
    r.bitsPerPixel = bitsPerPixel;
    const LONGLONG product = static_cast<LONGLONG>(bytesPerRow) * static_cast<LONGLONG>(height);
    if (bytesPerRow <= 0 || height <= 0) return;
    const auto total = static_cast<ULONGLONG>(product);
    try {
        for (ULONGLONG done = 0; done < total;) {
            const ULONGLONG piece = std::min(total - done, kPicturePiece);
            r.pictureBytes.resize(static_cast<std::size_t>(done + piece));
            ar.ReadExact(r.pictureBytes.data() + done, static_cast<std::size_t>(piece));
            done += piece;
        }
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
}

void ReadRecord(CArchive& ar, int version, moNamedTransformRecord::List list, moNamedTransformRecord& r) {
    ar >> r.name;
    if (list == moNamedTransformRecord::listC) {
        DWORD v1, v2, v3;
        ar >> v1 >> v2 >> v3;
        r.value1 = static_cast<int>(v1);
        r.value2 = static_cast<int>(v2);
        r.value3 = static_cast<int>(v3);
        if (version >= kListCValue4From) {
            DWORD v4;
            ar >> v4;
            r.value4 = static_cast<int>(v4);
        }
        ar >> r.tag2;
    }
    r.transform1.restore(ar);
    r.transform2.restore(ar);
    ar >> r.text;
    switch (list) {
    case moNamedTransformRecord::listA:
        if (version >= kListAPointsFrom) ReadPoints(ar, r);
        break;
    case moNamedTransformRecord::listB:
        if (version >= kListBPictureFrom) ReadPicture(ar, r);
        if (version >= kListBTagFrom) ar >> r.tag1;
        ReadPoints(ar, r);
        break;
    case moNamedTransformRecord::listC:
        ReadPoints(ar, r);
        break;
    }
}

}  // namespace

void moNamedTransformList::restore(CArchive& ar, moNamedTransformRecord::List list) {
    const int version = getArchiveVersion(ar);
    ar >> count;
    records.clear();
    for (DWORD i = 0; i < count; ++i) {
        records.emplace_back();
        ReadRecord(ar, version, list, records.back());
    }
}

}  // namespace qmdl
