/*
 * Exercises the storage class that keeps a document as nodes of a compound file. Most tests write
 * a small file from a list of nodes, open it through the fixture, attach a child storage or a
 * stream, and work on the archive of that stream. Calls apply to the attached child storage, or to
 * the root when there is none, so the order of attaching and releasing decides where a node is
 * sought. Changes reach the file when the root is committed, which is why the write tests commit,
 * close the storage and then parse the file separately. The last part feeds in files written by
 * another tool and damaged images.
 */
#include "storage/structured_storage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/bytes.h"
#include "fixtures/cfb_image.h"
#include "fixtures/compound_document.h"
#include "framework/ole_stream_file.h"
#include "framework/string_array.h"
#include "platform/cfb/storage_interfaces.h"
#include "platform/utf_conversion.h"
#include "support/storage_reads.h"

namespace qmdl {
namespace {

using fixtures::Bytes;
using fixtures::NodeSpec;

CString U(const std::string& text) { return CString::FromUtf8(text); }

Bytes Drain(CArchive* archive) { return fixtures::DrainArchive(archive); }

// Each test gets a fresh fixture and so its own folder. Storages are locals of the test bodies and
// are closed before the folder goes away.
class CompoundStorage : public ::testing::Test {
protected:
    std::string Path(const std::string& name = "doc.kvtprt") const { return m_dir.file(name); }
    // A storage over a compound file made of nodes.
    std::unique_ptr<suStructuredStorage> Open(const std::vector<NodeSpec>& nodes, int isStoring = 0,
                                              const std::string& name = "doc.kvtprt") {
        // Replaces an earlier file of the same name, so a loop can call Open for each case once
        // the storage of the round before is closed.
        fixtures::WriteCompoundFile(Path(name), nodes);
        return Reopen(isStoring, name);
    }
    std::unique_ptr<suStructuredStorage> Reopen(int isStoring = 0, const std::string& name = "doc.kvtprt") {
        // With isStoring 0 the storage is read-only and refuses writes. Tests that change nodes
        // pass 1.
        return std::make_unique<suStructuredStorage>(U(Path(name)), isStoring, nullptr, nullptr, 0, 1);
    }
    fixtures::TempDir m_dir;
};

// ---------------------------------------------------------------------------
// Which stored form a read finds.

struct ProbeCase {
    const char* label;
    std::vector<NodeSpec> nodes;
    suStorageCompression_e expected;
};

// The forms are tried in a fixed order and the first one present decides. A compressed form of two
// bytes is too short to count, four bytes are enough. A short "X__ZLB" ends the search with
// "missing" even though a usable plain "X" exists. Names match without regard to case, and a child
// storage called "X" is not taken for a stream.
TEST_F(CompoundStorage, IsNodeCompressedProbesZlbThenPlainThenZip) {
    const Bytes four = {1, 2, 3, 4}, two = {1, 2};
    const std::vector<ProbeCase> cases = {
        {"plain only", {{"X", two}}, suCompressionNone},
        {"an empty plain stream", {{"X", {}}}, suCompressionNone},
        {"__ZLB only", {{"X__ZLB", four}}, suCompressionZLB},
        {"__ZLB before plain", {{"X", four}, {"X__ZLB", four}}, suCompressionZLB},
        {"a __ZLB of 2 bytes hides the plain node", {{"X", four}, {"X__ZLB", two}}, suCompressionNodeMissing},
        {"__Zip only", {{"X__Zip", four}}, suCompressionZip},
        {"a __Zip of 2 bytes", {{"X__Zip", two}}, suCompressionNodeMissing},
        {"plain before __Zip", {{"X", two}, {"X__Zip", four}}, suCompressionNone},
        {"__ZLB before __Zip", {{"X__Zip", four}, {"X__ZLB", four}}, suCompressionZLB},
        {"a storage of the name is no stream", {{"X/", {}}}, suCompressionNodeMissing},
        {"another node only", {{"Y", four}}, suCompressionNodeMissing},
        {"names differ only in case", {{"x", two}}, suCompressionNone},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.label);
        auto storage = Open(c.nodes);
        ASSERT_EQ(storage->isValid(), 1);
        EXPECT_EQ(storage->isNodeCompressed(CString(u"X")), c.expected);
        // A plain node reads; an absent one answers 0.
        if (c.expected == suCompressionNone || c.expected == suCompressionNodeMissing) {
            // The compression passed to a read does not choose the form: ZLB is asked for here,
            // and the plain node is attached all the same. The comparison gives 1 for a plain node
            // and 0 for an absent one.
            EXPECT_EQ(storage->attachToNode(0, CString(u"X"), 1, suCompressionZLB), c.expected == suCompressionNone);
        }
    }
}

TEST_F(CompoundStorage, ProbesLookInTheAttachedChildStorage) {
    // The two nodes called "X" are stored in different forms, so the answer tells which storage
    // was searched.
    auto storage = Open({{"X", {1, 2, 3, 4}}, {"Contents/X__ZLB", {1, 2, 3, 4}}});
    EXPECT_EQ(storage->isNodeCompressed(CString(u"X")), suCompressionNone);
    ASSERT_EQ(storage->attachToNode(0, CString(u"Contents"), 0, suCompressionNone), 1);
    EXPECT_EQ(storage->isNodeCompressed(CString(u"X")), suCompressionZLB);
    EXPECT_EQ(storage->releaseChildStorage(), 1);
    // Nothing is attached any more, so a second release answers 0.
    EXPECT_EQ(storage->releaseChildStorage(), 0);
}

// ---------------------------------------------------------------------------
// Reading plain streams.

TEST_F(CompoundStorage, ReadsAStreamOfAChildStorageThroughItsArchive) {
    const Bytes text = fixtures::ArchivedText(u"display lists");
    CDocument document;
    fixtures::WriteCompoundFile(Path(), {{"Contents/DisplayLists", text}});
    suStructuredStorage storage(U(Path()), 0, &document, nullptr, 0, 1);
    // Before anything has been attached or released the flag reads as a missing node.
    EXPECT_EQ(storage.getNodeCompressionFlag(), suCompressionNodeMissing);
    // The third argument tells the two kinds of node apart: 0 attaches a child storage, 1 a
    // stream. The child has to come first, since the stream is then sought inside it.
    ASSERT_EQ(storage.attachToNode(0, CString(u"Contents"), 0, suCompressionNone), 1);
    ASSERT_EQ(storage.attachToNode(0, CString(u"DisplayLists"), 1, suCompressionNone), 1);
    EXPECT_EQ(storage.getUncompressedStreamSize(), text.size());
    CString read;
    *storage.getArchive() >> read;
    EXPECT_EQ(read, CString(u"display lists"));
    EXPECT_TRUE(storage.getArchive()->IsLoading());
    // The file object knows the bare node name, without the "Contents/" in front.
    EXPECT_EQ(storage.getOleStreamFile()->GetFilePath(), CString(u"DisplayLists"));
    EXPECT_EQ(storage.modelContext(), &document);
    EXPECT_EQ(storage.releaseStream(), 1);
    EXPECT_EQ(storage.releaseStream(), 0) << "nothing attached any more";
    EXPECT_EQ(storage.releaseChildStorage(), 1);
}

TEST_F(CompoundStorage, AMissingChildStorageAnswers0AndStreamsAreThenFoundInTheRoot) {
    auto storage = Open({{"TextureNameMap", {7}}, {"Contents/DisplayLists", {1}}});
    // A failed attach leaves no child behind, so the following stream is sought in the root. A
    // caller that ignores the 0 would read a root stream of the same name.
    EXPECT_EQ(storage->attachToNode(0, CString(u"UserTextures"), 0, suCompressionNone), 0);
    EXPECT_EQ(storage->getChildStorage(), nullptr);
    ASSERT_EQ(storage->attachToNode(0, CString(u"TextureNameMap"), 1, suCompressionNone), 1);
    EXPECT_EQ(Drain(storage->getArchive()), Bytes{7});
    EXPECT_EQ(storage->attachToNode(0, CString(u"Missing"), 1, suCompressionNone), 0);
    // The failed attach also let go of the stream attached before it, so there is no archive to
    // hand out and the call throws.
    EXPECT_THROW(storage->getArchive(), CArchiveException);
}

TEST_F(CompoundStorage, ReleaseRightAfterConstructionAnswers1) {
    auto storage = Open({{"X", {1}}});
    // The first release after construction answers 1 although no stream was attached, and it sets
    // the flag to "no compression". Only the second one reports that there was nothing to release.
    EXPECT_EQ(storage->releaseStream(), 1);
    EXPECT_EQ(storage->getNodeCompressionFlag(), suCompressionNone);
    EXPECT_EQ(storage->releaseStream(), 0);
}

TEST_F(CompoundStorage, NamesLongerThanTheFormatAllows) {
    // A compound file allows names of up to 31 UTF-16 units. 40 is too long in any form; 28 fits,
    // but with the five characters of "__ZLB" it comes to 33.
    const CString longName(std::u16string(40, u'n'));
    const CString nearLimit(std::u16string(28, u'n'));  // fits, its "__ZLB" form does not
    auto storage = Open({{"X", {1}}}, 1);
    EXPECT_EQ(storage->isNodeCompressed(longName), suCompressionNodeMissing);
    EXPECT_EQ(storage->attachToNode(0, longName, 1, suCompressionNone), 0);
    EXPECT_EQ(storage->attachToNode(1, longName, 1, suCompressionNone), 0);
    EXPECT_EQ(storage->attachToNode(1, nearLimit, 1, suCompressionZLB), 0);
    EXPECT_EQ(storage->attachToNode(1, nearLimit, 1, suCompressionNone), 1);
    EXPECT_EQ(storage->releaseStream(), 1);
    // Written out instead of EXPECT_THROW because the error code matters too. An impossible child
    // name throws, whereas a child that is merely absent answers 0. For streams both cases answer
    // 0.
    try {
        storage->attachToNode(0, longName, 0, suCompressionNone);
        ADD_FAILURE() << "a child name that cannot exist is no missing child";
    } catch (const COleException& e) {
        EXPECT_EQ(e.m_sc, STG_E_INVALIDNAME);
    }
    EXPECT_THROW(storage->attachToNode(1, longName, 0, suCompressionNone), COleException);
    EXPECT_EQ(storage->getChildStorage(), nullptr);
}

// ---------------------------------------------------------------------------
// Version nodes.

std::vector<NodeSpec> RootWith(int otherElements, const std::string& versionNode) {
    std::vector<NodeSpec> nodes;
    // The slash makes the node a storage: the version is carried by the name, not by any content.
    // An empty string leaves the node out.
    if (!versionNode.empty()) nodes.push_back({versionNode + "/", {}});
    for (int k = 0; k < otherElements; ++k) {
        // Padding gives every name three characters: 9 becomes "a09" and 10 becomes "a10". A
        // compound file lists shorter names first, so a version node comes after all of these.
        nodes.push_back({(k < 10 ? "a0" : "a") + std::to_string(k), {1}});
    }
    return nodes;
}

// One root folder and the version expected from it. The field others counts the elements besides
// the version node, so the total is one higher when there is a node.
struct VersionCase {
    const char* label;
    int others;
    std::string node;
    DWORD fileVersion;
};

// Both limits count the version node itself: 3 others make four elements and are enough, 2 make
// three and give 0. With 63 others the node is the 64th and is still seen, with 64 it is the 65th
// and is not. The number is read after the last underscore and stops at the first character that
// is no digit. It is parsed as a signed int and returned as a DWORD, so -5 comes back as
// 0xFFFFFFFB.
TEST_F(CompoundStorage, LoadVersionReadsTheNodeAmongMoreThanThreeOfTheFirst64Elements) {
    const std::vector<VersionCase> cases = {
        {"four elements", 3, "_MO_VERSION_7500", 7500},
        {"three elements", 2, "_MO_VERSION_7500", 0},
        {"64 elements, the node last", 63, "_MO_VERSION_7500", 7500},
        {"65 elements, the node beyond the first 64", 64, "_MO_VERSION_7500", 0},
        {"no version node", 5, "", 0},
        {"a name without a number", 4, "_MO_VERSION_", 0},
        {"digits after the last '_' only", 4, "_MO_VERSION_12_34", 34},
        {"a negative number", 4, "_MO_VERSION_-5", 0xFFFFFFFBu},
        {"a number beyond the int range saturates", 4, "_MO_VERSION_99999999999", 0x7FFFFFFFu},
        {"letters after the digits", 4, "_MO_VERSION_81xy", 81},
        {"the prefix in other letters", 4, "_mo_version_8000", 0},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.label);
        auto storage = Open(RootWith(c.others, c.node));
        EXPECT_EQ(storage->loadVersion(), c.fileVersion);
        EXPECT_EQ(storage->loadDLVersion(), 0u);
    }
    // The two extra nodes bring the root to four elements; with the version nodes alone both loads
    // would answer 0.
    auto storage = Open({{"_MO_VERSION_8000/", {}}, {"_DL_VERSION_7200/", {}}, {"a", {}}, {"b", {}}});
    EXPECT_EQ(storage->loadVersion(), 8000u);
    EXPECT_EQ(storage->loadDLVersion(), 7200u);
}

