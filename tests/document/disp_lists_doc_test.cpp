// The document reader over built documents, compound files and zip
// containers alike: every result code, the user textures, the host
// callbacks, and the storage closed again after every read.
#include "document/disp_lists_doc.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <stdexcept>
#include <string>

#include "document/assm_display_lists.h"
#include "document/drwg_display_lists.h"
#include "document/host_callbacks.h"
#include "document/part_display_lists.h"
#include "fixtures/archive_writer.h"
#include "fixtures/bytes.h"
#include "fixtures/document_builder.h"
#include "fixtures/part_document.h"
#include "fixtures/special_files.h"
#include "platform/utf_conversion.h"
#include "storage/file_storage.h"
#include "storage/open_storage_manager.h"
#include "storage/stream_decode_limit.h"

namespace qmdl {
namespace {

using fixtures::Bytes;
using fixtures::DocumentBuilder;
using fixtures::StreamForm;

enum class Container { compound, zip };

std::string Name(Container c) { return c == Container::compound ? "compound" : "zip"; }
// Found by the test framework through the namespace of Container, so it must stay beside the enum.
// Without it a failing test would show the parameter as raw bytes.
void PrintTo(Container c, std::ostream* os) { *os << Name(c); }

// An empty container's stream: the container's first DWORD, 0.
Bytes EmptyLists() { return {0, 0, 0, 0}; }

// Both arguments have the same type, so the compiler does not notice an exchange: the file's own
// version comes first and the version of the display lists second.
DocumentBuilder Document(DWORD fileVersion, DWORD dlVersion) {
    return DocumentBuilder::Standard(fileVersion, dlVersion);
}

// Runs each test once for a compound file and once for a zip container. The document of the last
// Read is kept, so that a test can look at its lists and textures after checking the result code.
class ReadFileTest : public ::testing::TestWithParam<Container> {
protected:
    // The callbacks are shared by all reads, and the tests pass pointers to local objects.
    // Clearing the pointer here keeps the next test from calling an object that is gone, even
    // after a fatal check has left a test early.
    void TearDown() override { SetQMDL_Callbacks(nullptr); }

    // With the default name, repeated calls write to the same path and replace the file there. The
    // tests that read one path several times depend on this.
    std::string Write(const DocumentBuilder& doc, const std::string& name = "model.kvtprt") {
        const std::string path = dir.file(name);
        if (GetParam() == Container::compound) {
            doc.writeCompoundFile(path);
        } else {
            doc.writeZipContainer(path, fixtures::LibraryZipFormat());
        }
        return path;
    }

    // Each call makes a new document and drops the last one, so pointers and references taken from
    // an earlier read are no longer valid afterwards.
    QMXDLReader_FileLoadResult Read(const std::string& path, DWORD* versionOut = nullptr) {
        document = std::make_unique<CDispListsDoc>();
        // An unlikely start value, so that a ReadFile that never sets the version is noticed.
        DWORD version = 12345;
        const QMXDLReader_FileLoadResult r = document->ReadFile(CString(path.c_str()), version);
        if (versionOut) *versionOut = version;
        // Whatever the result, the storage is closed again.
        EXPECT_EQ(QMDLSTGOpenManger::Get()->GetFile(CString(path.c_str())), nullptr) << path;
        return r;
    }

