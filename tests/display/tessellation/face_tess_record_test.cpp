// The face record: every version gate on both sides, the strips checked
// against their arrays, and the strip-code conversion, against bytes written
// from the record's layout.
#include "display/tessellation/face_tess_record.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "display/tessellation/face_tess_data.h"
#include "fixtures/part_tessellation.h"
#include "fixtures/versioned_archive.h"

namespace qmdl {
namespace {

using fixtures::ArchiveWriter;
using fixtures::Bytes;
using fixtures::DynArrayFields;
using fixtures::FaceFields;
using fixtures::FaceRecordFields;
using fixtures::FloatArray;
using fixtures::FromHex;
using fixtures::IntArray;
using fixtures::NoArray;
using fixtures::PartTessellationWriter;
using fixtures::RawArray;
using fixtures::VersionedArchive;

// Writes and reads the face at the same version, as the gates on both sides must agree. The end
// check catches a gate that reads too little, even where no getter shows the field.
std::unique_ptr<uoTempFaceTessData_c> ReadFace(const FaceFields& f, int version) {
    ArchiveWriter w;
    PartTessellationWriter(w, version).writeFace(f);
    VersionedArchive in(w.bytes(), version);
    std::unique_ptr<uoTempFaceTessData_c> face(
        static_cast<uoTempFaceTessData_c*>(in.ar().ReadObject(RUNTIME_CLASS(uoTempFaceTessData_c))));
    EXPECT_TRUE(in.atEnd()) << version;
    return face;
}

// Gives -1 for a missing array, so that it can be told from an array of no elements.
int CountOf(const void* array) { return array ? amDynamicArrayCount(array) : -1; }

TEST(FaceTessRecord, BuilderPinnedByGoldens) {
    ArchiveWriter a;
    // The first word is the element size and the fourth the element count; the elements follow.
    fixtures::WriteDynArray(a, IntArray({1, -2}));
    EXPECT_EQ(a.bytes(), FromHex("04000000 10000000 01000000 02000000 01000000 FEFFFFFF"));
    // The same floats as one three-float point, and padded to a u, v pair.
    ArchiveWriter point;
    fixtures::WriteDynArray(point, fixtures::Grouped(FloatArray({1.0f, 2.0f, 3.0f}), 12));
    EXPECT_EQ(point.bytes(), FromHex("0C000000 10000000 01000000 01000000 0000803F 00000040 00004040"));
    ArchiveWriter pairs;
    // Twelve bytes do not fill two elements of eight, so the builder rounds up to two and pads the
    // last with a zero float.
    fixtures::WriteDynArray(pairs, fixtures::Grouped(FloatArray({1.0f, 2.0f, 3.0f}), 8));
    EXPECT_EQ(pairs.bytes(), FromHex("08000000 10000000 01000000 02000000 0000803F 00000040 00004040 00000000"));
    ArchiveWriter none;
    // A missing array is a single zero word, with neither count nor data after it.
    fixtures::WriteDynArray(none, NoArray());
    EXPECT_EQ(none.bytes(), FromHex("00000000"));

    // The record as files of version 100 hold it: value1, the strip count,
    // three arrays, the samples array, value2, value3, the box and a double.
    FaceRecordFields f;
    // Clearing the box makes its ten doubles the run of 160 zero digits in the expected text. The
    // double after it is the 2.25 that getLegacyDouble returns for old versions.
    f.box = {};
    f.oldSamples = NoArray();
    ArchiveWriter w;
    // Writes the bare record without the object header, so the bytes begin with value1, which is
    // 11.
    PartTessellationWriter(w, 100).writeFaceRecord(f);
    EXPECT_EQ(w.bytes(), FromHex("0B000000 00000000 00000000 00000000 00000000 00000000"
                                 "0C000000 0D000000" +
                                 std::string(160, '0') + "0000000000000240"));
}

// Turns on every optional part, so that what is missing after a read is missing because of the
// version and not the data. Two strips of three vertices give six vertices and 18 vertex floats.
FaceFields FullFace() {
    FaceFields f;
    f.record = fixtures::StripFace(2, 3);
    f.record.byteFlags = RawArray(1, 3);  // bytes 0, 1, 2
    // RawArray takes the element size and then the count. The two legacy arrays have counts of 2
    // and 1, so the count alone tells them apart.
    f.record.legacyArrayA = RawArray(4, 2);
    f.record.legacyArrayB = RawArray(2, 1);
    f.record.faceFlag = 0;
    f.record.hasSamples = 1;
    f.record.samples = {0.5f, 1.5f, 2.5f};
    f.record.textureCoords = FloatArray({0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.1f, 1.2f});
    f.record.arraysBC = {RawArray(2, 2), RawArray(3, 1)};
    f.record.arraysDE = {RawArray(1, 4), RawArray(8, 1)};
    f.record.subRecord = fixtures::SubRecordFields{};
    return f;
}

TEST(FaceTessRecord, EveryGateOnBothSides) {
    // The versions come in pairs, the last one before a gate and the first one from it, with 100
    // and 8000 at the ends. Some pairs, such as 1181 and 1182, have no expectation of their own
    // below; a gate wrong there shows through later fields that shift or through ReadFace's end
    // check.
    const int versions[] = {100,  716,  717,  730,  731,  816,  817,  989,  990,  1181, 1182, 1253, 1254,
                            1275, 1276, 1331, 1332, 1673, 1674, 1749, 1750, 2011, 2012, 2089, 2090, 2106,
                            2107, 2304, 2305, 2406, 2407, 2417, 2418, 2596, 2597, 2672, 2673, 3181, 3182,
                            3195, 3196, 4248, 4249, 4457, 4458, 7203, 7204, 8000};
    for (const int v : versions) {
        // Both flag values are needed because hasLegacyArrays depends on the flag in some versions
        // and not in others.
        for (const int faceFlag : {0, 1}) {
            SCOPED_TRACE(testing::Message() << v << " face flag " << faceFlag);
            FaceFields f = FullFace();
            f.record.faceFlag = faceFlag;
            const auto face = ReadFace(f, v);
            ASSERT_TRUE(face);
            const uoFaceTessRecord_c& r = face->getRecord();
            EXPECT_EQ(r.getValue(1), 11);
            EXPECT_EQ(r.getStripCount(), 2);
            EXPECT_EQ(r.getVertexCount(), 6);
            EXPECT_EQ(r.getStripLengths()[1], 3);
            // Index 17 is the last of the 18 floats, so this also shows that the array was read to
            // its end.
            EXPECT_EQ(r.getVertices()[17], 0.017f);
            EXPECT_EQ(r.getNormals()[2], 1.0f);

            // Codes from 990, byte flags from 1332 (first byte set below 1750).
            EXPECT_EQ(r.getVertexCodeCount(), v >= 990 ? 6 : 0);
            EXPECT_EQ(r.hasCodes(), v >= 990 ? 1 : 0);
            if (v >= 990) {
                // Only the first code of each strip is converted, here at places 0 and 3: 2024
                // becomes 1 and 2016 becomes 0. The 7 in between stays as stored.
                EXPECT_EQ(r.getVertexCodes()[0], 1);  // 2024
                EXPECT_EQ(r.getVertexCodes()[3], 0);  // 2016
                EXPECT_EQ(r.getVertexCodes()[1], 7);
            }
            EXPECT_EQ(r.getByteFlagCount(), v >= 1332 ? 3 : 0);
            if (v >= 1332) {
                // The file holds 0 in the first byte. Versions 1332 to 1749 have it set to 1 on
                // reading, while the other bytes stay as they were.
                EXPECT_EQ(r.getByteFlags()[0], v < 1750 ? 1 : 0);
                EXPECT_EQ(r.getByteFlags()[2], 2);
            }

            // Legacy arrays 1254 to 2672; the flag from the face flag from 1254.
            EXPECT_EQ(CountOf(r.getArray("legacyA")), v >= 1254 && v < 2673 ? 2 : -1);
            EXPECT_EQ(CountOf(r.getArray("legacyB")), v >= 1254 && v < 2673 ? 1 : -1);
            // From 1254 to 2672 the result is 1 whatever the face flag says; from 2673 the arrays
            // are gone and the flag alone decides. With flag 0, version 2012 gives 1 and version
            // 3181 gives 0.
            const int legacy = v < 1254 ? 0 : (faceFlag || (v < 2673)) ? 1 : 0;
            EXPECT_EQ(r.hasLegacyArrays(), legacy);
            EXPECT_EQ(r.getFaceFlag(), v >= 1254 ? faceFlag : 0);

            // Samples: dropped below 731, the array itself to 816, floats after.
            EXPECT_EQ(r.hasSamples(), v >= 731 ? 1 : 0);
            // A count of 2 is the old array kept as it was; a count of 3 is the list of floats
            // written from 817.
            EXPECT_EQ(CountOf(r.getArray("samples")), v < 731 ? -1 : v < 817 ? 2 : 3);
            if (v >= 817) {
                // From 817 each stored float becomes a whole sample: the value is widened to
                // double and the two other fields are zero.
                const auto* samples = static_cast<const uoFaceTessSample_c*>(r.getArray("samples"));
                EXPECT_EQ(samples[1].value, 1.5);
                EXPECT_EQ(samples[1].zero, 0u);
                EXPECT_EQ(samples[1].zero2, 0.0);
            }

            EXPECT_EQ(r.getValue(2), 12);
            EXPECT_EQ(r.getValue(3), 13);
            EXPECT_EQ(r.getBox().sphRadius(), 0.8660254037844386);
            // Fields a version does not hold keep their defaults, and these are not all zero: the
            // legacy double stays at -1, and value 7 below stays at 1.
            EXPECT_EQ(r.getLegacyDouble(), v < 4458 ? 2.25 : -1.0);
            EXPECT_EQ(r.getValue(4), 1);
            EXPECT_EQ(r.getValue(5), v >= 1674 ? 15 : 0);
            EXPECT_EQ(r.getWord1(), v >= 2090 ? 0xF00D0001u : 0u);
            EXPECT_EQ(r.getValue(6), v >= 2107 ? 16 : 0);
            EXPECT_EQ(r.getValue(7), v >= 2107 ? 17 : 1);
            EXPECT_EQ(r.getWord2(), v >= 2107 ? 0xF00D0002u : 0u);
            EXPECT_EQ(r.getWords3()[2], v >= 2107 ? 0xF00D0005u : 0u);

            EXPECT_EQ(r.getTextureCoordCount(), v >= 2305 ? 12 : 0);
            EXPECT_EQ(CountOf(r.getArray("B")), v >= 2305 ? 2 : -1);
            EXPECT_EQ(CountOf(r.getArray("C")), v >= 2305 ? 1 : -1);
            // Arrays B and C, D and E, and F arrive at three different versions, so a file may
            // hold the first pair without the rest.
            EXPECT_EQ(CountOf(r.getArray("D")), v >= 4249 ? 4 : -1);
            EXPECT_EQ(CountOf(r.getArray("E")), v >= 4249 ? 1 : -1);
            EXPECT_EQ(CountOf(r.getArray("F")), v >= 7204 ? 2 : -1);

            const uoFaceTessSubRecord_c* sub = r.getSubRecord();
            EXPECT_EQ(sub != nullptr, v >= 2407);
            if (sub) {
                EXPECT_EQ(sub->getValue1(), 51);
                EXPECT_EQ(sub->getValue3(), 53);
                EXPECT_EQ(CountOf(sub->getArray(0)), 3);
                // A missing array between two present ones must stay missing and not shift those
                // after it.
                EXPECT_EQ(CountOf(sub->getArray(2)), -1);
                EXPECT_EQ(CountOf(sub->getArray(4)), 5);
                // The axes have a gate of their own inside the sub-record: versions 2407 to 2417
                // have a sub-record without them.
                EXPECT_EQ(sub->getAxes() != nullptr, v >= 2418);
                if (sub->getAxes()) {
                    EXPECT_EQ((*sub->getAxes())[1].y(), 1.0);
                }
            }
            EXPECT_EQ(r.getRuntime(0), 0);
            EXPECT_EQ(r.getRuntime(2), 0);
        }
    }
}

// Each face's arrays share one block sized by the face read before: faces
// growing, shrinking, of no arrays and read twice into one record must each
// come out whole.
TEST(FaceTessRecord, FacesOfChangingSizesReadOneAfterAnother) {
    // The repeated sizes let a face meet a block sized for exactly its own needs. The step from
    // 2x3 to 40x40 goes from 6 vertices to 1600, and the last face drops back to one.
    const struct {
        int strips, perStrip;
    } sizes[] = {{5, 10}, {5, 10}, {1, 2}, {8, 30}, {8, 30}, {0, 0}, {2, 3}, {40, 40}, {1, 1}};
    ArchiveWriter w;
    std::vector<FaceFields> written;
    for (const auto& size : sizes) {
        FaceFields f;
        // The seed is the face's place in the sequence and goes into its vertex floats, so data
        // that lands in the wrong face can be recognised.
        f.record = fixtures::StripFace(size.strips, size.perStrip, static_cast<float>(written.size()));
        f.record.arrayF = RawArray(4, static_cast<std::uint32_t>(size.strips));
        PartTessellationWriter(w, 8000).writeFace(f);
        written.push_back(f);
    }
    const auto expectFace = [](const uoFaceTessRecord_c& r, int strips, int perStrip, float seed) {
        const int n = strips * perStrip;
        // The counts are ASSERTs because the loops below index the arrays up to them.
        ASSERT_EQ(r.getStripCount(), strips);
        ASSERT_EQ(r.getVertexCount(), n);
        ASSERT_EQ(r.getVertexFloatCount(), 3 * n);
        ASSERT_EQ(r.getVertexCodeCount(), n);
        ASSERT_EQ(r.getCodeCountCount(), strips);
        ASSERT_EQ(r.getByteFlagCount(), strips);
        for (int s = 0; s < strips; ++s) {
            EXPECT_EQ(r.getStripLengths()[s], perStrip);
            EXPECT_EQ(r.getCodeCounts()[s], perStrip);
            // Each strip starts at s * perStrip; even strips were written with 2024 and odd ones
            // with 2016, which read back as 1 and 0.
            EXPECT_EQ(r.getVertexCodes()[s * perStrip], s % 2 ? 0 : 1);
            EXPECT_EQ(r.getByteFlags()[s], static_cast<BYTE>(s));
        }
        for (int k = 0; k < 3 * n; ++k) {
            EXPECT_EQ(r.getVertices()[k], seed + static_cast<float>(k) * 0.001f);
            EXPECT_EQ(r.getNormals()[k], k % 3 == 2 ? 1.0f : 0.0f);
        }
        EXPECT_EQ(CountOf(r.getArray("F")), strips);
        // The arrays are dynamic arrays as any other: a copy is a live one.
        if (void* copy = amDynamicArrayCopy(r.getVertices(), 1)) {
            EXPECT_EQ(amDynamicArrayCount(copy), 3 * n);
            // The copy belongs to the caller and is freed here, while the original stays with its
            // record.
            amDynamicArrayFree(copy);
        }
    };

    VersionedArchive in(w.bytes(), 8000);
    // All faces are kept alive and checked only after the last one is read. Checked one by one, an
    // earlier face overwritten by a later read would go unnoticed.
    std::vector<std::unique_ptr<uoTempFaceTessData_c>> faces;
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        SCOPED_TRACE(i);
        faces.emplace_back(static_cast<uoTempFaceTessData_c*>(in.ar().ReadObject(RUNTIME_CLASS(uoTempFaceTessData_c))));
        ASSERT_TRUE(faces.back());
    }
    EXPECT_TRUE(in.atEnd());
    for (std::size_t i = 0; i < faces.size(); ++i) {
        SCOPED_TRACE(i);
        expectFace(faces[i]->getRecord(), sizes[i].strips, sizes[i].perStrip, static_cast<float>(i));
    }

