// One face's tessellation: triangle strips over a flat array of vertices
// (x, y, z floats) with their normals, and further per-face arrays, flags
// and a box. Every array is a C dynamic array owned by the record.
//
// The strips are checked when they are read: the strip count is covered by
// the strip lengths, no length is negative, and the vertex and normal arrays
// each hold three floats for every vertex the strips use. getVertexCount is
// that checked sum, so readers index the arrays by it without trusting the
// file again. The arrays may be stored with elements of any whole number of
// their scalars (a vertex array of single floats or of three-float points);
// every count below is of scalars.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "foundation/dynamic_array.h"
#include "foundation/geometry/bbox.h"
#include "foundation/geometry/vector.h"
#include "framework/maps.h"
#include "platform/types.h"

namespace qmdl {

class CArchive;

struct suDynArrayFree {
    void operator()(void* array) const noexcept { amDynamicArrayFree(array); }
};
// An owned C dynamic array handle.
using suDynArrayPtr = std::unique_ptr<void, suDynArrayFree>;

// The heap block into which a record reads those of its arrays that fit,
// so that a face costs one allocation for its arrays, not one for each. The
// block owns every array that lies in it (their headers say so: freeing one
// does nothing), so an array handle pointing into it owns nothing; the
// block lets such handles go, unread, and it outlives them.
class suArrayBlock {
public:
    suArrayBlock() = default;
    // A block of n bytes, none for 0; the memory exception when it cannot be
    // had.
    explicit suArrayBlock(std::size_t n);
    suArrayBlock(const suArrayBlock&) = delete;
    suArrayBlock& operator=(const suArrayBlock&) = delete;
    suArrayBlock(suArrayBlock&&) noexcept = default;
    suArrayBlock& operator=(suArrayBlock&&) noexcept = default;

    explicit operator bool() const { return m_block != nullptr; }
    unsigned char* base() const { return static_cast<unsigned char*>(m_block.get()); }
    std::size_t bytes() const { return m_bytes; }
    // Whether array lies in this block.
    bool holds(const void* array) const {
        const auto p = reinterpret_cast<std::uintptr_t>(array);
        const auto b = reinterpret_cast<std::uintptr_t>(m_block.get());
        return m_block && p >= b && p - b < m_bytes;
    }
    // Lets go of each handle whose array lies in this block; asks the
    // processor for the headers of the others, which their handles free.
    template <std::size_t N>
    void releaseHandles(suDynArrayPtr* const (&handles)[N]) const noexcept {
        const auto begin = reinterpret_cast<std::uintptr_t>(m_block.get());
        for (suDynArrayPtr* h : handles) {
            const auto p = reinterpret_cast<std::uintptr_t>(h->get());
            if (begin && p >= begin && p - begin < m_bytes)
                (void)h->release();
            else
                suDynArrayPrefetch(h->get());
        }
    }
    // Becomes a copy of its first n bytes, exactly n long, and points each
    // handle whose array lies in it at the same place in the copy.
    template <std::size_t N>
    void shrinkTo(std::size_t n, suDynArrayPtr* const (&handles)[N], int count);

private:
    struct Free {
        void operator()(void* block) const noexcept { std::free(block); }
    };
    std::unique_ptr<void, Free> m_block;
    std::size_t m_bytes = 0;
};

template <std::size_t N>
void suArrayBlock::shrinkTo(std::size_t n, suDynArrayPtr* const (&handles)[N], int count) {
    suArrayBlock exact(n);
    if (n > 0) std::memcpy(exact.base(), base(), n);
    for (int i = 0; i < count; ++i) {
        const std::ptrdiff_t offset = static_cast<unsigned char*>(handles[i]->get()) - base();
        (void)handles[i]->release();  // the block's, not the handle's
        handles[i]->reset(exact.base() + offset);
    }
    *this = std::move(exact);
}

// Element count of an owned array; 0 for none.
inline int uoArrayCount(const suDynArrayPtr& array) { return array ? amDynamicArrayCount(array.get()) : 0; }

// The record's interpreted arrays hold 4-byte scalars (ints or floats),
// stored in elements of any whole multiple of that size.
inline constexpr int kFaceScalarSize = 4;
// Scalars of an owned array, whatever its element size; 0 for none (and for
// an array that holds no whole scalars, which the record refuses on reading).
inline int uoScalarCount(const suDynArrayPtr& array) {
    const int n = suDynArrayScalarCount(array.get(), kFaceScalarSize);
    return n > 0 ? n : 0;
}

// The optional extra record of a face.
class uoFaceTessSubRecord_c {
public:
    uoFaceTessSubRecord_c() = default;

    int getValue1() const { return m_value1; }
    int getValue2() const { return m_value2; }
    int getValue3() const { return m_value3; }
    // arrayA ... arrayE for i = 0 ... 4.
    const void* getArray(int i) const;
    // Three vectors, or null.
    const std::array<mgVector_c, 3>* getAxes() const { return m_axes.get(); }

    void restore(CArchive& ar);

private:
    int m_value1 = 0;
    int m_value2 = 0;
    suDynArrayPtr m_arrayA;
    suDynArrayPtr m_arrayB;
    int m_value3 = 0;
    suDynArrayPtr m_arrayC;
    suDynArrayPtr m_arrayD;
    suDynArrayPtr m_arrayE;
    std::unique_ptr<std::array<mgVector_c, 3>> m_axes;
};

// One element of the samples array built from floats.
struct uoFaceTessSample_c {
    DWORD zero = 0;
    double value = 0.0;
    double zero2 = 0.0;
};

class uoFaceTessRecord_c {
public:
    uoFaceTessRecord_c() = default;
    ~uoFaceTessRecord_c();
    uoFaceTessRecord_c(const uoFaceTessRecord_c&) = delete;
    uoFaceTessRecord_c& operator=(const uoFaceTessRecord_c&) = delete;

