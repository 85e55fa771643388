// The state of one read beyond its bytes, kept in one object that travels
// with the archive (as zlib keeps a decode's state in its stream): the file
// version, where shared visual properties are collected, the modes that
// enclosing records set. Every archive has its own, so a read nested inside
// another (a drawing reading the models it shows) and reads on other threads
// never meet, and nothing of a read is kept beside it.
//
// The fields are set by the scoped objects of the records that own them
// (moArchiveHelperObject_c, uoVisPropsReadScope, gcPolyReadingMode,
// uoComponentRecordsScope), each putting back what it found on every way out.
#pragma once

#include <memory>
#include <vector>

#include "framework/archive.h"

namespace qmdl {

class mgXform_c;
class moArchiveHelperObject_c;
class suCollectedObjects;

class moReadContext {
public:
    moReadContext() = default;
    moReadContext(const moReadContext&) = delete;
    moReadContext& operator=(const moReadContext&) = delete;

    // The file version: the innermost helper that set it, 0 when none did.
    moArchiveHelperObject_c* versionHelper = nullptr;
    int version = 0;

    // The collection that the parts read from this archive outside any
    // enclosing collection share; made on first use, it deletes what it
    // still holds when the last of the context and those parts lets go.
    std::shared_ptr<suCollectedObjects> archiveVisProps;
    // The collection that the innermost holder being read offers (or the one
    // it inherited), and whether that holder is read and dropped.
    suCollectedObjects* offeredVisProps = nullptr;
    bool holderDropped = false;

    // Polylines: two coordinates per point while a bucket says so, the
    // transform that places them (null: the identity), and a float scratch
    // that takes a polyline's coordinates without an allocation each.
    int poly2D = 0;
    const mgXform_c* polyTransform = nullptr;
    std::vector<float> polyScratch;

    // Whether the records read now belong to an array of component records.
    bool inComponentRecords = false;
};

// The archive's read context; null when it has none yet.
inline moReadContext* moFindReadContext(const CArchive& ar) { return ar.m_readContext.get(); }

// The archive's read context, made for it when it has none (an archive that
// no storage attached: a test's or a fuzzer's).
moReadContext& moReadContextOf(const CArchive& ar);

}  // namespace qmdl