    // A record read again replaces every array it reads.
    for (const std::size_t again : {std::size_t{2}, std::size_t{7}}) {
        // Reads first a smaller and then a much larger record into face 3, which held 8 strips of
        // 30. The bare record is written without an object header, because restore starts at the
        // record itself.
        ArchiveWriter one;
        fixtures::PartTessellationWriter(one, 8000).writeFaceRecord(written[again].record);
        VersionedArchive record(one.bytes(), 8000);
        faces[3]->getRecord().restore(record.ar());
        EXPECT_TRUE(record.atEnd());
        expectFace(faces[3]->getRecord(), sizes[again].strips, sizes[again].perStrip, static_cast<float>(again));
    }
}

TEST(FaceTessRecord, FlagsOffReadNothingBehindThem) {
    // Starts from the full face and switches the optional parts off, so the stored flags say that
    // nothing follows.
    FaceFields f = FullFace();
    f.record.hasSamples = 0;
    f.record.textureCoords.reset();
    f.record.arraysBC.reset();
    f.record.arraysDE.reset();
    f.record.subRecord.reset();
    f.record.droppedObjectIsNull = true;
    // Version 3000 lies before the gate of arrays D and E at 4249, so there D is not stored at
    // all, while at 8000 its flag is off.
    for (const int v : {3000, 8000}) {
        const auto face = ReadFace(f, v);
        const uoFaceTessRecord_c& r = face->getRecord();
        EXPECT_EQ(r.hasSamples(), 0);
        // A part that is off must give a null pointer, not an empty array.
        EXPECT_EQ(r.getArray("samples"), nullptr);
        EXPECT_EQ(r.getTextureCoords(), nullptr);
        EXPECT_EQ(r.getTextureCoordCount(), 0);
        EXPECT_EQ(r.getArray("B"), nullptr);
        EXPECT_EQ(r.getArray("D"), nullptr);
        EXPECT_EQ(r.getSubRecord(), nullptr);
    }
}

// Codes of three strips of two vertices; each strip's first code sits at the
// position the code counts reach.
struct CodeCase {
    const char* name;
    std::vector<std::int32_t> codes;
    // One count per strip; the counts before a strip add up to the place of its first code. Counts
    // 1, 1 and 4 put the three first codes at places 0, 1 and 2.
    std::vector<std::int32_t> counts;
    std::vector<std::int32_t> expected;  // empty: refused
};

// The walk visits each strip's first code, turns 2024 into 1 and 2016 into 0, and ends at any
// other code, at the end of the codes or when the counts run out.
TEST(FaceTessRecord, StripCodeConversion) {
    // With counts 0, 2, 2 the second strip starts at place 0 again, where the 2024 has already
    // become 1; that is neither code, so the walk ends and the 2016 at place 2 stays. With two
    // counts of 0x7FFFFFFF the second strip already starts past the codes, so the places must not
    // wrap around. A negative count is refused even where the walk ended before reaching it.
    const CodeCase cases[] = {
        {"every strip", {2024, 7, 2016, 7, 2024, 7}, {2, 2, 2}, {1, 7, 0, 7, 1, 7}},
        {"stops at the first other code", {2024, 7, 2020, 7, 2024, 7}, {2, 2, 2}, {1, 7, 2020, 7, 2024, 7}},
        {"a first strip of another code keeps all", {2020, 2024, 2016, 7, 2024, 7}, {2, 2, 2}, {2020, 2024, 2016, 7, 2024, 7}},
        {"uneven counts", {2016, 2024, 2024, 7, 7, 7}, {1, 1, 4}, {0, 1, 1, 7, 7, 7}},
        {"fewer counts than strips", {2024, 7, 2024, 7, 2024, 7}, {2}, {1, 7, 2024, 7, 2024, 7}},
        {"zero counts revisit one code", {2024, 7, 2016, 7, 7, 7}, {0, 2, 2}, {1, 7, 2016, 7, 7, 7}},
        {"counts past the codes stop there", {2024, 2016}, {1, 1, 5}, {1, 0}},
        {"a count beyond every code", {2024, 7}, {0x7FFFFFFF, 0x7FFFFFFF, 1}, {1, 7}},
        {"no codes at all", {}, {2, 2, 2}, {}},
        {"a negative count is refused", {2024, 7, 2016, 7, 2024, 7}, {2, -2, 2}, {}},
        {"a negative count past the walk is refused", {2020, 7}, {1, 1, -1}, {}},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        FaceFields f;
        // Three strips of two vertices pass the strip checks in every case, so a refusal can only
        // come from the codes and their counts.
        f.record = fixtures::StripFace(3, 2);
        f.record.vertexCodes = c.codes.empty() ? NoArray() : IntArray(c.codes);
        f.record.codeCounts = IntArray(c.counts);
        // An empty expectation means refusal only if codes were given; the case without codes also
        // expects an empty list and must be read.
        const bool refused = c.expected.empty() && !c.codes.empty();
        ArchiveWriter w;
        PartTessellationWriter(w, 8000).writeFace(f);
        VersionedArchive in(w.bytes(), 8000);
        try {
            std::unique_ptr<uoTempFaceTessData_c> face(
                static_cast<uoTempFaceTessData_c*>(in.ar().ReadObject(RUNTIME_CLASS(uoTempFaceTessData_c))));
            ASSERT_FALSE(refused);
            const uoFaceTessRecord_c& r = face->getRecord();
            // The face counts as having codes whenever the code counts are there, even with no
            // codes stored; the check after the loop shows the opposite case.
            EXPECT_EQ(r.hasCodes(), 1);
            ASSERT_EQ(r.getVertexCodeCount(), static_cast<int>(c.expected.size()));
            EXPECT_EQ(std::vector<std::int32_t>(r.getVertexCodes(), r.getVertexCodes() + r.getVertexCodeCount()),
                      c.expected);
        } catch (const CArchiveException& e) {
            EXPECT_TRUE(refused);
            EXPECT_EQ(e.m_cause, CArchiveException::genericException);
        }
    }
    // Without code counts nothing is converted and the face has no codes.
    FaceFields f;
    f.record = fixtures::StripFace(1, 2);
    f.record.codeCounts = NoArray();
    const auto face = ReadFace(f, 8000);
    EXPECT_EQ(face->getRecord().hasCodes(), 0);
    EXPECT_EQ(face->getRecord().getVertexCodes()[0], 2024);
}

// The strips must agree with the arrays they index.
TEST(FaceTessRecord, StripsCheckedAgainstTheirArrays) {
    const auto floats = [](std::size_t n) { return FloatArray(std::vector<float>(n, 0.5f)); };
    struct Case {
        const char* name;
        // When left empty, the fixture supplies the count; a value here lets the count disagree
        // with the lengths.
        std::optional<std::int32_t> stripCount;
        DynArrayFields lengths, vertices, normals;
        // The expected sum of the lengths in use. With one strip and lengths 2 and 100, only the 2
        // counts.
        int vertexCount;  // -1: refused
    };
    // The same 36 bytes as nine floats, but in three elements. Sizes have to be compared in
    // floats, not elements: the strips use nine floats, and three elements would look too few.
    const DynArrayFields points = fixtures::Grouped(floats(9), 12);
    const DynArrayFields pairs = fixtures::Grouped(floats(12), 8);
    const DynArrayFields lengthPairs = fixtures::Grouped(IntArray({2, 1}), 8);
    // Four bytes in all, enough for one length, but the elements are of two bytes and so cannot
    // hold an int.
    DynArrayFields shortLengths = RawArray(2, 2);
    // The lengths 0x7FFFFFFF, 0x7FFFFFFF and 2 add up to exactly 2^32, which a 32-bit sum would
    // turn into 0 and accept with three floats. Two vertex elements of six bytes likewise make
    // three floats in total, yet are refused because each element must be whole floats. Spare
    // vertex floats are accepted; missing ones are not.
    const Case cases[] = {
        {"exact", std::nullopt, IntArray({2, 1}), floats(9), floats(9), 3},
        {"more floats than the strips use", std::nullopt, IntArray({2}), floats(12), floats(12), 2},
        {"fewer strips than lengths", 1, IntArray({2, 100}), floats(6), floats(6), 2},
        {"no strips", 0, NoArray(), NoArray(), NoArray(), 0},
        {"zero-length strips", std::nullopt, IntArray({0, 0}), NoArray(), NoArray(), 0},
        {"a negative strip count", -1, IntArray({1}), floats(3), floats(3), -1},
        {"a strip count past the lengths", 3, IntArray({1, 1}), floats(9), floats(9), -1},
        {"strips and no lengths", 1, NoArray(), floats(3), floats(3), -1},
        {"a negative length", std::nullopt, IntArray({3, -1}), floats(9), floats(9), -1},
        {"vertices short of the strips", std::nullopt, IntArray({2, 2}), floats(11), floats(12), -1},
        {"normals short of the vertices", std::nullopt, IntArray({2}), floats(6), floats(3), -1},
        {"normals missing", std::nullopt, IntArray({1}), floats(3), NoArray(), -1},
        {"lengths summing past 32 bits", std::nullopt, IntArray({0x7FFFFFFF, 0x7FFFFFFF, 2}), floats(3), floats(3), -1},
        {"vertices and normals as three-float points", std::nullopt, IntArray({2, 1}), points, points, 3},
        {"vertices as points, normals as single floats", std::nullopt, IntArray({2, 1}), points, floats(9), 3},
        {"vertices in pairs of floats", std::nullopt, IntArray({4}), pairs, floats(12), 4},
        {"lengths two to an element", std::nullopt, lengthPairs, floats(9), floats(9), 3},
        {"points short of the strips", std::nullopt, IntArray({4}), points, points, -1},
        {"vertices of no whole floats", std::nullopt, IntArray({1}), RawArray(6, 2), floats(3), -1},
        {"lengths of another element size", 1, shortLengths, floats(3), floats(3), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaceFields f;
        f.record = fixtures::StripFace(0, 0);
        f.record.stripCount = c.stripCount;
        f.record.stripLengths = c.lengths;
        f.record.vertices = c.vertices;
        f.record.normals = c.normals;
        // Leaves out the codes, so that a refusal comes from the strip checks alone.
        f.record.vertexCodes = NoArray();
        f.record.codeCounts = NoArray();
        ArchiveWriter w;
        PartTessellationWriter(w, 8000).writeFace(f);
        VersionedArchive in(w.bytes(), 8000);
        try {
            std::unique_ptr<uoTempFaceTessData_c> face(
                static_cast<uoTempFaceTessData_c*>(in.ar().ReadObject(RUNTIME_CLASS(uoTempFaceTessData_c))));
            // A case that should be refused but is read also fails here, as its count is not -1.
            EXPECT_EQ(face->getRecord().getVertexCount(), c.vertexCount);
        } catch (const CArchiveException& e) {
            EXPECT_EQ(c.vertexCount, -1);
            EXPECT_EQ(e.m_cause, CArchiveException::genericException);
        }
    }
    // The codes and the texture coordinates are ints and floats too.
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        // Each pass replaces one array of an otherwise good face with 12 bytes in two-byte
        // elements. The total would make whole ints or floats; the element size is what gets it
        // refused.
        FaceFields f = FullFace();
        (which == 0 ? f.record.vertexCodes : which == 1 ? f.record.codeCounts : *f.record.textureCoords) =
            RawArray(2, 6);
        ArchiveWriter w;
        PartTessellationWriter(w, 8000).writeFace(f);
        VersionedArchive in(w.bytes(), 8000);
        EXPECT_THROW(in.ar().ReadObject(RUNTIME_CLASS(uoTempFaceTessData_c)), CArchiveException);
    }
}

// The texture coordinates' count is the stored element count, whatever
// the element size; the floats the reader API hands out come from their
// bytes.
TEST(FaceTessRecord, TextureCoordCountIsTheStoredElementCount) {
    const std::vector<float> uv = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.1f, 1.2f};
    // The 48 bytes stay the same and only their grouping changes: elements of 16 bytes give a
    // count of 3, and the float count is still 12.
    const struct {
        std::uint32_t elementSize;
        int count;
    } cases[] = {{4, 12}, {8, 6}, {12, 4}, {16, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.elementSize);
        FaceFields f = FullFace();
        f.record.textureCoords = fixtures::Grouped(FloatArray(uv), c.elementSize);
        std::unique_ptr<uoTempFaceTessData_c> face = ReadFace(f, 8000);
        ASSERT_NE(face, nullptr);
        const uoFaceTessRecord_c& r = face->getRecord();
        EXPECT_EQ(r.getTextureCoordCount(), c.count);
        // An ASSERT, because the next line reads 12 floats through the pointer.
        ASSERT_EQ(r.getTextureCoordFloatCount(), 12);
        EXPECT_EQ(std::vector<float>(r.getTextureCoords(), r.getTextureCoords() + 12), uv);
    }
}

TEST(FaceTessRecord, SampleCountsAreChecked) {
    // A face of no strips whose samples flag is set, up to its float count.
    ArchiveWriter prefix;
    // Written by hand up to the samples flag, so that each case can put its own sample count right
    // after it.
    prefix.object("uoTempFaceTessData_c");
    prefix.i32(11).i32(0);
    for (int i = 0; i < 6; ++i) fixtures::WriteDynArray(prefix, NoArray());  // strips, codes, byte flags
    prefix.i32(1);
    const struct {
        // A negative count is refused for its value. The largest positive one has to fail by
        // running out of bytes: only one float follows, and a read that first made room for two
        // thousand million samples could fail with some other exception.
        std::int32_t count;
        int cause;
    } cases[] = {{-1, CArchiveException::genericException}, {0x7FFFFFFF, CArchiveException::endOfFile}};
    for (const auto& c : cases) {
        ArchiveWriter w;
        w.raw(prefix.bytes()).i32(c.count).f32(1.0f);
        VersionedArchive in(w.bytes(), 8000);
        try {
            in.ar().ReadObject(RUNTIME_CLASS(uoTempFaceTessData_c));
            ADD_FAILURE();
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause);
        }
    }
}

}  // namespace
}  // namespace qmdl
