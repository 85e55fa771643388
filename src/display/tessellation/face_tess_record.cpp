#include "display/tessellation/face_tess_record.h"

#include <algorithm>
#include <cstring>

#include "framework/archive.h"
#include "framework/exceptions.h"
#include "foundation/version_registry.h"

namespace qmdl {

namespace {

// Version gates of the face record, in read order.
constexpr int kCodesFrom = 990;
constexpr int kByteFlagsFrom = 1332;
constexpr int kByteFlagSetBelow = 1750;
constexpr int kLegacyArraysFrom = 1254;
constexpr int kLegacyArraysBelow = 2673;
constexpr int kDroppedSamplesBelow = 731;
constexpr int kDirectSamplesBelow = 817;
constexpr int kLegacyDoubleBelow = 4458;
constexpr int kDroppedIntFrom = 1182;
constexpr int kDroppedIntBelow = 2012;
constexpr int kFaceFlagFrom = 1254;
constexpr int kDroppedArrayFrom = 1276;
constexpr int kDroppedArrayBelow = 3182;
constexpr int kValue5From = 1674;
constexpr int kWord1From = 2090;
constexpr int kWordsFrom = 2107;
constexpr int kTextureCoordsFrom = 2305;
constexpr int kArraysDEFrom = 4249;
constexpr int kSubRecordFrom = 2407;
constexpr int kDroppedObjectFrom = 2597;
constexpr int kDroppedObjectBelow = 3196;
constexpr int kArrayFFrom = 7204;

// Version gates of the sub-record.
constexpr int kAxesFrom = 2418;

// The strip codes that the conversion maps to 1 and 0.
constexpr int kStripCodeOne = 2024;
constexpr int kStripCodeZero = 2016;

// The samples array built from floats.
constexpr int kSamplesStep = 100;
constexpr int kSamplesMode = 2;

// Arrays that readers index hold ints and floats (4 bytes each), in stored
// elements of any whole multiple of that size.
constexpr int kIntScalar = kFaceScalarSize;
constexpr int kFloatScalar = kFaceScalarSize;

[[noreturn]] void Refuse(const CArchive& ar) {
    AfxThrowArchiveException(CArchiveException::genericException, ar.m_strFileName);
}

void LoadInto(suDynArrayPtr& slot, CArchive& ar) { slot.reset(su_loadArrayAnySize(ar)); }
void LoadAndDrop(CArchive& ar) { amDynamicArrayFree(su_loadArrayAnySize(ar)); }

bool ReadFlag(CArchive& ar) {
    int flag;
    ar >> flag;
    return flag != 0;
}

// Reads a face record's arrays into one block sized as the last record's
// arrays were on this thread (the faces of a part tend to be alike). An
// array that does not fit has a block of its own; a block left more than a
// little too large is copied into one of the size used once the record is
// read. No size comes from the file before its data has been read.
class ArrayBlockFiller {
public:
    // block: the record's; where it holds a block from an earlier read,
    // arrays that this read does not replace may lie in it: it stays, and
    // the arrays read now have blocks of their own.
    explicit ArrayBlockFiller(suArrayBlock& block) : m_block(block), m_enabled(!block) {
        if (!m_enabled) return;
        m_room = t_lastHeld;
        m_block = suArrayBlock(m_room);
    }
    ArrayBlockFiller(const ArrayBlockFiller&) = delete;
    ArrayBlockFiller& operator=(const ArrayBlockFiller&) = delete;

    // As su_loadArray (scalarSize 0: any element size), replacing what slot
    // holds.
    void load(suDynArrayPtr& slot, CArchive& ar, int scalarSize) {
        suStoredArray stored;
        if (!su_loadArrayHeader(ar, scalarSize, stored)) {
            slot.reset();
            return;
        }
        const std::size_t bytes = stored.heldBytes();
        m_held += bytes;
        if (bytes > m_room - m_used || m_filled == kMaxFilled) {
            slot.reset(su_loadArrayElements(ar, stored));
            return;
        }
        slot.reset(su_loadArrayElementsInto(ar, stored, m_block.base() + m_used));
        m_used += bytes;
        m_slots[m_filled++] = &slot;
    }

    // Once the record has been read.
    void finish() {
        if (!m_enabled) return;
        t_lastHeld = std::min(m_held, kMaxArrayBlock);
        if (m_room - m_used <= m_room / kSlackDivisor) return;
        // Nothing but the filled slots knows the arrays yet: they move.
        m_block.shrinkTo(m_used, m_slots, m_filled);
    }

private:
    // The record reads at most this many arrays.
    static constexpr int kMaxFilled = 16;
    // Records whose arrays take more gain nothing from sharing a block.
    static constexpr std::size_t kMaxArrayBlock = std::size_t{1} << 18;
    // A block more than this fraction too large is replaced by an exact one.
    static constexpr std::size_t kSlackDivisor = 8;
    static thread_local std::size_t t_lastHeld;

