// Part tessellations for the reader API's tests: written with the fixtures'
// part-tessellation builder, restored by the library's holders, and handed
// to a part object of the API.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "api/document.h"
#include "api/part.h"
#include "display/tessellation/part_tess_data.h"
#include "document/disp_lists_doc.h"
#include "fixtures/part_tessellation.h"
#include "fixtures/versioned_archive.h"

namespace qmdl::test {

inline constexpr int kVersion = 8000;

using fixtures::RenderedVisual;

// A face record of the given strips, vertices (x, y, z each), normals and
// codes; an empty list stores no array.
inline fixtures::FaceRecordFields FaceRecord(const std::vector<std::int32_t>& lengths,
                                             const std::vector<float>& vertices, const std::vector<float>& normals,
                                             const std::vector<std::int32_t>& codes = {},
                                             const std::vector<std::int32_t>& codeCounts = {}) {
    fixtures::FaceRecordFields f;
    f.stripLengths = lengths.empty() ? fixtures::NoArray() : fixtures::IntArray(lengths);
    f.vertices = vertices.empty() ? fixtures::NoArray() : fixtures::FloatArray(vertices);
    f.normals = normals.empty() ? fixtures::NoArray() : fixtures::FloatArray(normals);
    f.vertexCodes = codes.empty() ? fixtures::NoArray() : fixtures::IntArray(codes);
    f.codeCounts = codeCounts.empty() ? fixtures::NoArray() : fixtures::IntArray(codeCounts);
    f.hasSamples = 0;
    f.samples.clear();
    return f;
}

inline fixtures::Element<fixtures::FaceFields> FaceElement(fixtures::FaceRecordFields record,
                                                           std::vector<std::pair<std::int32_t, int>> vizProps = {}) {
    fixtures::Element<fixtures::FaceFields> e;
    e.fields.record = std::move(record);
    e.fields.vizProps = std::move(vizProps);
    return e;
}

inline fixtures::Element<fixtures::BodyFields> BodyElement(std::vector<fixtures::Element<fixtures::FaceFields>> faces) {
    fixtures::Element<fixtures::BodyFields> e;
    e.fields.faces = std::move(faces);
    return e;
}

// A restored part and the API's part object over it, inside a document
// object that keeps which records it scaled.
class RestoredPart {
public:
    // Visual properties ids 1 ... 19 are rendered ones of colour 0x10101 x id
    // unless defined otherwise.
    explicit RestoredPart(const fixtures::PartFields& fields,
                          const std::vector<std::pair<int, fixtures::VisualRecord>>& visuals = {}) {
        fixtures::ArchiveWriter w;
        fixtures::PartTessellationWriter writer(w, kVersion);
        for (int id = 1; id < 20; ++id) writer.defineVisual(id, RenderedVisual(0x10101u * id));
        for (const auto& [id, record] : visuals) writer.defineVisual(id, record);
        writer.writePart(fields);
        fixtures::VersionedArchive in(w.bytes(), kVersion);
        data.reset(static_cast<uoTempPartTessData_c*>(in.ar().ReadObject(RUNTIME_CLASS(uoTempPartTessData_c))));
        EXPECT_TRUE(in.atEnd());
        document = std::make_unique<QMXDLDocument>(nullptr, 0);
        part = std::make_unique<QMXDLPart>(document.get(), data.get(), EString("bracket"));
    }

    // A second part object over the same data, as a second component showing
    // the part has.
    std::unique_ptr<QMXDLPart> another() const {
        return std::make_unique<QMXDLPart>(document.get(), data.get(), EString("bracket"));
    }

    std::unique_ptr<uoTempPartTessData_c> data;
    std::unique_ptr<QMXDLDocument> document;
    std::unique_ptr<QMXDLPart> part;
};

template <class T>
std::vector<T> Copy(const T* p, std::size_t n) {
    return p ? std::vector<T>(p, p + n) : std::vector<T>();
}

}  // namespace qmdl::test
