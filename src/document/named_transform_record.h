// The named-transform records that part and assembly documents keep in
// three lists (A, B and C) beside their display lists. Nothing in the
// library interprets them; they are read in full and kept.
#pragma once

#include <vector>

#include "foundation/geometry/vector.h"
#include "foundation/geometry/xform.h"
#include "framework/cstring.h"
#include "platform/export.h"
#include "platform/types.h"

namespace qmdl {

class CArchive;

// A point with a direction (stored as read, not normalised), a double and
// a 32-bit value.
struct QMDL_EXPORT moOrientedPoint {
    mgPoint_c point;
    mgUnitVector_c direction;
    double value = 0.0;
    DWORD word = 0;
};

struct QMDL_EXPORT moNamedTransformRecord {
    enum List { listA, listB, listC };

    CString name;
    int value1 = -1;  // list C only, like value2 to value4
    int value2 = 0;
    int value3 = 0;
    int value4 = 0;
    CString tag1;  // list B
    CString tag2;  // list C
    mgXform_c transform1;
    mgXform_c transform2;
    CString text;
    DWORD pointCount = 0;
    // List B only: a picture, its rows of bytesPerRow bytes, height rows.
    // Records without one have every picture field 0 and no bytes.
    int width = 0;
    int height = 0;
    int bytesPerRow = 0;
    int planes = 0;
    int bitsPerPixel = 0;
    std::vector<BYTE> pictureBytes;
    std::vector<moOrientedPoint> points;
};

// One list: the stored count and the records, in stored order.
struct QMDL_EXPORT moNamedTransformList {
    DWORD count = 0;
    std::vector<moNamedTransformRecord> records;

    // The list's count and records, as the list's form at the archive's
    // version holds them. Records are appended as they are read, so a count
    // from the file reserves nothing.
    void restore(CArchive& ar, moNamedTransformRecord::List list);
};

}  // namespace qmdl