    // Declared before the document and so destroyed after it: the folder is still there while the
    // document goes away.
    fixtures::TempDir dir;
    std::unique_ptr<CDispListsDoc> document;
};

// The ending of the name picks the kind, in upper or lower case, and exactly one of the three
// containers is made. The lfp endings give a part container.
TEST_P(ReadFileTest, WellFormedDocumentOfEveryKindIsEmpty) {
    struct Case {
        const char* name;
        bool part, assembly, drawing;
    };
    const Case cases[] = {
        {"m.kvtprt", true, false, false}, {"m.prtdot", true, false, false}, {"m.kvtlfp", true, false, false},
        {"m.lfp", true, false, false},    {"m.prt", true, false, false},    {"m.kvtasm", false, true, false},
        {"m.asmdot", false, true, false}, {"m.asm", false, true, false},    {"m.kvtdrw", false, false, true},
        {"m.drwdot", false, false, true}, {"m.drw", false, false, true},    {"M.KVTPRT", true, false, false},
        {"M.Asm", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DWORD version = 0;
        // The two versions differ on purpose: the version handed back must be the file's 8000 and
        // not the 7900 of the display lists. A container is made even though the result is an
        // empty document.
        EXPECT_EQ(Read(Write(Document(8000, 7900).displayLists(EmptyLists()), c.name), &version),
                  QMXDLReader_FileLoad_EmptyDocument);
        EXPECT_EQ(version, 8000u);
        EXPECT_EQ(document->getPartDisplayLists() != nullptr, c.part);
        EXPECT_EQ(document->getAssyDisplayLists() != nullptr, c.assembly);
        EXPECT_EQ(document->getDrawingDisplayLists() != nullptr, c.drawing);
        EXPECT_EQ(document->getFileName(), CString(dir.file(c.name).c_str()));
    }
}

// The compressed stream has to give the same result as the plain one with the same four bytes.
TEST_P(ReadFileTest, CompressedDisplayLists) {
    EXPECT_EQ(Read(Write(Document(8000, 8000).displayLists(EmptyLists(), StreamForm::zlb))),
              QMXDLReader_FileLoad_EmptyDocument);
}

// The limit is on the display-list version: 628 is refused and 629 is read. The file version is
// still handed back on a refusal, so a host can report it.
TEST_P(ReadFileTest, DisplayListVersionBelow629IsTooOld) {
    DWORD version = 0;
    EXPECT_EQ(Read(Write(Document(8000, 628).displayLists(EmptyLists())), &version),
              QMXDLReader_FileLoad_VersionTooOld);
    EXPECT_EQ(version, 8000u);
    EXPECT_EQ(Read(Write(Document(8000, 629).displayLists(EmptyLists()))), QMXDLReader_FileLoad_EmptyDocument);

    // A high file version that the host opens does not help an old
    // display-list version.
    class Yes : public QMDL_Callbacks {
        // Private here, but called through the base class, where access is decided.
        bool FutureVersion_OpenAnyway(int, int) override { return true; }
    } yes;
    SetQMDL_Callbacks(&yes);
    EXPECT_EQ(Read(Write(Document(9000, 628).displayLists(EmptyLists()))), QMXDLReader_FileLoad_VersionTooOld);
}

// A display-list version of 0 counts as not given. The file version is then held against the same
// limit, so 628 is too old and 629 is not.
TEST_P(ReadFileTest, NoDisplayListVersionFallsBackToTheFileVersion) {
    EXPECT_EQ(Read(Write(Document(628, 0).displayLists(EmptyLists()))), QMXDLReader_FileLoad_VersionTooOld);
    EXPECT_EQ(Read(Write(Document(629, 0).displayLists(EmptyLists()))), QMXDLReader_FileLoad_EmptyDocument);
}

// With no callbacks set, a version above 8000 is refused. With a host that agrees, the same file
// is read, and once the host is removed it is refused again, so the answer is not remembered.
TEST_P(ReadFileTest, FutureFileVersionAsksTheHost) {
    class Host : public QMDL_Callbacks {
    public:
        bool FutureVersion_OpenAnyway(int file, int latest) override {
            // The arguments are kept so that the test can check their order: the file's version
            // first, the latest supported one second.
            asked = file;
            latestSeen = latest;
            return true;
        }
        int asked = 0, latestSeen = 0;
    } host;
    const std::string path = Write(Document(8001, 8001).displayLists(EmptyLists()));
    DWORD version = 0;
    EXPECT_EQ(Read(path, &version), QMXDLReader_FileLoad_FutureVersionRefused);
    // The version is handed back although the file was refused.
    EXPECT_EQ(version, 8001u);
    SetQMDL_Callbacks(&host);
    EXPECT_EQ(Read(path, &version), QMXDLReader_FileLoad_EmptyDocument);
    EXPECT_EQ(host.asked, 8001);
    EXPECT_EQ(host.latestSeen, 8000);
    SetQMDL_Callbacks(nullptr);
    EXPECT_EQ(Read(path), QMXDLReader_FileLoad_FutureVersionRefused);
    // 8000 itself is read without asking.
    host.asked = 0;
    SetQMDL_Callbacks(&host);
    EXPECT_EQ(Read(Write(Document(8000, 8000).displayLists(EmptyLists()))), QMXDLReader_FileLoad_EmptyDocument);
    EXPECT_EQ(host.asked, 0);
}

TEST_P(ReadFileTest, StorageThatCannotBeOpened) {
    DWORD version = 99;
    EXPECT_EQ(Read(dir.file("missing.kvtprt"), &version), QMXDLReader_FileLoad_CannotOpenStorage);
    // The 0 comes from ReadFile itself, as Read starts from 12345 and overwrites the 99 above.
    EXPECT_EQ(version, 0u);
    ::mkdir(dir.file("folder.kvtprt").c_str(), 0755);
    EXPECT_EQ(Read(dir.file("folder.kvtprt")), QMXDLReader_FileLoad_CannotOpenStorage);
    // 600 bytes are more than the 512 of a compound file's header, so there is enough to read, but
    // the content fits neither container.
    ASSERT_TRUE(fixtures::WriteFileBytes(dir.file("text.kvtprt"), Bytes(600, 'x')));
    EXPECT_EQ(Read(dir.file("text.kvtprt")), QMXDLReader_FileLoad_CannotOpenStorage);
    ASSERT_TRUE(fixtures::WriteFileBytes(dir.file("empty.kvtprt"), {}));
    EXPECT_EQ(Read(dir.file("empty.kvtprt")), QMXDLReader_FileLoad_CannotOpenStorage);
    EXPECT_EQ(Read(""), QMXDLReader_FileLoad_CannotOpenStorage);
}

TEST_P(ReadFileTest, KindFromTheFileName) {
    // A known beginning is not enough: "kvt" and "pr" are cut short, "kvtxyz" goes on wrongly, and
    // one name has no ending. No container is made for any of them.
    for (const char* name : {"model.kvtxyz", "model", "model.kvt", "model.pr"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Read(Write(Document(8000, 8000).displayLists(EmptyLists()), name)),
                  QMXDLReader_FileLoad_UnknownDocumentType);
        EXPECT_EQ(document->getPartDisplayLists(), nullptr);
        EXPECT_EQ(document->getAssyDisplayLists(), nullptr);
        EXPECT_EQ(document->getDrawingDisplayLists(), nullptr);
    }
}

TEST_P(ReadFileTest, NoDisplayListsStream) {
    DocumentBuilder withOther = Document(8000, 8000);
    // "Contents" is there but holds no display lists. The three bytes are no valid configuration
    // header either, and that does not change the result.
    withOther.contentsStream(u"CMgrHdr2", {1, 2, 3});
    EXPECT_EQ(Read(Write(withOther)), QMXDLReader_FileLoad_NoDisplayLists);

    // No "Contents" at all: the stream is then looked for at the root.
    DocumentBuilder bare = Document(8000, 8000);
    // This relies on the order in which Standard adds its storages, with "Contents" at index 2.
    // Change the index if that order changes.
    bare.root().storages.erase(bare.root().storages.begin() + 2);
    ASSERT_EQ(bare.root().storages.size(), 2u);
    EXPECT_EQ(Read(Write(bare)), QMXDLReader_FileLoad_NoDisplayLists);
}

TEST_P(ReadFileTest, TruncatedDisplayListsIsAReadError) {
    for (const StreamForm form : {StreamForm::plain, StreamForm::zlb}) {
        // The container begins with a DWORD, which needs four bytes. Streams of 0, 2 and 3 bytes
        // end before or inside it, in plain and in compressed form.
        for (const Bytes& cut : {Bytes{}, Bytes{0, 0}, Bytes{0, 0, 0}}) {
            SCOPED_TRACE(cut.size());
            EXPECT_EQ(Read(Write(Document(8000, 8000).displayLists(cut, form))), QMXDLReader_FileLoad_ReadError);
            // The container was stored before its restore failed.
            EXPECT_NE(document->getPartDisplayLists(), nullptr);
        }
    }
}

// Damage to the history, the configuration header or the texture map is no
// reason to refuse the rest.
TEST_P(ReadFileTest, HistoryAndConfigurationFailuresDoNotStopTheRead) {
    DocumentBuilder doc = Document(8000, 8000);
    // The name of the history storage carries the file version, so it has to match the 8000 of the
    // document. The bytes overwrite what Standard put into its first stream.
    doc.root().storage(u"_MO_VERSION_8000").streams[0].data = {0xFF, 0xFF, 0xFF};
    doc.auxiliaryHeader({1});
    doc.contentsStream(u"CMgrHdr2", {0xFF}).displayLists(EmptyLists());
    EXPECT_EQ(Read(Write(doc)), QMXDLReader_FileLoad_EmptyDocument);
}

TEST_P(ReadFileTest, UserTexturesOnlyThoseThatExist) {
    // 1572864 bytes, more than one block of 1048576, so decoding has to join at least two blocks.
    Bytes big(1536 * 1024);  // beyond a block of the compressed form
    // The first term repeats after 256 bytes and the second adds one at each 4096. Byte 0 is 0 and
    // byte 4096 is 1, so neighbouring stretches differ and a small shift would show.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 31 + (i >> 12));
    DocumentBuilder doc = Document(8000, 8000);
    doc.displayLists(EmptyLists());
    doc.textureNames({u"wood.png", u"missing.png", u"steel.jpg"});
    // The number is the position of the name in the map: 0 is "wood.png" and 2 is "steel.jpg".
    // Position 1 gets no stream, so its name must not appear, and the name after it must not move
    // up.
    doc.texture(0, {1, 2, 3});
    doc.texture(2, big, StreamForm::zlb);
    EXPECT_EQ(Read(Write(doc)), QMXDLReader_FileLoad_EmptyDocument);
    // A reference into the document, valid until the next Read replaces it.
    const auto& textures = document->getUserTextures();
    ASSERT_EQ(textures.size(), 2u);
    ASSERT_EQ(textures.count(u"wood.png"), 1u);
    EXPECT_EQ(textures.at(u"wood.png").size, 3u);
    EXPECT_EQ(textures.at(u"wood.png").bytes, (std::vector<BYTE>{1, 2, 3}));
    ASSERT_EQ(textures.count(u"steel.jpg"), 1u);
    EXPECT_EQ(textures.at(u"steel.jpg").size, big.size());
    EXPECT_TRUE(textures.at(u"steel.jpg").bytes == big);
}

TEST_P(ReadFileTest, UserTexturesEdgeCases) {
    DocumentBuilder doc = Document(8000, 8000);
    doc.displayLists(EmptyLists());
    // A repeated name keeps the later texture; an empty stream is no texture.
    doc.textureNames({u"a", u"a", u"b"});
    doc.texture(0, {1}).texture(1, {2, 2}).texture(2, {});
    EXPECT_EQ(Read(Write(doc)), QMXDLReader_FileLoad_EmptyDocument);
    // Three names leave one entry: the second "a" replaces the first, and "b" drops out with its
    // empty stream.
    ASSERT_EQ(document->getUserTextures().size(), 1u);
    EXPECT_EQ(document->getUserTextures().at(u"a").bytes, (std::vector<BYTE>{2, 2}));

    // Names without streams, and streams without a map.
    DocumentBuilder names = Document(8000, 8000);
    names.displayLists(EmptyLists()).textureNames({u"x"});
    EXPECT_EQ(Read(Write(names)), QMXDLReader_FileLoad_EmptyDocument);
    EXPECT_TRUE(document->getUserTextures().empty());
    DocumentBuilder streams = Document(8000, 8000);
    // The names come from the map alone, so a stream without a map has nothing to be listed under.
    streams.displayLists(EmptyLists()).texture(0, {1});
    EXPECT_EQ(Read(Write(streams)), QMXDLReader_FileLoad_EmptyDocument);
    EXPECT_TRUE(document->getUserTextures().empty());
}

// A small file whose texture decodes beyond the host's limit: the texture
// is missing, as a broken one is, and the part opens all the same.
TEST_P(ReadFileTest, TexturesBeyondTheDecodeLimitAreMissing) {
    constexpr std::size_t kLimit = 1 << 20;
    // Sets the limit and puts it back when the test ends, also when a fatal check returns early.
    // The limit is shared by all reads, and 0 selects the default again.
    struct Limit {
        Limit() { suSetStreamDecodeLimit(kLimit); }
        ~Limit() { suSetStreamDecodeLimit(0); }
    } limit;
    ASSERT_EQ(suGetStreamDecodeLimit(), kLimit);
    DocumentBuilder doc = fixtures::PartDocument(fixtures::SamplePart());
    doc.textureNames({u"small", u"bomb", u"at limit", u"over plain", u"at limit plain"});
    doc.texture(0, {1, 2, 3});
    doc.texture(1, Bytes(3 * kLimit, 0), StreamForm::zlb);  // a few kilobytes in the file
    // Exactly the limit is still allowed. The next stream is one byte longer and dropped, which
    // shows that the limit holds for plain streams as well as compressed ones.
    doc.texture(2, Bytes(kLimit, 7), StreamForm::zlb);
    doc.texture(3, Bytes(kLimit + 1, 8));
    doc.texture(4, Bytes(kLimit, 9));
    // OK and not an empty document, because the sample part has content. The two dropped textures
    // leave no trace in the result code.
    EXPECT_EQ(Read(Write(doc)), QMXDLReader_FileLoad_OK);
    const auto& textures = document->getUserTextures();
    EXPECT_EQ(textures.count(u"bomb"), 0u);
    EXPECT_EQ(textures.count(u"over plain"), 0u);
    ASSERT_EQ(textures.count(u"small"), 1u);
    EXPECT_EQ(textures.at(u"small").bytes, (std::vector<BYTE>{1, 2, 3}));
    ASSERT_EQ(textures.count(u"at limit"), 1u);
    EXPECT_EQ(textures.at(u"at limit").size, kLimit);
    EXPECT_TRUE(textures.at(u"at limit").bytes == Bytes(kLimit, 7));
    ASSERT_EQ(textures.count(u"at limit plain"), 1u);
    EXPECT_TRUE(textures.at(u"at limit plain").bytes == Bytes(kLimit, 9));
    // The default comes back.
    suSetStreamDecodeLimit(0);
    EXPECT_EQ(suGetStreamDecodeLimit(), kDefaultStreamDecodeLimit);
}

// The display lists of a part, compressed in blocks of blockSize bytes.
DocumentBuilder PartWithCompressedLists(const Bytes& lists, std::size_t blockSize) {
    const fixtures::PartDocumentFields f = fixtures::SamplePart();
    DocumentBuilder doc = Document(f.fileVersion, f.dlVersion);
    // The stream is added under its own name instead of through displayLists, because the block
    // size is chosen here.
    doc.contentsStream(u"DisplayLists__ZLB", fixtures::ZlbStream(lists, blockSize));
    // Pixel data lies in streams of its own beside the lists. Without them the sketch bitmap that
    // the test below counts would have no data.
    for (const auto& [name, bytes] : f.pixelStreams) doc.contentsStream(name, bytes);
    return doc;
}

// A compressed node stream stops decoding at the host's limit and fails as
// a damaged one does; a stream at the limit reads whole. Blocks of 1 KiB
// show a stream cut in the middle of the records, after the reader has
// taken the blocks before.
TEST_P(ReadFileTest, CompressedStreamsBeyondTheDecodeLimitAreReadErrors) {
    struct Limit {
        ~Limit() { suSetStreamDecodeLimit(0); }
    } restore;
    const fixtures::PartDocumentFields f = fixtures::SamplePart();
    const Bytes lists = fixtures::PartDisplayListsStream(static_cast<int>(f.dlVersion), f);
    // More than 4096 bytes make at least five blocks of 1024, so a limit of half the size falls
    // after some whole blocks and before the last.
    ASSERT_GT(lists.size(), 4096u);
    for (const std::size_t blockSize : {std::size_t{0x100000}, std::size_t{1024}}) {
        SCOPED_TRACE(blockSize);
        const std::string path = Write(PartWithCompressedLists(lists, blockSize));
        // The limit counts decoded bytes, so it is set from the uncompressed length. At that
        // length the read succeeds, and one byte less makes it fail.
        suSetStreamDecodeLimit(lists.size());
        EXPECT_EQ(Read(path), QMXDLReader_FileLoad_OK);
        ASSERT_NE(document->getPartDisplayLists(), nullptr);
        EXPECT_EQ(document->getSketchBitmaps().size(), 1u);
        suSetStreamDecodeLimit(lists.size() - 1);
        EXPECT_EQ(Read(path), QMXDLReader_FileLoad_ReadError);
        suSetStreamDecodeLimit(lists.size() / 2);
        EXPECT_EQ(Read(path), QMXDLReader_FileLoad_ReadError);
        // The same file again under the default limit: the failed reads before it must have left
        // nothing that spoils this one.
        suSetStreamDecodeLimit(0);
        EXPECT_EQ(Read(path), QMXDLReader_FileLoad_OK);
    }
}

TEST_P(ReadFileTest, TextureMapCountBeyondItsDataIsAReadError) {
    DocumentBuilder doc = Document(8000, 8000);
    doc.displayLists(EmptyLists());
    fixtures::ArchiveWriter map;
    // The map announces 4294967280 names and holds one, so the reader meets the end of the data
    // while looking for the second. The stream is built by hand because its count has to be wrong.
    map.u32(0xFFFFFFF0u).wstr(u"only");
    doc.root().storage(u"UserTextures").stream(u"TextureNameMap", map.bytes());
    EXPECT_EQ(Read(Write(doc)), QMXDLReader_FileLoad_ReadError);
}

TEST_P(ReadFileTest, HostReadsExtraDataAtTheRootAfterAFullRead) {
    class Host : public QMDL_Callbacks {
    public:
        void LoadExtraDataFromStorage(suFileStorage& storage) override {
            // Counted so that the test can tell a read that reached the host from one that ended
            // before.
            ++calls;
            // Nothing is left attached: a root stream is found.
            if (storage.attachToNode(0, u"Header2", 1, suCompressionNone)) {
                foundRootStream = true;
                // A stream that was attached has to be released again, or it would still be
                // attached when the host returns.
                storage.releaseStream();
            }
        }
        int calls = 0;
        bool foundRootStream = false;
    } host;
    SetQMDL_Callbacks(&host);
    DocumentBuilder doc = Document(8000, 8000);
    // The texture makes the reader visit another storage first. Finding "Header2" at the root
    // afterwards shows that it came back from there.
    doc.displayLists(EmptyLists()).textureNames({u"t"}).texture(0, {1});
    EXPECT_EQ(Read(Write(doc)), QMXDLReader_FileLoad_EmptyDocument);
    EXPECT_EQ(host.calls, 1);
    EXPECT_TRUE(host.foundRootStream);
    EXPECT_EQ(Read(Write(Document(8000, 8000), "none.kvtprt")), QMXDLReader_FileLoad_NoDisplayLists);
    // Still 1 from the read before: a document without display lists ends before the host is
    // asked.
    EXPECT_EQ(host.calls, 1);
}

// A read that failed leaves nothing behind: the next read of the path sees
// the file as it is now.
TEST_P(ReadFileTest, LaterReadStartsClean) {
    // Two bytes where four are needed, so the first read fails with the file already open.
    const std::string path = Write(Document(8000, 8000).displayLists({0, 0}));
    EXPECT_EQ(Read(path), QMXDLReader_FileLoad_ReadError);
    Write(Document(8000, 8000).displayLists(EmptyLists()));
    EXPECT_EQ(Read(path), QMXDLReader_FileLoad_EmptyDocument);
    Write(Document(8000, 628).displayLists(EmptyLists()));
    EXPECT_EQ(Read(path), QMXDLReader_FileLoad_VersionTooOld);
}

// Exceptions that are not the framework's pass to the caller; the storage
// is closed all the same.
TEST_P(ReadFileTest, OtherExceptionsReachTheCaller) {
    class Host : public QMDL_Callbacks {
        // A standard exception and not one of the framework's, so ReadFile must not turn it into a
        // result code.
        void LoadExtraDataFromStorage(suFileStorage&) override { throw std::logic_error("host"); }
    } host;
    SetQMDL_Callbacks(&host);
    const std::string path = Write(Document(8000, 8000).displayLists(EmptyLists()));
    // ReadFile is called directly, since the exception would leave Read before its check that the
    // storage is closed. That check is repeated by hand below.
    CDispListsDoc doc;
    DWORD version = 0;
    EXPECT_THROW(doc.ReadFile(CString(path.c_str()), version), std::logic_error);
    EXPECT_EQ(QMDLSTGOpenManger::Get()->GetFile(CString(path.c_str())), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Containers, ReadFileTest, ::testing::Values(Container::compound, Container::zip),
                         [](const ::testing::TestParamInfo<Container>& info) { return Name(info.param); });

// The whole ending must match, without regard to case, and must stand last: a trailing space, one
// letter more or ".bak" makes the name unknown. A bare ".prt" counts, while "prt" without the dot
// does not.
TEST(DocumentType, ByTheLastCharactersOfTheName) {
    struct Case {
        const char16_t* name;
        int kind;  // -1: none
    };
    const Case cases[] = {
        {u"x.kvtprt", 0}, {u"x.PRTDOT", 0}, {u"C:\\a\\x.prt", 0}, {u"x.kvtasm", 1}, {u"x.asmdot", 1},
        {u"x.ASM", 1},    {u"x.kvtdrw", 2}, {u"x.drwdot", 2},     {u"x.drw", 2},    {u"x.kvtlfp", 3},
        {u"x.lfp", 3},    {u".prt", 0},     {u"prt", -1},         {u".pr", -1},     {u"", -1},
        {u"x.kvtprt ", -1}, {u"x.kvtprtx", -1}, {u"x.lfpdot", -1}, {u"x.kvtprt.bak", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Utf16ToUtf8(c.name));
        // Each name may match at most one kind. Kind 4 belongs to no case and so has to be false
        // for all of them.
        for (int kind = 0; kind <= 4; ++kind) EXPECT_EQ(isDocumentType(c.name, kind), kind == c.kind) << kind;
        // Checked outside the loop, because -1 marks a name without a kind in the table and the
        // comparison above would then expect true.
        EXPECT_FALSE(isDocumentType(c.name, -1));
    }
}

TEST(DispListsDoc, NewDocumentIsEmpty) {
    const CDispListsDoc doc;
    EXPECT_EQ(doc.getPartDisplayLists(), nullptr);
    EXPECT_EQ(doc.getAssyDisplayLists(), nullptr);
    EXPECT_EQ(doc.getDrawingDisplayLists(), nullptr);
    EXPECT_TRUE(doc.getFileName().IsEmpty());
    EXPECT_TRUE(doc.getUserTextures().empty());
    // The same 8000 up to which a file is read without asking the host.
    EXPECT_EQ(CDispListsDoc::GetLatestSupportedVersion(), 8000);
}

// A path named like a document that is no regular file (a FIFO without a
// writer, a socket, a device, a folder) answers 3 at once; the FIFO used
// to block the open for ever (the test's time-out catches a hang).
class NoRegularFileRead : public ::testing::TestWithParam<fixtures::SpecialFile> {};

TEST_P(NoRegularFileRead, AnswersStorageNotOpened) {
    const fixtures::TempDir dir;
    // The names have valid endings, so the kind of file and not its name must be what stops the
    // read.
    for (const char* name : {"doc.kvtprt", "doc.kvtasm", "doc.kvtdrw"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        fixtures::MakeSpecialFile(GetParam(), path);
        CDispListsDoc doc;
        // Must come back as 0, as for a missing file, and not keep this value.
        DWORD version = 12345;
        EXPECT_EQ(doc.ReadFile(CString(path.c_str()), version), QMXDLReader_FileLoad_CannotOpenStorage);
        EXPECT_EQ(version, 0u);
        EXPECT_EQ(QMDLSTGOpenManger::Get()->GetFile(CString(path.c_str())), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, NoRegularFileRead, ::testing::ValuesIn(fixtures::EverySpecialFile()),
                         [](const auto& info) { return std::string(fixtures::SpecialFileName(info.param)); });

}  // namespace
}  // namespace qmdl