    int getStripCount() const { return m_stripCount; }
    // stripCount entries.
    const int* getStripLengths() const { return static_cast<const int*>(m_stripLengths.get()); }
    // The sum of the strip lengths, checked against the vertex and normal
    // arrays when the record was read.
    int getVertexCount() const { return m_vertexCount; }
    // x, y, z per vertex: at least 3 x getVertexCount floats each. The
    // reader API scales the vertices in place.
    float* getVertices() { return static_cast<float*>(m_vertices.get()); }
    const float* getVertices() const { return static_cast<const float*>(m_vertices.get()); }
    const float* getNormals() const { return static_cast<const float*>(m_normals.get()); }
    // Floats of the vertex array; the normal array holds as many.
    int getVertexFloatCount() const { return uoScalarCount(m_vertices); }
    // u, v per vertex, present from 2305 when flagged.
    const float* getTextureCoords() const { return static_cast<const float*>(m_textureCoords.get()); }
    // The stored element count of the texture coordinates, whatever their
    // element size (a float or a u, v pair each).
    int getTextureCoordCount() const { return m_textureCoordCount; }
    // The floats that the texture coordinates' bytes hold (u, v in turn):
    // what the reader API hands out, whatever the element size.
    int getTextureCoordFloatCount() const { return uoScalarCount(m_textureCoords); }

    const int* getVertexCodes() const { return static_cast<const int*>(m_vertexCodes.get()); }
    int getVertexCodeCount() const { return uoScalarCount(m_vertexCodes); }
    const int* getCodeCounts() const { return static_cast<const int*>(m_codeCounts.get()); }
    int getCodeCountCount() const { return uoScalarCount(m_codeCounts); }
    const BYTE* getByteFlags() const { return static_cast<const BYTE*>(m_byteFlags.get()); }
    int getByteFlagCount() const { return uoArrayCount(m_byteFlags); }
    int hasCodes() const { return m_hasCodes; }

    // The arrays nothing in the library interprets: "B", "C", "D", "E", "F",
    // "legacyA", "legacyB", "samples"; null when absent.
    const void* getArray(const char* name) const;
    int hasLegacyArrays() const { return m_hasLegacyArrays; }
    int hasSamples() const { return m_hasSamples; }
    const uoFaceTessSubRecord_c* getSubRecord() const { return m_subRecord.get(); }

    int getValue(int i) const;  // value1 ... value7
    DWORD getWord1() const { return m_word1; }
    DWORD getWord2() const { return m_word2; }
    const DWORD* getWords3() const { return m_words3; }
    const mgBBox_c& getBox() const { return m_box; }
    double getLegacyDouble() const { return m_legacyDouble; }
    int getFaceFlag() const { return m_faceFlag; }
    // runtimeA ... runtimeC for i = 0 ... 2; never read from the archive.
    int getRuntime(int i) const { return i == 0 ? m_runtimeA : i == 1 ? m_runtimeB : m_runtimeC; }

    // Asks the processor for what deleting the record will touch.
    void prefetchForDelete() const {
        const auto* block = m_arrays.base();
        if (!block) return;
        __builtin_prefetch(block - 1, 1);
        __builtin_prefetch(block + m_arrays.bytes(), 1);
    }

    // Reads the face's archive record; each array read replaces the one
    // held. Strips that disagree with the arrays are the archive's generic
    // exception.
    void restore(CArchive& ar);

private:
    void checkStrips(CArchive& ar);
    void convertStripCodes(CArchive& ar);
    void readSamples(CArchive& ar, int version);

    // The record's arrays, where they fit.
    suArrayBlock m_arrays;
    std::unique_ptr<uoFaceTessSubRecord_c> m_subRecord;
    int m_value1 = 0;
    int m_stripCount = 0;
    suDynArrayPtr m_stripLengths;
    suDynArrayPtr m_vertices;
    suDynArrayPtr m_normals;
    suDynArrayPtr m_textureCoords;
    int m_textureCoordCount = 0;
    suDynArrayPtr m_arrayB;
    suDynArrayPtr m_arrayC;
    suDynArrayPtr m_arrayD;
    suDynArrayPtr m_arrayE;
    suDynArrayPtr m_legacyArrayA;
    suDynArrayPtr m_legacyArrayB;
    int m_hasLegacyArrays = 0;
    suDynArrayPtr m_vertexCodes;
    suDynArrayPtr m_codeCounts;
    suDynArrayPtr m_byteFlags;
    int m_hasCodes = 0;
    suDynArrayPtr m_samples;
    int m_value2 = 0;
    // Run-time only, and made when first used: a part holds one record per
    // face, and an empty map in each would take 48 bytes of every face.
    std::unique_ptr<CMap<void*, void*, WORD, WORD>> m_lookupMap;
    int m_value3 = 0;
    mgBBox_c m_box;
    double m_legacyDouble = 0.0;
    int m_runtimeA = 0;
    int m_runtimeB = 0;
    int m_hasSamples = 0;
    int m_runtimeC = 0;
    int m_value4 = 1;
    int m_faceFlag = 0;
    int m_value5 = 0;
    DWORD m_word1 = 0;
    int m_value6 = 0;
    int m_value7 = 1;
    DWORD m_words3[3] = {};
    DWORD m_word2 = 0;
    suDynArrayPtr m_arrayF;
    // The checked sum of the strip lengths.
    int m_vertexCount = 0;
};

}  // namespace qmdl