// An older version node is replaced rather than joined by a second one, and display-list nodes are
// left alone. Writing finds the old node even in a root of two elements, where loadVersion would
// not look for it.
TEST_F(CompoundStorage, WriteVersionCreatesRenamesOrKeepsTheNode) {
    struct Case {
        const char* label;
        std::vector<NodeSpec> nodes;
        std::vector<std::string> expected;  // storages after writing 8000
    };
    const std::vector<Case> cases = {
        {"a new document", {}, {"_MO_VERSION_8000/"}},
        {"an older node among few elements", {{"_MO_VERSION_7000/", {}}, {"a", {}}}, {"_MO_VERSION_8000/"}},
        {"an older node among many", RootWith(5, "_MO_VERSION_7000"), {"_MO_VERSION_8000/"}},
        {"the same node", RootWith(5, "_MO_VERSION_8000"), {"_MO_VERSION_8000/"}},
        {"a display-list node only", {{"_DL_VERSION_7000/", {}}}, {"_DL_VERSION_7000/", "_MO_VERSION_8000/"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto storage = Open(c.nodes, 1);
        EXPECT_EQ(storage->writeVersion(8000), 1);
        EXPECT_EQ(storage->Commit(commitRoot, STGC_DEFAULT), S_OK);
        storage.reset();
        std::vector<std::string> storages;
        // Keys that end in a slash are storages. The filler streams are left out, so the expected
        // lists name version nodes only.
        for (const auto& [path, bytes] : test::ReadCompoundFile(Path()))
            if (path.back() == '/') storages.push_back(path);
        EXPECT_EQ(storages, c.expected);
    }
}

// ---------------------------------------------------------------------------
// Commit targets.

TEST_F(CompoundStorage, CommitTargets) {
    auto storage = Open({{"Contents/", {}}}, 1);
    EXPECT_EQ(storage->getTopStorage(), storage->getRootStorage()) << "no top storage: the root";
    EXPECT_EQ(storage->topStorageIsPresent(), 0);
    EXPECT_EQ(storage->Commit(commitChild, 0), STG_E_INVALIDPARAMETER) << "no child attached";
    // Values outside the enumeration are refused with an error code, not treated as one of the
    // known targets.
    EXPECT_EQ(storage->Commit(static_cast<commitTarget>(3), 0), STG_E_INVALIDPARAMETER);
    EXPECT_EQ(storage->Commit(static_cast<commitTarget>(-1), 0), STG_E_INVALIDPARAMETER);

    ASSERT_EQ(storage->attachToNode(1, CString(u"Contents"), 0, suCompressionNone), 1);
    ASSERT_EQ(storage->attachToNode(1, CString(u"Inner"), 1, suCompressionNone), 1);
    *storage->getArchive() << DWORD{0xA1B2C3D4};
    EXPECT_EQ(storage->releaseStream(), 1);
    // Committing the child hands its changes to the root only. The file on disk still lacks
    // "Contents/Inner" until the root itself is committed.
    EXPECT_EQ(storage->Commit(commitChild, STGC_DEFAULT), S_OK);
    EXPECT_EQ(storage->releaseChildStorage(), 1);
    EXPECT_TRUE(test::ReadCompoundFile(Path()).count("Contents/Inner") == 0) << "the root is not committed yet";
    // Without a top storage this target means the root, so this is the commit that changes the
    // file.
    EXPECT_EQ(storage->Commit(commitTop, STGC_DEFAULT), S_OK);
    // A DWORD is archived with its low byte first, so 0xA1B2C3D4 is stored as D4 C3 B2 A1.
    EXPECT_EQ(test::ReadCompoundFile(Path())["Contents/Inner"], fixtures::FromHex("D4C3B2A1"));

    ASSERT_EQ(storage->attachToNode(1, CString(u"Root"), 1, suCompressionNone), 1);
    *storage->getArchive() << BYTE{9};
    storage->releaseStream();
    EXPECT_EQ(storage->Commit(commitRoot, STGC_DEFAULT), S_OK);
    EXPECT_EQ(test::ReadCompoundFile(Path())["Root"], Bytes{9});
}

// A refused write shows in two ways: attaching a stream, destroying a node and writing a version
// answer 0, but creating a child storage throws. Callers have to be ready for both.
TEST_F(CompoundStorage, AReadOnlyStorageWritesNothing) {
    auto storage = Open({{"X", {1}}});
    EXPECT_EQ(storage->attachToNode(1, CString(u"Y"), 1, suCompressionNone), 0);
    EXPECT_THROW(storage->attachToNode(1, CString(u"Contents"), 0, suCompressionNone), COleException);
    EXPECT_EQ(storage->destroyNode(CString(u"X")), 0);
    EXPECT_EQ(storage->writeVersion(8000), 0);
}

// ---------------------------------------------------------------------------
// Writing, and what reading finds after it.

TEST_F(CompoundStorage, WritingANodeRemovesItsOtherStoredForms) {
    auto storage = Open({{"X__ZLB", {1, 2, 3, 4}}, {"X__Zip", {1, 2, 3, 4}}, {"Y", {5}}, {"Y__Zip", {6, 6, 6, 6}}}, 1);
    // Reads try "X__ZLB" before the plain "X". If the old form stayed, it would hide the bytes
    // written here.
    ASSERT_EQ(storage->attachToNode(1, CString(u"X"), 1, suCompressionNone), 1);
    *storage->getArchive() << BYTE{42};
    EXPECT_EQ(storage->releaseStream(), 1);
    ASSERT_EQ(storage->Commit(commitRoot, STGC_DEFAULT), S_OK);
    // The same open storage must already find the new form, before the file is closed and parsed.
    EXPECT_EQ(storage->isNodeCompressed(CString(u"X")), suCompressionNone);
    ASSERT_EQ(storage->attachToNode(0, CString(u"X"), 1, suCompressionNone), 1);
    EXPECT_EQ(Drain(storage->getArchive()), Bytes{42});
    storage.reset();
    const auto nodes = test::ReadCompoundFile(Path());
    EXPECT_EQ(nodes.count("X__ZLB") + nodes.count("X__Zip"), 0u);
    EXPECT_EQ(nodes.count("Y__Zip"), 1u) << "other nodes stay";
}

// Of the compressed forms only ZLB can be written. The Zip form is recognised when reading but
// refused here, and so is the default setting.
TEST_F(CompoundStorage, ACompressedWriteOtherThanTheBlockFormatIsRefused) {
    auto storage = Open({{"X", {1}}}, 1);
    EXPECT_EQ(storage->attachToNode(1, CString(u"Y"), 1, suCompressionZip), 0);
    EXPECT_EQ(storage->attachToNode(1, CString(u"Y"), 1, suCompressionDefault), 0);
    EXPECT_EQ(storage->releaseStream(), 1);
    storage->Commit(commitRoot, STGC_DEFAULT);
    storage.reset();
    // Only "X" is left: a refused attach must not leave an empty "Y" behind. The commit before
    // this makes sure that such a leftover would show in the file.
    EXPECT_EQ(test::ReadCompoundFile(Path()).size(), 1u);
}

TEST_F(CompoundStorage, APlainStreamAfterAnotherIsClosedAndKept) {
    auto storage = Open({}, 1);
    // No stream is released inside the loop, so "S0" and "S1" depend on the next attach to close
    // them with their contents intact.
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(storage->attachToNode(1, U("S" + std::to_string(k)), 1, suCompressionNone), 1);
        *storage->getArchive() << static_cast<BYTE>(k);
    }
    // Attaching the next stream released the one before; the last goes now.
    EXPECT_EQ(storage->releaseStream(), 1);
    ASSERT_EQ(storage->Commit(commitRoot, STGC_DEFAULT), S_OK);
    storage.reset();
    const auto nodes = test::ReadCompoundFile(Path());
    EXPECT_EQ(nodes.at("S0"), Bytes{0});
    EXPECT_EQ(nodes.at("S1"), Bytes{1});
    EXPECT_EQ(nodes.at("S2"), Bytes{2});
}

TEST_F(CompoundStorage, DestroyAndRenameNodes) {
    auto storage = Open({{"A", {1}}, {"B__ZLB", {1, 2, 3, 4}}, {"C/x", {1}}, {"D", {1}}}, 1);
    EXPECT_EQ(storage->destroyNode(CString(u"A")), 1);
    // The caller gives the name without a suffix. The node is looked up as for reading, so "B"
    // removes "B__ZLB", and the compression flag then tells which form was found.
    EXPECT_EQ(storage->destroyNode(CString(u"B")), 1) << "the stored form goes";
    EXPECT_EQ(storage->getCompressionFlag(), suCompressionZLB);
    EXPECT_EQ(storage->forceDestroyNode(CString(u"C")), 1) << "a storage goes by its name";
    EXPECT_EQ(storage->destroyNode(CString(u"Missing")), 0);
    EXPECT_EQ(storage->renameNode(CString(u"D"), CString(u"E")), 1);
    // "D" has just been renamed, so there is no longer a node to rename and the call answers 0.
    EXPECT_EQ(storage->renameNode(CString(u"D"), CString(u"F")), 0);
    ASSERT_EQ(storage->Commit(commitRoot, STGC_DEFAULT), S_OK);
    storage.reset();
    const auto nodes = test::ReadCompoundFile(Path());
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_EQ(nodes.begin()->first, "E");
}

// ---------------------------------------------------------------------------
// Element sweeps.

std::vector<std::string> StreamNames(const std::map<std::string, Bytes>& nodes, const std::string& prefix = "") {
    std::vector<std::string> names;
    // Keeps the streams that lie directly under the prefix. With "Contents/" the path
    // "Contents/keep" gives "keep", while "Contents/a/b" is dropped because a slash follows the
    // prefix. Storages drop out for the same reason, as their paths end in a slash.
    for (const auto& [path, bytes] : nodes)
        if (path.size() > prefix.size() && path.rfind(prefix, 0) == 0 && path.find('/', prefix.size()) == std::string::npos)
            names.push_back(path.substr(prefix.size()));
    return names;
}

TEST_F(CompoundStorage, SweepsCompareLowerCasedNamesAtTheStart) {
    // "Config-22" begins with "Config-2" and so shows where a sweep compares beginnings and where
    // it compares whole configuration names. "Config-3/" is a storage, which the sweeps treat like
    // a stream.
    const std::vector<NodeSpec> nodes = {
        {"Config-1-Partition", {1}}, {"config-1-LWDATA", {1}}, {"Config-2-Partition", {1}}, {"Config-22", {1}},
        {"config", {1}}, {"DisplayLists", {1}}, {"Preview", {1}}, {"Header2", {1}}, {"Config-3/", {}},
    };
    // One sweep with the elements it must leave. The sweeps differ in direction: two destroy what
    // matches, syncStreams destroys what does not.
    struct Case {
        const char* label;
        std::function<int(suStructuredStorage&)> sweep;
        std::vector<std::string> left;  // root elements, in enumeration order
    };
    const std::vector<Case> cases = {
        {"destroyAllStreams",
         [](suStructuredStorage& s) { return s.destroyAllStreams(CString(u"CONFIG-1")); },
         {"config", "Header2", "Preview", "Config-3/", "Config-22", "DisplayLists", "Config-2-Partition"}},
        {"syncStreams keeps names that begin with one of the list",
         [](suStructuredStorage& s) { return s.syncStreams(CStringArray{CString(u"display"), CString(u"Config-2")}); },
         {"Config-22", "DisplayLists", "Config-2-Partition"}},
        {"syncStreamsForConfigs destroys the elements of the named configurations",
         [](suStructuredStorage& s) {
             CMapStringToString configs;
             configs.SetAt(CString(u"Config-1"), CString());
             configs.SetAt(CString(u"config-3"), CString());
             // This key removes the stream "config" but not "Config-22" or "Config-2-Partition".
             // The comparison here is with the whole configuration name, which ends at the second
             // dash, and not with any beginning.
             configs.SetAt(CString(u"config"), CString());
             return s.syncStreamsForConfigs(configs);
         },
         {"Header2", "Preview", "Config-22", "DisplayLists", "Config-2-Partition"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each sweep destroys nodes, so every case starts from a newly written file.
        auto storage = Open(nodes, 1);
        EXPECT_EQ(c.sweep(*storage), 1);
        std::vector<std::string> left;
        // Read from the open storage without a commit. The order is that of the compound file,
        // shorter names first and equal lengths by letter without case, so "config" precedes
        // "Header2" and "Config-2-Partition" comes last.
        std::vector<std::u16string> names = test::ElementNames(storage->getRootStorage());
        for (const auto& n : names) left.push_back(Utf16ToUtf8(n));
        // Storages are marked for the comparison.
        for (auto& n : left)
            if (n == "Config-3") n += "/";
        EXPECT_EQ(left, c.left);
    }
}

// A key is the lower-cased name up to its second dash: "CONFIG-10-x-y" gives "config-10", and the
// two streams of "Config-1" share one row. Any name that begins with "config" counts, hence
// "configuration". An entry already in the caller's map keeps its value, as "config-2" does.
TEST_F(CompoundStorage, TheConfigurationMapKeysEveryConfigurationOnce) {
    auto storage = Open({{"Config-1-Partition", {1}}, {"config-1-LWDATA", {1}}, {"Config-2", {1}},
                         {"CONFIG-10-x-y", {1}}, {"Configuration", {1}}, {"Preview", {1}}});
    CMapStringToString map;
    map.SetAt(CString(u"config-2"), CString(u"kept"));
    EXPECT_EQ(storage->getAllConfigStreamMap(map), 1);
    std::vector<std::string> rows;
    // The expected rows rely on the map being walked in key order, which puts "config-10" before
    // "config-2".
    for (const auto& [key, value] : map) rows.push_back(key.ToUtf8() + "=" + value.ToUtf8());
    EXPECT_EQ(rows, (std::vector<std::string>{"config-1=config-1", "config-10=config-10", "config-2=kept",
                                              "configuration=configuration"}));
}

TEST_F(CompoundStorage, SweepsWorkInTheAttachedChildStorage) {
    auto storage = Open({{"Contents/config-1-a", {1}}, {"Contents/keep", {1}}, {"config-1-root", {1}}}, 1);
    ASSERT_EQ(storage->attachToNode(1, CString(u"Contents"), 0, suCompressionNone), 1);
    // The prefix fits "config-1-root" as well. That stream must survive because the sweep stays
    // within the attached child.
    EXPECT_EQ(storage->destroyAllStreams(CString(u"config")), 1);
    EXPECT_NE(storage->getChildStorage(), nullptr) << "the child stays attached";
    storage->releaseChildStorage();
    ASSERT_EQ(storage->Commit(commitRoot, STGC_DEFAULT), S_OK);
    storage.reset();
    const auto nodes = test::ReadCompoundFile(Path());
    EXPECT_EQ(StreamNames(nodes, "Contents/"), (std::vector<std::string>{"keep"}));
    EXPECT_EQ(nodes.count("config-1-root"), 1u);
}

// ---------------------------------------------------------------------------
// The encrypting release and the decrypting attach.

TEST_F(CompoundStorage, EncryptedStreamsReadBackAsWritten) {
    auto storage = Open({}, 1);
    ASSERT_EQ(storage->attachToNode(1, CString(u"Secret"), 1, suCompressionNone), 1);
    const Bytes data = fixtures::Pattern(40000, 9);
    storage->getArchive()->Write(data.data(), static_cast<UINT>(data.size()));
    // Takes the place of releaseStream: afterwards no stream is attached, so asking for the
    // archive throws. The same key has to be given again when the stream is read.
    EXPECT_EQ(storage->encryptAndReleaseStream("key"), 1);
    EXPECT_THROW(storage->getArchive(), CArchiveException);
    ASSERT_EQ(storage->Commit(commitRoot, STGC_DEFAULT), S_OK);
    storage.reset();

    storage = Reopen();
    ASSERT_EQ(storage->decryptAndAttachStream(CString(u"Secret"), "key"), 1);
    EXPECT_EQ(Drain(storage->getArchive()), data);
    EXPECT_EQ(storage->releaseStream(), 1);
    EXPECT_EQ(storage->decryptAndAttachStream(CString(u"Missing"), "key"), 0);
}

// The last four bytes of such a stream hold the length of the data before them, low byte first.
// "Framed" has 2, 0, 0, 0 after two bytes, which fits. "WrongLength" ends in 6, 7, 8, 9, far more
// than the five bytes in front, and "HugeLength" claims 4294967295 with nothing in front. "Short"
// cannot hold a length at all. With a null key the data comes back unchanged.
TEST_F(CompoundStorage, ADecryptingAttachRefusesStreamsWithoutTheirLength) {
    const std::vector<NodeSpec> nodes = {
        {"Empty", {}}, {"Short", {1, 2, 3}}, {"WrongLength", {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"Framed", {7, 8, 2, 0, 0, 0}}, {"HugeLength", {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    auto storage = Open(nodes);
    for (const char16_t* name : {u"Empty", u"Short", u"WrongLength", u"HugeLength"}) {
        EXPECT_EQ(storage->decryptAndAttachStream(CString(name), nullptr), 0) << CString(name).ToUtf8();
    }
    ASSERT_EQ(storage->decryptAndAttachStream(CString(u"Framed"), nullptr), 1);
    EXPECT_EQ(Drain(storage->getArchive()), (Bytes{7, 8}));
}

// ---------------------------------------------------------------------------
// Files that others wrote, and files that others read.

bool HaveGsf() { return std::system("gsf --help >/dev/null 2>&1") == 0; }

TEST_F(CompoundStorage, ReadsADocumentThatGsfWrote) {
    if (!HaveGsf()) GTEST_SKIP() << "libgsf-bin (gsf) is not installed";
    namespace fs = std::filesystem;
    const fs::path tree = m_dir.file("tree");
    fs::create_directories(tree / "Contents");
    fs::create_directories(tree / "_MO_VERSION_8000");
    ASSERT_TRUE(fixtures::WriteFileBytes((tree / "_MO_VERSION_8000" / "History").string(), {1}));
    const Bytes text = fixtures::ArchivedText(u"written by gsf");
    ASSERT_TRUE(fixtures::WriteFileBytes((tree / "Contents" / "DisplayLists").string(), text));
    ASSERT_TRUE(fixtures::WriteFileBytes((tree / "Contents" / "CMgrHdr2").string(), fixtures::Pattern(5000, 1)));
    ASSERT_TRUE(fixtures::WriteFileBytes((tree / "Header2").string(), fixtures::Pattern(10, 2)));
    // Sizes on both sides of the 4096-byte limit matter: a compound file keeps smaller streams
    // such as the 10-byte "Header2" in its mini stream and larger ones in ordinary sectors.
    ASSERT_TRUE(fixtures::WriteFileBytes((tree / "Preview").string(), fixtures::Pattern(70000, 3)));
    const std::string out = Path("gsf.kvtprt");
    // Changing into the tree first makes the stored names relative, so the four entries become
    // elements of the root. The quotes keep paths with spaces in one piece.
    const std::string command = "cd '" + tree.string() +
                                "' && gsf createole '" + out + "' _MO_VERSION_8000 Contents Header2 Preview >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);

    std::unique_ptr<suFileStorage> storage(
        suFileStorage::createStorage(U(out), 0, nullptr, nullptr, 0, 1, nullptr, nullptr));
    ASSERT_EQ(storage->isStructuredStorage(), 1);
    ASSERT_EQ(storage->isValid(), 1);
    // The root has exactly four elements, the fewest with which the version node is looked for.
    // Dropping one from the command would turn this into 0.
    EXPECT_EQ(storage->loadVersion(), 8000u);
    ASSERT_EQ(storage->attachToNode(0, CString(u"Contents"), 0, suCompressionNone), 1);
    ASSERT_EQ(storage->attachToNode(0, CString(u"DisplayLists"), 1, suCompressionNone), 1);
    CString read;
    *storage->getArchive() >> read;
    EXPECT_EQ(read, CString(u"written by gsf"));
    storage->releaseStream();
    ASSERT_EQ(storage->attachToNode(0, CString(u"CMgrHdr2"), 1, suCompressionNone), 1);
    EXPECT_EQ(Drain(storage->getArchive()), fixtures::Pattern(5000, 1));
    storage->releaseStream();
    // "Preview" lies in the root and would not be found while "Contents" is attached.
    storage->releaseChildStorage();
    ASSERT_EQ(storage->attachToNode(0, CString(u"Preview"), 1, suCompressionNone), 1);
    EXPECT_EQ(storage->getUncompressedStreamSize(), 70000u);
}

// ---------------------------------------------------------------------------
// Damaged files: an invalid storage or the exceptions of the layer, never
// anything else.

std::vector<fixtures::RawEntry> DocumentEntries() {
    // The links left, right and child are indexes into this vector. "Preview" and "DisplayLists"
    // are over 4096 bytes and go through the FAT, while "Header2" and "CMgrHdr2" are under it and
    // go through the mini FAT, so damage to either table meets a stream that uses it. The damage
    // cases refer to entries by these indexes, so they change together.
    std::vector<fixtures::RawEntry> e(6);
    e[0].name = u"Root Entry", e[0].type = 5, e[0].child = 2;
    e[1].name = u"Preview", e[1].data = fixtures::Pattern(9000, 1);
    e[2].name = u"Contents", e[2].type = 1, e[2].left = 1, e[2].right = 3, e[2].child = 4;
    e[3].name = u"Header2", e[3].data = fixtures::Pattern(300, 2);
    e[4].name = u"DisplayLists", e[4].data = fixtures::Pattern(6000, 3), e[4].right = 5;
    e[5].name = u"CMgrHdr2", e[5].data = fixtures::Pattern(100, 4);
    return e;
}

// Opens the image as a document and reads every node the reader reads.
void ReadLikeTheReader(const std::string& path) {
    std::unique_ptr<suFileStorage> storage(
        suFileStorage::createStorage(U(path), 0, nullptr, nullptr, 0, 1, nullptr, nullptr));
    ASSERT_TRUE(storage);
    // An invalid storage is an accepted answer to a damaged file. Exceptions are not caught here
    // but left to the caller, which decides which types are allowed.
    if (!storage->isValid()) return;
    storage->loadVersion();
    for (const char16_t* name : {u"Preview", u"Header2"}) {
        if (storage->attachToNode(0, CString(name), 1, suCompressionNone)) Drain(storage->getArchive());
        // Released whether or not the attach worked, so that the next name starts with nothing
        // attached.
        storage->releaseStream();
    }
    if (storage->attachToNode(0, CString(u"Contents"), 0, suCompressionNone)) {
        for (const char16_t* name : {u"DisplayLists", u"CMgrHdr2"}) {
            if (storage->attachToNode(0, CString(name), 1, suCompressionNone)) Drain(storage->getArchive());
            storage->releaseStream();
        }
        storage->releaseChildStorage();
    }
}

TEST_F(CompoundStorage, DamagedFilesAnswerAnInvalidStorageOrTheLayersExceptions) {
    using fixtures::Put32;
    // Each function edits a good image at places taken from its layout. "Preview" fills 18 sectors
    // of 512 bytes, so pointing its sixth back at its second closes a loop. "Header2" has five
    // mini sectors of 64 bytes, and the third is pointed back at the first. Within a directory
    // entry, offset 68 is the left link, 72 the right link and 120 the stream size.
    const std::vector<std::pair<const char*, std::function<void(Bytes&, const fixtures::RawLayout&)>>> damages = {
        {"intact", [](Bytes&, auto&) {}},
        {"bad signature", [](Bytes& b, auto&) { b[0] ^= 1; }},
        {"shorter than a header", [](Bytes& b, auto&) { b.resize(300); }},
        {"cut before the directory", [](Bytes& b, auto& l) { b.resize(l.SectorOffset(l.firstDir)); }},
        {"FAT chain that loops", [](Bytes& b, auto& l) { Put32(b, l.FatEntry(l.starts[1] + 5), l.starts[1] + 1); }},
        {"FAT chain past the file", [](Bytes& b, auto& l) { Put32(b, l.FatEntry(l.starts[4] + 2), 100000); }},
        {"mini FAT chain that loops", [](Bytes& b, auto& l) { Put32(b, l.MiniFatEntry(l.starts[3] + 2), l.starts[3]); }},
        {"directory chain that loops", [](Bytes& b, auto& l) { Put32(b, l.FatEntry(l.firstDir), l.firstDir); }},
        {"sibling link that loops", [](Bytes& b, auto& l) { Put32(b, l.DirEntry(3) + 72, 2); }},
        {"child link back to its parent", [](Bytes& b, auto& l) { Put32(b, l.DirEntry(4) + 68, 2); }},
        {"stream larger than the file", [](Bytes& b, auto& l) { Put32(b, l.DirEntry(4) + 120, 0xFFFFFFF0u); }},
        {"last sector cut short", [](Bytes& b, auto&) { b.resize(b.size() - 100); }},
    };
    for (const auto& [label, damage] : damages) {
        SCOPED_TRACE(label);
        fixtures::RawLayout layout;
        // Built anew for every case so that damage does not add up. The layout has to be filled
        // before the damage function can find its targets.
        Bytes image = fixtures::BuildRawImage(DocumentEntries(), 512, &layout);
        damage(image, layout);
        ASSERT_TRUE(fixtures::WriteFileBytes(Path("damaged.kvtprt"), image));
        // Reading to the end and these three exception types all pass. Any other exception fails
        // the test, and a loop that is followed without a limit would never return.
        try {
            ReadLikeTheReader(Path("damaged.kvtprt"));
        } catch (const COleException&) {
        } catch (const CFileException&) {
        } catch (const CArchiveException&) {
        }
    }
    // Random damage aimed at the tables and the directory.
    fixtures::RawLayout layout;
    const Bytes base = fixtures::BuildRawImage(DocumentEntries(), 512, &layout);
    // A fixed seed gives the same 300 images on every run, so a failing round can be repeated. The
    // value must not be zero, because the shifts and XORs below would then yield zero for ever.
    std::uint32_t x = 2463534242u;
    for (int round = 0; round < 300; ++round) {
        Bytes image = base;
        for (int k = 0; k < 4; ++k) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            // Ends just behind the directory, so the flips fall on the part of the image from the
            // header up to there.
            const std::size_t span = layout.SectorOffset(layout.firstDir + layout.dirSectors);
            // The top three bits of x choose the bit to flip: a value of 3 gives the mask 8. Four
            // flips a round change at most four bits, so much of the structure stays readable and
            // the reader gets past the first checks.
            image[x % span] ^= static_cast<BYTE>(1u << (x >> 29));
        }
        ASSERT_TRUE(fixtures::WriteFileBytes(Path("random.kvtprt"), image));
        try {
            ReadLikeTheReader(Path("random.kvtprt"));
        } catch (const COleException&) {
        } catch (const CFileException&) {
        } catch (const CArchiveException&) {
        }
    }
}

}  // namespace
}  // namespace qmdl
