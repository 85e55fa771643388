// A document that our storage writes reads back through the same storage
// and opens in python3-olefile with the node names the format expects.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "fixtures/bytes.h"
#include "fixtures/cfb_image.h"
#include "fixtures/compound_document.h"
#include "fixtures/compressed_streams.h"
#include "storage/file_storage.h"
#include "support/storage_reads.h"

namespace qmdl {
namespace {

using fixtures::Bytes;

CString U(const std::string& text) { return CString::FromUtf8(text); }

// Writes one stream into the attached child storage, or into the root when none is attached. The
// first argument 1 asks for writing and the third 1 for a stream rather than a child storage. It
// returns void because the ASSERT macros need that, and a failed ASSERT leaves only this helper,
// not the test.
void WriteBytes(suFileStorage& storage, const CString& name, const Bytes& data,
                suStorageCompression_e compression = suCompressionNone) {
    ASSERT_EQ(storage.attachToNode(1, name, 1, compression), 1) << name.ToUtf8();
    storage.getArchive()->Write(data.data(), static_cast<UINT>(data.size()));
    ASSERT_EQ(storage.releaseStream(), 1);
}

Bytes ReadBytes(suFileStorage& storage, const CString& name) {
    Bytes out;
    // The call asks for no compression even for the node stored as "DisplayLists__ZLB": a read
    // finds the stored form by itself. ASSERT cannot be used in a function that returns a value,
    // so a missing node is recorded as a failure and gives empty bytes.
    if (!storage.attachToNode(0, name, 1, suCompressionNone)) {
        ADD_FAILURE() << name.ToUtf8() << " is missing";
        return out;
    }
    out = fixtures::DrainArchive(storage.getArchive());
    storage.releaseStream();
    return out;
}

TEST(StorageRoundTrip, ADocumentWeWriteReadsBackAndOpensInOlefile) {
    fixtures::TempDir dir;
    const std::string path = dir.file("written.kvtprt");
    const Bytes header = fixtures::Pattern(300, 1), preview = fixtures::Pattern(20000, 2), config = fixtures::Pattern(5000, 3);
    const Bytes lists = fixtures::SampleDocumentBytes(1500000, 4);
    {
        // The requested type matters for a new file. The later read passes null in its place and
        // still has to find a structured storage.
        suStorageType_e compound = suStorageTypeStructured;
        std::unique_ptr<suFileStorage> storage(
            suFileStorage::createStorage(U(path), 1, nullptr, nullptr, 0, 1, nullptr, &compound));
        ASSERT_EQ(storage->isValid(), 1);
        EXPECT_TRUE(std::filesystem::exists(path)) << "created at its path";
        EXPECT_EQ(storage->writeVersion(8000), 1);
        // The two version numbers differ, so a mix-up of the two nodes would show when they are
        // read back.
        EXPECT_EQ(storage->iWriteVersionNode(CString(u"_DL_VERSION_"), 7500), 1);
        // From here until releaseChildStorage, streams land inside "Contents". Releasing it too
        // late would put "Header2" and "Preview" there as well.
        ASSERT_EQ(storage->attachToNode(1, CString(u"Contents"), 0, suCompressionNone), 1);
        WriteBytes(*storage, CString(u"DisplayLists"), lists, suCompressionZLB);
        WriteBytes(*storage, CString(u"CMgrHdr2"), config);
        ASSERT_EQ(storage->releaseChildStorage(), 1);
        WriteBytes(*storage, CString(u"Header2"), header);
        WriteBytes(*storage, CString(u"Preview"), preview);
        // The nodes reach the file with the commit of the root, and the end of this block closes
        // the storage before the file is opened again.
        ASSERT_EQ(storage->Commit(commitRoot, STGC_DEFAULT), S_OK);
    }
    std::unique_ptr<suFileStorage> storage(
        suFileStorage::createStorage(U(path), 0, nullptr, nullptr, 0, 1, nullptr, nullptr));
    ASSERT_EQ(storage->isStructuredStorage(), 1);
    ASSERT_EQ(storage->isValid(), 1);
    EXPECT_EQ(storage->loadVersion(), 8000u);
    EXPECT_EQ(storage->loadDLVersion(), 7500u);
    EXPECT_EQ(ReadBytes(*storage, CString(u"Header2")), header);
    EXPECT_EQ(ReadBytes(*storage, CString(u"Preview")), preview);
    ASSERT_EQ(storage->attachToNode(0, CString(u"Contents"), 0, suCompressionNone), 1);
    EXPECT_EQ(ReadBytes(*storage, CString(u"CMgrHdr2")), config);
    EXPECT_EQ(ReadBytes(*storage, CString(u"DisplayLists")), lists);
    storage.reset();
    // The raw node is decoded by a second implementation, so an error shared by our writer and our
    // reader would still be noticed.
    const Bytes stored = test::ReadCompoundFile(path)["Contents/DisplayLists__ZLB"];
    EXPECT_EQ(fixtures::PythonDecodeBlockStream(stored), lists);

    // The skip stands after our own checks, so those run on machines without the module too.
    if (!test::HaveOlefile()) GTEST_SKIP() << "python3-olefile is not installed";
    // Storages end in a slash and streams show their size after a tab. The compressed size is
    // taken from the stored node, the plain ones are the lengths written above.
    EXPECT_EQ(test::OlefileListing(path),
              std::string("Contents/\n") +
              "Contents/CMgrHdr2\t5000\n"
              "Contents/DisplayLists__ZLB\t" + std::to_string(stored.size()) + "\n"
              "Header2\t300\n"
              "Preview\t20000\n"
              "_DL_VERSION_7500/\n"
              "_MO_VERSION_8000/\n");
}

}  // namespace
}  // namespace qmdl
