// Part documents opened through the reader: compound files and zip
// containers, display lists plain and "__ZLB", on both sides of every
// version gate, both as display-list versions and as file versions of
// documents without a display-list version node; the restored document is
// compared record by record with what the builder wrote. Every result
// leaves the storage closed.
#include <gtest/gtest.h>

#include <string>

#include "api/reader.h"
#include "fixtures/part_document.h"
#include "storage/open_storage_manager.h"
#include "support/part_document_checks.h"

namespace qmdl {
namespace {

using fixtures::Bytes;
using fixtures::PartDocumentFields;
using fixtures::StreamForm;
using test::Form;


class OpenedPart : public ::testing::TestWithParam<Form> {
protected:
    void SetUp() override { reader = QMXIDLReader::CreateDLReader(); }
    void TearDown() override { QMXIDLReader::DestroyDLReader(reader); }

    // Writes the document in the form of the test and opens it; the
    // storage is closed again whatever the result.
    QMXDLReader_FileLoadResult open(const fixtures::DocumentBuilder& doc, QMXIDLDocument** document) {
        const std::string path = dir.file("part.kvtprt");
        test::WriteDocument(doc, GetParam().container, path);
        const QMXDLReader_FileLoadResult r = reader->OpenFile(QMXDLAPIString(path.c_str()), document);
        EXPECT_EQ(QMDLSTGOpenManger::Get()->GetFile(CString(path.c_str())), nullptr);
        EXPECT_EQ(*document != nullptr, r == QMXDLReader_FileLoad_OK);
        return r;
    }

    QMXDLReader_FileLoadResult open(PartDocumentFields f, QMXIDLDocument** document) {
        f.form = GetParam().stream;
        return open(fixtures::PartDocument(f), document);
    }

    QMXIDLReader* reader = nullptr;
    fixtures::TempDir dir;
};

const CDispListsDoc& Restored(QMXIDLDocument* document) {
    return *dynamic_cast<QMXDLDocument&>(*document).getDispListsDoc();
}

TEST_P(OpenedPart, EveryDisplayListVersionGateReadsBackRecordByRecord) {
    for (const int v : test::PartGateVersions()) {
        SCOPED_TRACE(v);
        const PartDocumentFields f = test::Rich(v);
        QMXIDLDocument* document = nullptr;
        ASSERT_EQ(open(f, &document), QMXDLReader_FileLoad_OK);
        EXPECT_EQ(document->GetVersion(), 8000u);
        test::ExpectRich(Restored(document), f, v);
    }
}

// Without a display-list version node the file version gates the display
// lists (and names the history's node).
TEST_P(OpenedPart, EveryFileVersionGateReadsBackRecordByRecord) {
    for (const int v : test::PartGateVersions()) {
        SCOPED_TRACE(v);
        PartDocumentFields f = test::Rich(v);
        f.fileVersion = static_cast<std::uint32_t>(v);
        f.dlVersion = 0;
        QMXIDLDocument* document = nullptr;
        ASSERT_EQ(open(f, &document), QMXDLReader_FileLoad_OK);
        EXPECT_EQ(document->GetVersion(), f.fileVersion);
        test::ExpectRich(Restored(document), f, v);
    }
}

// What the other results leave: no document, and the storage closed.
TEST_P(OpenedPart, EmptyAndCutDisplayListsLeaveNothingOpen) {
    const PartDocumentFields rich = test::Rich(8000);
    QMXIDLDocument* document = nullptr;
    {
        SCOPED_TRACE("an empty container");
        PartDocumentFields f = rich;
        f.lists.present = 0;
        EXPECT_EQ(open(f, &document), QMXDLReader_FileLoad_EmptyDocument);
    }
    {
        SCOPED_TRACE("no display lists");
        EXPECT_EQ(open(fixtures::DocumentBuilder::Standard(8000, 8000), &document),
                  QMXDLReader_FileLoad_NoDisplayLists);
    }
    const Bytes whole = fixtures::PartDisplayListsStream(8000, rich);
    for (const std::size_t cut : {std::size_t{0}, std::size_t{3}, whole.size() / 2, whole.size() - 1}) {
        SCOPED_TRACE(testing::Message() << "cut at " << cut);
        auto doc = fixtures::PartDocument(rich);
        doc.root().storage(u"Contents").streams.clear();
        doc.displayLists(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)), GetParam().stream);
        EXPECT_EQ(open(doc, &document), QMXDLReader_FileLoad_ReadError);
    }
    // And a good one after them.
    ASSERT_EQ(open(rich, &document), QMXDLReader_FileLoad_OK);
    test::ExpectRich(Restored(document), rich, 8000);
}

INSTANTIATE_TEST_SUITE_P(Forms, OpenedPart, test::EveryForm(),
                         [](const auto& info) { return test::FormName(info.param); });

}  // namespace
}  // namespace qmdl
