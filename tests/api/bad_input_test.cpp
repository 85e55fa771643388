// Hostile documents walked through the whole reader API: values no writer
// would store, and the sample documents with bytes of their display lists
// changed. Whatever opens is walked getter by getter; the sanitizer presets
// see a read past an end or undefined arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "api/reader.h"
#include "fixtures/api_walk.h"
#include "fixtures/assembly_document.h"
#include "fixtures/part_document.h"

namespace qmdl {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Each test gets a reader of its own, made before the body and destroyed after it. The documents
// are opened through that reader, so none of them is used once the test has ended.
class BadInputTest : public ::testing::Test {
protected:
    void SetUp() override { reader = QMXIDLReader::CreateDLReader(); }
    void TearDown() override { QMXIDLReader::DestroyDLReader(reader); }

    // Opens the document and walks it when it opens; answers the result.
    QMXDLReader_FileLoadResult OpenAndWalk(const fixtures::DocumentBuilder& doc, const std::string& name) {
        const std::string path = dir.file(name);
        doc.writeCompoundFile(path);
        QMXIDLDocument* document = nullptr;
        const QMXDLReader_FileLoadResult result = reader->OpenFile(QMXDLAPIString(path.c_str()), &document);
        // The pointer decides whether to walk, not the result code. A refused document leaves it
        // null and only the code is handed back.
        if (document) {
            fixtures::ApiWalk walk;
            walk.document(*document);
            objects += walk.objects;
        }
        return result;
    }

