// A host that reads on many threads: each thread has a reader of its own,
// and all of them open one document again and again at once, in each of its
// four forms, while the host switches its callbacks back and forth. Every
// open answers 0 and hands out the model a read on one thread hands out.
// The ThreadSanitizer run repeats these tests (label "threads").
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "api/reader.h"
#include "document/host_callbacks.h"
#include "fixtures/api_walk.h"
#include "fixtures/part_document.h"
#include "storage/open_storage_manager.h"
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

INSTANTIATE_TEST_SUITE_P(Forms, SameFileOnManyThreads, test::EveryForm(),
                         [](const auto& info) { return test::FormName(info.param); });

}  // namespace
}  // namespace qmdl