    suArrayBlock& m_block;
    const bool m_enabled;
    std::size_t m_room = 0;
    std::size_t m_used = 0;
    std::size_t m_held = 0;
    suDynArrayPtr* m_slots[kMaxFilled] = {};
    int m_filled = 0;
};

thread_local std::size_t ArrayBlockFiller::t_lastHeld = 0;

}  // namespace

suArrayBlock::suArrayBlock(std::size_t n) : m_block(n > 0 ? std::malloc(n) : nullptr), m_bytes(n) {
    if (n > 0 && !m_block) AfxThrowMemoryException();
}

// ---------------------------------------------------------------------------
// Sub-record

const void* uoFaceTessSubRecord_c::getArray(int i) const {
    switch (i) {
    case 0: return m_arrayA.get();
    case 1: return m_arrayB.get();
    case 2: return m_arrayC.get();
    case 3: return m_arrayD.get();
    case 4: return m_arrayE.get();
    default: return nullptr;
    }
}

void uoFaceTessSubRecord_c::restore(CArchive& ar) {
    ar >> m_value1 >> m_value2;
    LoadInto(m_arrayA, ar);
    LoadInto(m_arrayB, ar);
    ar >> m_value3;
    LoadInto(m_arrayC, ar);
    LoadInto(m_arrayD, ar);
    LoadInto(m_arrayE, ar);
    if (getArchiveVersion(ar) >= kAxesFrom) {
        m_axes.reset();
        if (ReadFlag(ar)) {
            auto axes = std::make_unique<std::array<mgVector_c, 3>>();
            for (mgVector_c& v : *axes) v.restore(ar);
            m_axes = std::move(axes);
        }
    }
}

// ---------------------------------------------------------------------------
// Face record

uoFaceTessRecord_c::~uoFaceTessRecord_c() {
    // A part frees 100,000 faces at once, their arrays long cold. Those in
    // the record's block go with it unread; the headers of the others are
    // fetched together rather than one free after the other.
    suDynArrayPtr* const handles[] = {&m_stripLengths, &m_vertices, &m_normals,      &m_textureCoords, &m_arrayB,
                                      &m_arrayC,       &m_arrayD,   &m_arrayE,       &m_legacyArrayA,  &m_legacyArrayB,
                                      &m_vertexCodes,  &m_codeCounts, &m_byteFlags, &m_samples,       &m_arrayF};
    m_arrays.releaseHandles(handles);
}

const void* uoFaceTessRecord_c::getArray(const char* name) const {
    const struct {
        const char* name;
        const suDynArrayPtr* array;
    } arrays[] = {{"B", &m_arrayB},         {"C", &m_arrayC},         {"D", &m_arrayD},
                  {"E", &m_arrayE},         {"F", &m_arrayF},         {"legacyA", &m_legacyArrayA},
                  {"legacyB", &m_legacyArrayB}, {"samples", &m_samples}};
    for (const auto& a : arrays)
        if (std::strcmp(a.name, name) == 0) return a.array->get();
    return nullptr;
}

int uoFaceTessRecord_c::getValue(int i) const {
    switch (i) {
    case 1: return m_value1;
    case 2: return m_value2;
    case 3: return m_value3;
    case 4: return m_value4;
    case 5: return m_value5;
    case 6: return m_value6;
    case 7: return m_value7;
    default: return 0;
    }
}

// The strips must be covered by their lengths, and every vertex they use
// must have three floats in the vertex array and three in the normal array.
void uoFaceTessRecord_c::checkStrips(CArchive& ar) {
    m_vertexCount = 0;
    if (m_stripCount < 0 || m_stripCount > uoScalarCount(m_stripLengths)) Refuse(ar);
    const int* lengths = getStripLengths();
    ULONGLONG sum = 0;
    for (int i = 0; i < m_stripCount; ++i) {
        if (lengths[i] < 0) Refuse(ar);
        sum += static_cast<ULONGLONG>(lengths[i]);
    }
    const auto floats = static_cast<ULONGLONG>(uoScalarCount(m_vertices));
    if (floats != static_cast<ULONGLONG>(uoScalarCount(m_normals)) || sum * 3 > floats) Refuse(ar);
    m_vertexCount = static_cast<int>(sum);
}

// The first code of each strip, 2024 or 2016, becomes 1 or 0; the walk stops
// at the first strip with any other code, and at the end of either array.
void uoFaceTessRecord_c::convertStripCodes(CArchive& ar) {
    const int strips = uoScalarCount(m_codeCounts);
    const auto* counts = static_cast<const int*>(m_codeCounts.get());
    for (int i = 0; i < strips; ++i)
        if (counts[i] < 0) Refuse(ar);
    auto* codes = static_cast<int*>(m_vertexCodes.get());
    const auto codeCount = static_cast<ULONGLONG>(uoScalarCount(m_vertexCodes));
    ULONGLONG p = 0;
    for (int i = 0; i < m_stripCount && i < strips && p < codeCount; ++i) {
        if (codes[p] == kStripCodeOne) {
            codes[p] = 1;
        } else if (codes[p] == kStripCodeZero) {
            codes[p] = 0;
        } else {
            break;
        }
        p += static_cast<ULONGLONG>(counts[i]);
    }
}

void uoFaceTessRecord_c::readSamples(CArchive& ar, int version) {
    if (version < kDroppedSamplesBelow) {
        LoadAndDrop(ar);
        return;
    }
    if (version < kDirectSamplesBelow) {
        LoadInto(m_samples, ar);
        m_hasSamples = 1;
        return;
    }
    ar >> m_hasSamples;
    if (!m_hasSamples) return;
    m_samples.reset(suDynArrayAlloc(0, kSamplesStep, kSamplesMode, sizeof(uoFaceTessSample_c)));
    if (!m_samples) AfxThrowMemoryException();
    int n;
    ar >> n;
    if (n < 0) Refuse(ar);
    // Grown as the floats arrive.
    for (int i = 0; i < n; ++i) {
        float f;
        ar >> f;
        uoFaceTessSample_c sample;
        sample.value = f;
        void* grown = amDynamicArrayAdd(m_samples.get(), &sample);
        if (!grown) AfxThrowMemoryException();
        (void)m_samples.release();
        m_samples.reset(grown);
    }
    m_runtimeA = 0;
    m_runtimeB = 0;
}

void uoFaceTessRecord_c::restore(CArchive& ar) {
    const int version = getArchiveVersion(ar);
    ArrayBlockFiller arrays(m_arrays);

    // The strips.
    m_value4 = 1;
    ar >> m_value1 >> m_stripCount;
    arrays.load(m_stripLengths, ar, kIntScalar);
    arrays.load(m_vertices, ar, kFloatScalar);
    arrays.load(m_normals, ar, kFloatScalar);
    checkStrips(ar);

    // Codes and byte flags.
    m_hasCodes = 0;
    if (version >= kCodesFrom) {
        arrays.load(m_vertexCodes, ar, kIntScalar);
        arrays.load(m_codeCounts, ar, kIntScalar);
        if (version >= kByteFlagsFrom) {
            arrays.load(m_byteFlags, ar, 0);
            if (version < kByteFlagSetBelow && uoArrayCount(m_byteFlags) > 0)
                *static_cast<BYTE*>(m_byteFlags.get()) = 1;
        }
        if (uoScalarCount(m_codeCounts) > 0) {
            convertStripCodes(ar);
            m_hasCodes = 1;
        }
    }

    // Legacy arrays.
    m_hasLegacyArrays = 0;
    if (version >= kLegacyArraysFrom && version < kLegacyArraysBelow) {
        arrays.load(m_legacyArrayA, ar, 0);
        arrays.load(m_legacyArrayB, ar, 0);
        m_hasLegacyArrays = uoArrayCount(m_legacyArrayA) >= 1 ? 1 : 0;
    }

    readSamples(ar, version);

    // Values and the box.
    ar >> m_value2 >> m_value3;
    m_box.restore(ar);
    if (version < kLegacyDoubleBelow) {
        ar >> m_legacyDouble;
    } else {
        m_legacyDouble = -1.0;
    }

    // An int that the library does not use.
    if (version >= kDroppedIntFrom && version < kDroppedIntBelow) {
        int dropped;
        ar >> dropped;
    }

    if (version >= kFaceFlagFrom) ar >> m_faceFlag;
    if (version >= kDroppedArrayFrom && version < kDroppedArrayBelow) LoadAndDrop(ar);
    if (version >= kFaceFlagFrom) m_hasLegacyArrays = m_faceFlag || uoArrayCount(m_legacyArrayA) >= 1 ? 1 : 0;

    // Values and words.
    m_value5 = 0;
    if (version >= kValue5From) ar >> m_value5;
    m_word1 = 0;
    if (version >= kWord1From) ar >> m_word1;
    if (version >= kWordsFrom) {
        ar >> m_value6 >> m_value7 >> m_word2 >> m_words3[0] >> m_words3[1] >> m_words3[2];
    } else {
        m_value6 = 0;
        m_value7 = 1;
    }

    // Texture coordinates and the flagged arrays.
    if (version >= kTextureCoordsFrom) {
        m_textureCoordCount = 0;
        if (ReadFlag(ar)) {
            arrays.load(m_textureCoords, ar, kFloatScalar);
            m_textureCoordCount = uoArrayCount(m_textureCoords);
        }
        if (ReadFlag(ar)) {
            arrays.load(m_arrayB, ar, 0);
            arrays.load(m_arrayC, ar, 0);
        }
    }
    if (version >= kArraysDEFrom && ReadFlag(ar)) {
        arrays.load(m_arrayD, ar, 0);
        arrays.load(m_arrayE, ar, 0);
    }

    if (version >= kSubRecordFrom) {
        m_subRecord.reset();
        if (ReadFlag(ar)) {
            auto sub = std::make_unique<uoFaceTessSubRecord_c>();
            sub->restore(ar);
            m_subRecord = std::move(sub);
        }
    }

    // An object nobody keeps: the archive frees it.
    if (version >= kDroppedObjectFrom && version < kDroppedObjectBelow) ar.ReadObject(nullptr, CArchive::Take::none);

    if (version >= kArrayFFrom) arrays.load(m_arrayF, ar, 0);

    arrays.finish();
}

}  // namespace qmdl