    QMXIDLReader* reader = nullptr;
    fixtures::TempDir dir;
    // Summed over every document the test opens, so one check at the end shows that the walks
    // reached something.
    std::size_t objects = 0;
};

// The elements are raw bytes, four to a float, so the length is divided by 4 and an incomplete
// float at the end would be dropped. Copying with memcpy avoids reading the bytes through a float
// pointer.
std::vector<float> Floats(const fixtures::DynArrayFields& a) {
    std::vector<float> out(a.elements.size() / 4);
    std::memcpy(out.data(), a.elements.data(), out.size() * 4);
    return out;
}

TEST_F(BadInputTest, ValuesNoWriterStores) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because none of the lambdas captures anything.
        void (*change)(fixtures::PartDocumentFields&);
    } cases[] = {
        {"NaN and infinite vertices and normals",
         [](fixtures::PartDocumentFields& f) {
             for (auto& face : f.part.bodies[0].fields.faces) {
                 std::vector<float> v = Floats(face.fields.record.vertices);
                 // Even places are overwritten and odd ones kept: 0 becomes infinity, 2 NaN, 4
                 // infinity, 6 NaN. Taken three at a time, the first point is (inf, y, NaN) and
                 // the second (x, inf, z), so bad and ordinary coordinates meet in one point.
                 for (std::size_t i = 0; i < v.size(); i += 2) v[i] = i % 4 ? float(kNaN) : float(kInf);
                 face.fields.record.vertices = fixtures::FloatArray(v);
                 // There are as many normals as vertex floats, so only the values are odd here and
                 // not the lengths.
                 face.fields.record.normals = fixtures::FloatArray(std::vector<float>(v.size(), float(kNaN)));
             }
         }},
        {"a NaN box", [](fixtures::PartDocumentFields& f) { f.lists.box = fixtures::BoxAround({kNaN, 0, 0}, {1, kNaN, 1}); }},
        {"an infinite box", [](fixtures::PartDocumentFields& f) { f.lists.box = fixtures::BoxAround({-kInf, 0, 0}, {kInf, 1, 1}); }},
        {"NaN view transforms",
         [](fixtures::PartDocumentFields& f) {
             fixtures::SetRecordFields set;
             set.transform1.matrix = {kNaN, 0, 0, 0, kNaN, 0, 0, 0, kNaN};
             set.transform2.scale = kNaN;
             // The list is replaced by this single set, which leaves no set with usable numbers to
             // fall back on.
             f.lists.sets = {set};
         }},
        {"stored texture coordinates shorter than the vertices",
         [](fixtures::PartDocumentFields& f) {
             for (auto& body : f.part.bodies)
                 for (auto& face : body.fields.faces) face.fields.record.textureCoords = fixtures::FloatArray({0.5f});
         }},
        {"code runs longer than their arrays",
         [](fixtures::PartDocumentFields& f) {
             // The count itself fits an int, but four times it is 2^32, so a size worked out from
             // it in 32 bits would wrap to 0 and pass a bounds check.
             for (auto& face : f.part.bodies[1].fields.faces)
                 face.fields.record.codeCounts = fixtures::IntArray({1 << 30});
         }},
        {"codes on every side of strips that claim more sides than vertices",
         [](fixtures::PartDocumentFields& f) {
             for (auto& face : f.part.bodies[0].fields.faces) {
                 face.fields.record.vertexCodes = fixtures::IntArray({2024, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3});
                 // The count agrees with the twelve codes above, unlike the case before, so the
                 // mismatch left to find is between the codes and the strip's vertices.
                 face.fields.record.codeCounts = fixtures::IntArray({12});
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh sample, so the changes do not add up.
        fixtures::PartDocumentFields f = fixtures::SamplePart();
        c.change(f);
        // Odd values alone do not make the reader refuse a document; opening is required here so
        // that every getter meets them.
        EXPECT_EQ(OpenAndWalk(fixtures::PartDocument(f), "bad.kvtprt"), QMXDLReader_FileLoad_OK);
    }
    EXPECT_GT(objects, 0u);
}

TEST_F(BadInputTest, ComponentHeadersNoWriterStores) {
    fixtures::AssemblyDocumentFields f = fixtures::SampleAssembly();
    f.records[1].header.transform.matrix = {kNaN, 0, 0, 0, kInf, 0, 0, 0, 1};
    // A scale of 0 has no inverse, which matters wherever a placement is taken relative to this
    // one.
    f.records[3].header.transform.scale = 0.0;
    f.records[3].header.transform.translation = {kInf, -kInf, kNaN};
    f.records[2].header.name.clear();
    // Nothing but separators, so cutting the name at them leaves no text.
    f.records[4].header.name = u"////@@@";
    EXPECT_EQ(OpenAndWalk(fixtures::AssemblyDocument(f), "bad.kvtasm"), QMXDLReader_FileLoad_OK);
    EXPECT_GT(objects, 0u);
}

// The display lists of the sample part and assembly with bytes changed at
// random places (a fixed seed): every result is an answer, and whatever
// opens is walked.
TEST_F(BadInputTest, ChangedBytesOfTheSamples) {
    fixtures::PartDocumentFields part = fixtures::SamplePart();
    part.form = fixtures::StreamForm::plain;
    const fixtures::AssemblyDocumentFields assembly = fixtures::SampleAssembly();
    const struct {
        const char* name;
        fixtures::DocumentBuilder doc;
    } samples[] = {{"part.kvtprt", fixtures::PartDocument(part)}, {"assembly.kvtasm", fixtures::AssemblyDocument(assembly)}};
    // The sequence of mt19937 is fixed by the standard, and plain remainders are used below
    // instead of a distribution, whose results may differ between libraries. Both samples draw
    // from this one generator, so changing the rounds of the first changes the bytes picked in the
    // second.
    std::mt19937 gen(1801);
    int opened = 0;
    for (const auto& sample : samples) {
        fixtures::Bytes original;
        fixtures::DocumentBuilder copy = sample.doc;
        for (const fixtures::DocStream& s : copy.root().storage(u"Contents").streams)
            if (s.name == u"DisplayLists") original = s.data;
        // An empty stream would make the remainder by its size below a division by zero.
        ASSERT_FALSE(original.empty()) << sample.name;
        for (int round = 0; round < 60; ++round) {
            fixtures::DocumentBuilder doc = sample.doc;
            for (fixtures::DocStream& s : doc.root().storage(u"Contents").streams) {
                if (s.name != u"DisplayLists") continue;
                s.data = original;
                // One to four changes. Two may hit the same place, and a new byte may equal the
                // old one, so a round can also leave the data as it was.
                const int changes = 1 + static_cast<int>(gen() % 4);
                for (int k = 0; k < changes; ++k) {
                    const std::size_t at = gen() % s.data.size();
                    // A byte flipped, or a count made large.
                    s.data[at] = gen() % 2 ? static_cast<std::uint8_t>(gen()) : 0xFF;
                }
            }
            const QMXDLReader_FileLoadResult result = OpenAndWalk(doc, sample.name);
            // Only successes are counted; a refusal is as good an answer, and no single round is
            // held to either.
            opened += result == QMXDLReader_FileLoad_OK;
        }
    }
    // Some changes fall on values the reader keeps without judging.
    EXPECT_GT(opened, 0);
}

}  // namespace
}  // namespace qmdl
