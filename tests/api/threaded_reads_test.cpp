// A host that reads on many threads: each thread has a reader of its own,
// and all of them open one document again and again at once, in each of its
// four forms, while the host switches its callbacks back and forth; or every
// kind of document in every form at once, while the host changes the
// process-wide limits. Every open hands out the model a read on one thread
// hands out. The ThreadSanitizer run repeats these tests (label "threads").
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "api/reader.h"
#include "document/host_callbacks.h"
#include "fixtures/api_walk.h"
#include "fixtures/assembly_document.h"
#include "fixtures/drawing_document.h"
#include "fixtures/part_document.h"
#include "storage/compression/decompression_pool.h"
#include "storage/open_storage_manager.h"
#include "support/many_threads.h"
#include "support/part_document_checks.h"

namespace qmdl {
namespace {

using test::Form;

constexpr int kThreads = 8;
constexpr int kOpens = 200;

// What a reader hands out for a document, summed over every getter.
struct Model {
    QMXDLReader_FileLoadResult result = QMXDLReader_FileLoad_CannotOpenStorage;
    double sum = 0;
    std::size_t objects = 0;
    friend bool operator==(const Model&, const Model&) = default;
};

Model OpenAndWalk(QMXIDLReader& reader, const std::string& path) {
    Model model;
    QMXIDLDocument* document = nullptr;
    model.result = reader.OpenFile(QMXDLAPIString(path.c_str()), &document);
    if (document) {
        fixtures::ApiWalk walk;
        walk.document(*document);
        model.sum = walk.sum;
        model.objects = walk.objects;
    }
    return model;
}

// Answers as the library's default does: switching to it changes no result.
class SameAsDefault : public QMDL_Callbacks {};

class SameFileOnManyThreads : public ::testing::TestWithParam<Form> {
protected:
    void TearDown() override { SetQMDL_Callbacks(nullptr); }
    fixtures::TempDir dir;
};

TEST_P(SameFileOnManyThreads, EveryOpenHandsOutTheModelOfAReadOnOneThread) {
    const std::string path = dir.file("shared.kvtprt");
    fixtures::PartDocumentFields fields = test::Rich(7235);
    fields.form = GetParam().stream;
    test::WriteDocument(fixtures::PartDocument(fields), GetParam().container, path);

    QMXIDLReader* single = QMXIDLReader::CreateDLReader();
    const Model expected = OpenAndWalk(*single, path);
    QMXIDLReader::DestroyDLReader(single);
    ASSERT_EQ(expected.result, QMXDLReader_FileLoad_OK);
    ASSERT_GT(expected.objects, 10u);

    std::atomic<int> same{0};
    std::atomic<bool> reading{true};
    SameAsDefault callbacks;
    std::thread host([&] {
        for (bool mine = true; reading.load(); mine = !mine) {
            SetQMDL_Callbacks(mine ? &callbacks : nullptr);
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> readers;
    for (int t = 0; t < kThreads; ++t) {
        readers.emplace_back([&] {
            QMXIDLReader* reader = QMXIDLReader::CreateDLReader();
            for (int i = 0; i < kOpens; ++i)
                if (OpenAndWalk(*reader, path) == expected) ++same;
            QMXIDLReader::DestroyDLReader(reader);
        });
    }
    for (std::thread& reader : readers) reader.join();
    reading = false;
    host.join();
    EXPECT_EQ(same.load(), kThreads * kOpens);
    EXPECT_EQ(QMDLSTGOpenManger::Get()->GetFile(CString(path.c_str())), nullptr);
}

// Drawings that name the same part and assembly, read on many threads while
// other threads read the part itself: each nested read gets the storage of
// its own thread, and every open hands out what one thread sees.
TEST_P(SameFileOnManyThreads, DrawingsAndTheModelsTheyNameOnManyThreads) {
    const std::string part = dir.file("bracket.kvtprt");
    fixtures::PartDocumentFields fields = fixtures::SamplePart();
    fields.form = GetParam().stream;
    test::WriteDocument(fixtures::PartDocument(fields), GetParam().container, part);
    fixtures::AssemblyDocumentFields assembly = fixtures::SampleAssembly();
    assembly.form = GetParam().stream;
    test::WriteDocument(fixtures::AssemblyDocument(assembly), GetParam().container, dir.file("frame.kvtasm"));
    std::vector<fixtures::ModelRefFields> models(2);
    models[0].path = u"bracket.kvtprt";
    models[1].path = u"frame.kvtasm";
    models[1].isPart = 0;
    for (fixtures::ModelRefFields& m : models) m.external = 1;
    fixtures::DrawingDocumentFields drawing = fixtures::SampleDrawing(8000, models);
    drawing.form = GetParam().stream;
    const std::string path = dir.file("plan.kvtdrw");
    test::WriteDocument(fixtures::DrawingDocument(drawing), GetParam().container, path);

    QMXIDLReader* single = QMXIDLReader::CreateDLReader();
    const Model expectedDrawing = OpenAndWalk(*single, path);
    const Model expectedPart = OpenAndWalk(*single, part);
    QMXIDLReader::DestroyDLReader(single);
    ASSERT_EQ(expectedDrawing.result, QMXDLReader_FileLoad_OK);
    ASSERT_EQ(expectedPart.result, QMXDLReader_FileLoad_OK);

    constexpr int kDrawingOpens = 25;
    std::atomic<int> same{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < kThreads; ++t) {
        readers.emplace_back([&, t] {
            QMXIDLReader* reader = QMXIDLReader::CreateDLReader();
            const bool drawings = t % 2 == 0;
            for (int i = 0; i < kDrawingOpens; ++i)
                if (OpenAndWalk(*reader, drawings ? path : part) == (drawings ? expectedDrawing : expectedPart)) ++same;
            QMXIDLReader::DestroyDLReader(reader);
        });
    }
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(same.load(), kThreads * kDrawingOpens);
    EXPECT_EQ(QMDLSTGOpenManger::Get()->GetFile(CString(part.c_str())), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Forms, SameFileOnManyThreads, test::EveryForm(),
                         [](const auto& info) { return test::FormName(info.param); });

// A part, an assembly, a drawing that names both, and the part cut short, in
// one form; the file names carry the form, so that the forms share a folder.
std::vector<std::string> WriteEveryKind(const fixtures::TempDir& dir, const Form& form) {
    const std::string name = test::FormName(form);
    const std::u16string wide(name.begin(), name.end());
    fixtures::PartDocumentFields part = test::Rich(7235);
    part.form = form.stream;
    const std::string partPath = dir.file("part_" + name + ".kvtprt");
    test::WriteDocument(fixtures::PartDocument(part), form.container, partPath);
    fixtures::AssemblyDocumentFields assembly = fixtures::SampleAssembly();
    assembly.form = form.stream;
    const std::string assemblyPath = dir.file("frame_" + name + ".kvtasm");
    test::WriteDocument(fixtures::AssemblyDocument(assembly), form.container, assemblyPath);
    std::vector<fixtures::ModelRefFields> models(2);
    models[0].path = u"part_" + wide + u".kvtprt";
    models[1].path = u"frame_" + wide + u".kvtasm";
    models[1].isPart = 0;
    for (fixtures::ModelRefFields& m : models) m.external = 1;
    fixtures::DrawingDocumentFields drawing = fixtures::SampleDrawing(8000, models);
    drawing.form = form.stream;
    const std::string drawingPath = dir.file("plan_" + name + ".kvtdrw");
    test::WriteDocument(fixtures::DrawingDocument(drawing), form.container, drawingPath);
    fixtures::Bytes cut = fixtures::ReadFileBytes(partPath);
    cut.resize(cut.size() / 2);
    const std::string cutPath = dir.file("cut_" + name + ".kvtprt");
    EXPECT_TRUE(fixtures::WriteFileBytes(cutPath, cut));
    return {partPath, assemblyPath, drawingPath, cutPath};
}

// The process's first reads run on eight threads at once, each going through
// every document in an order of its own, so that the first uses of the
// process-wide state (code page, known-stream table, zip caches, the
// decompression pool, the open-storage manager) meet, and reads of one file
// and of different files overlap. Meanwhile the host switches its callbacks
// and changes the stream decode limit (between values above every stream
// here) and the number of decoding threads. Only then are the same
// documents read on one thread.
TEST(EveryDocumentOnManyThreads, EachReadHandsOutWhatOneThreadReads) {
    fixtures::TempDir dir;
    std::vector<std::string> paths;
    for (const Form& form : {Form{test::Container::compound, fixtures::StreamForm::plain},
                             Form{test::Container::compound, fixtures::StreamForm::zlb},
                             Form{test::Container::zip, fixtures::StreamForm::plain},
                             Form{test::Container::zip, fixtures::StreamForm::zlb}})
        for (std::string& path : WriteEveryKind(dir, form)) paths.push_back(std::move(path));

    constexpr int kRounds = 2;
    const std::size_t count = paths.size();
    std::vector<std::vector<Model>> seen(test::kReaderThreads, std::vector<Model>(count));
    std::vector<std::vector<int>> same(test::kReaderThreads, std::vector<int>(count, 0));
    std::atomic<bool> reading{true};
    SameAsDefault callbacks;
    std::thread host([&] {
        for (int i = 0; reading.load(); ++i) {
            SetQMDL_Callbacks(i % 2 ? &callbacks : nullptr);
            QMXIDLReader::SetStreamDecodeLimit(i % 2 ? 256ull << 20 : 0);
            DecompressThreadPoolMgr::setDecodingThreads(1 + i % 4);
            std::this_thread::yield();
        }
    });
    test::RunTogether(test::kReaderThreads, [&](int t) {
        QMXIDLReader* reader = QMXIDLReader::CreateDLReader();
        const auto thread = static_cast<std::size_t>(t);
        for (int round = 0; round < kRounds; ++round) {
            for (std::size_t k = 0; k < count; ++k) {
                // Each thread starts at another document, some walk backwards.
                const std::size_t step = t % 2 ? count - 1 - k : k;
                const std::size_t i = (step + thread * 5) % count;
                const Model model = OpenAndWalk(*reader, paths[i]);
                if (round == 0) seen[thread][i] = model;
                else if (model == seen[thread][i]) ++same[thread][i];
            }
        }
        QMXIDLReader::DestroyDLReader(reader);
    });
    reading = false;
    host.join();
    SetQMDL_Callbacks(nullptr);
    QMXIDLReader::SetStreamDecodeLimit(0);
    DecompressThreadPoolMgr::setDecodingThreads(1);
    EXPECT_EQ(QMDLSTGOpenManger::Get()->storageCount(), 0u);

    QMXIDLReader* single = QMXIDLReader::CreateDLReader();
    for (std::size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(paths[i]);
        const Model expected = OpenAndWalk(*single, paths[i]);
        const bool cut = paths[i].find("/cut_") != std::string::npos;
        EXPECT_EQ(expected.result == QMXDLReader_FileLoad_OK, !cut);
        if (!cut) {
            EXPECT_GT(expected.objects, 10u);
        }
        for (int t = 0; t < test::kReaderThreads; ++t) {
            EXPECT_EQ(seen[static_cast<std::size_t>(t)][i], expected) << "thread " << t;
            EXPECT_EQ(same[static_cast<std::size_t>(t)][i], kRounds - 1) << "thread " << t;
        }
    }
    QMXIDLReader::DestroyDLReader(single);
}

}  // namespace
}  // namespace qmdl
