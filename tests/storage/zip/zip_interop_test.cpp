// Containers exchanged with zip tools that nobody on the project wrote: the
// zip part of our containers, with the standard signatures put back and the
// header removed, is a zip file to `unzip -t` and Python's zipfile; a zip
// written by Python's zipfile, given a container header and the record
// signatures of that header, reads through our container. Real files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "fixtures/bytes.h"
#include "fixtures/cfb_image.h"
#include "fixtures/zip_image.h"
#include "framework/cstring.h"
#include "platform/utf_conversion.h"
#include "storage/zip/zip_container.h"

namespace qmdl {
namespace {

using fixtures::Bytes;

fixtures::ArchivePtr OpenArchive(const std::string& path) { return fixtures::OpenArchive(Utf8ToUtf16(path)); }

using fixtures::TripleOf;

// The zip part of a container as an ordinary zip file: header removed,
// standard signatures, names as plain UTF-8.
Bytes AsPlainZip(const Bytes& container) {
    const fixtures::ZipTriple triple = TripleOf(fixtures::SignatureIndexOf(container));
    Bytes zip(container.begin() + 8, container.end());
    fixtures::SwapNamesInImage(zip, triple);
    fixtures::PatchSignatures(zip, triple, fixtures::kStandardTriple);
    return zip;
}

// Python's view of a zip file: "name<TAB>size<TAB>crc" per entry, checked
// by zipfile itself (testzip reads every entry and checks its CRC).
std::string PythonListing(const std::string& zipPath, int* status) {
    const std::string script =
        "import sys, zipfile, zlib\n"
        "z = zipfile.ZipFile('" + zipPath + "')\n"
        "bad = z.testzip()\n"
        "if bad is not None: print('BAD', bad); sys.exit(2)\n"
        "for i in sorted(z.infolist(), key=lambda i: i.filename):\n"
        "    name = i.filename if i.flag_bits & 0x800 else i.filename.encode('cp437').decode('utf-8')\n"
        "    data = z.read(i)\n"
        "    sys.stdout.buffer.write(('%s\\t%d\\t%08x\\n' % (name, len(data), zlib.crc32(data))).encode('utf-8'))\n";
    std::string out;
    *status = fixtures::RunPython(script, &out);
    return out;
}

std::string Listing(const std::map<std::string, Bytes>& entries) {
    std::ostringstream out;
    for (const auto& [name, data] : entries) {
        char line[32];
        std::snprintf(line, sizeof line, "\t%zu\t%08x\n", data.size(), fixtures::Crc32(data));
        out << name << line;
    }
    return out.str();
}

bool HaveUnzip() { return std::system("unzip -v >/dev/null 2>&1") == 0; }

class ZipInterop : public ::testing::Test {
protected:
    fixtures::TempDir m_dir;
};

const std::map<std::string, Bytes>& Contents() {
    static const std::map<std::string, Bytes> entries = {
        {"Contents/DisplayLists__ZLB", fixtures::Pattern(300000, 11)},
        {"Contents/CMgrHdr2", Bytes(4000, 'c')},
        {"_MO_VERSION_8000/History", {}},
        {"UserTextures/\xC3\xA9t\xC3\xA9.bmp", fixtures::Pattern(777, 3)},
    };
    return entries;
}

TEST_F(ZipInterop, OurZipPartIsAZipFileToUnzipAndPython) {
    const std::string doc = m_dir.file("part.kvtprt");
    {
        auto a = OpenArchive(doc);
        ASSERT_EQ(a->open(kvtModeWrite), kvtOK);
        for (const auto& [name, data] : Contents()) ASSERT_EQ(a->writeEntry(Utf8ToUtf16(name), data), kvtOK);
        ASSERT_EQ(a->close(), kvtOK);
    }
    EXPECT_TRUE(archiveIsContainer(Utf8ToUtf16(doc)));
    const std::string zip = m_dir.file("plain.zip");
    ASSERT_TRUE(fixtures::WriteFileBytes(zip, AsPlainZip(fixtures::ReadFileBytes(doc))));
    EXPECT_EQ(archiveFileType(Utf8ToUtf16(zip)), 0);

    int status = -1;
    EXPECT_EQ(PythonListing(zip, &status), Listing(Contents()));
    EXPECT_EQ(status, 0);
    if (!HaveUnzip()) GTEST_SKIP() << "unzip is not installed";
    EXPECT_EQ(std::system(("unzip -tqq '" + zip + "' >/dev/null 2>&1").c_str()), 0);
}

// Python writes the zip; we give it a container header and patch its
// records to the signatures that header selects.
std::string PythonZip(const std::string& path) {
    return "import zipfile\n"
           "with zipfile.ZipFile('" + path + "', 'w') as z:\n"
           "    z.writestr('Contents/DisplayLists__ZLB', bytes(range(256)) * 1000, zipfile.ZIP_DEFLATED)\n"
           "    z.writestr('Contents/CMgrHdr2', b'c' * 4000, zipfile.ZIP_STORED)\n"
           "    z.writestr('_MO_VERSION_8000/History', b'', zipfile.ZIP_DEFLATED)\n"
           "    z.writestr(zipfile.ZipInfo('Folder/'), b'')\n"
           "    z.writestr('UserTextures/\\u00e9t\\u00e9.bmp', b'texture' * 99, zipfile.ZIP_DEFLATED, 9)\n";
}

std::map<std::string, Bytes> PythonContents() {
    Bytes lists;
    for (int k = 0; k < 1000; ++k)
        for (int b = 0; b < 256; ++b) lists.push_back(static_cast<std::uint8_t>(b));
    Bytes texture;
    for (int k = 0; k < 99; ++k) texture.insert(texture.end(), {'t', 'e', 'x', 't', 'u', 'r', 'e'});
    return {{"Contents/CMgrHdr2", Bytes(4000, 'c')},
            {"Contents/DisplayLists__ZLB", lists},
            {"UserTextures/\xC3\xA9t\xC3\xA9.bmp", texture},
            {"_MO_VERSION_8000/History", {}}};
}

TEST_F(ZipInterop, PythonZipReadsThroughOurContainer) {
    const std::string pyzip = m_dir.file("python.zip");
    ASSERT_EQ(fixtures::RunPython(PythonZip(pyzip)), 0);
    const Bytes zip = fixtures::ReadFileBytes(pyzip);
    for (std::uint32_t version : {2u, 4u}) {
        const std::size_t index = 500 + version;
        Bytes part = zip;
        if (version >= 3) fixtures::SwapNamesInImage(part, fixtures::kStandardTriple);
        fixtures::PatchSignatures(part, fixtures::kStandardTriple, TripleOf(index));
        const std::string doc = m_dir.file("from-python-" + std::to_string(version) + ".kvtasm");
        ASSERT_TRUE(fixtures::WriteFileBytes(doc, fixtures::Concat({fixtures::ContainerHeader(kContainerSignatures[index], version), part})));
        EXPECT_TRUE(archiveIsContainer(Utf8ToUtf16(doc)));

        auto a = OpenArchive(doc);
        std::vector<std::u16string> names;
        ASSERT_EQ(a->enumEntries(names), kvtOK);
        std::map<std::string, Bytes> got;
        for (const auto& name : names) {
            std::vector<BYTE> bytes;
            ASSERT_EQ(a->readEntry(name, bytes), kvtOK) << Utf16ToUtf8(name);
            got[Utf16ToUtf8(name)] = bytes;
        }
        EXPECT_EQ(got, PythonContents()) << version;

        // An update keeps Python's entries as they were stored, and the
        // result is again a zip file to Python.
        ASSERT_EQ(a->open(kvtModeUpdate), kvtOK);
        ASSERT_EQ(a->writeEntry(u"Contents/CMgrHdr2", Bytes(10, 'n')), kvtOK);
        ASSERT_EQ(a->close(), kvtOK);
        const std::string back = m_dir.file("back.zip");
        ASSERT_TRUE(fixtures::WriteFileBytes(back, AsPlainZip(fixtures::ReadFileBytes(doc))));
        auto expected = PythonContents();
        expected["Contents/CMgrHdr2"] = Bytes(10, 'n');
        int status = -1;
        EXPECT_EQ(PythonListing(back, &status), Listing(expected));
        EXPECT_EQ(status, 0);
    }
    EXPECT_EQ(fixtures::WorkingCopiesIn(m_dir.path()), 0u);
}

TEST_F(ZipInterop, FailedReplacementLeavesTheDocumentAsItWas) {
    std::filesystem::create_directory(m_dir.file("a"));
    const std::string doc = m_dir.file("a/part.kvtprt");
    {
        auto a = OpenArchive(doc);
        ASSERT_EQ(a->open(kvtModeWrite), kvtOK);
        ASSERT_EQ(a->writeEntry(u"Keep", Bytes(100, 'k')), kvtOK);
        ASSERT_EQ(a->close(), kvtOK);
    }
    const Bytes original = fixtures::ReadFileBytes(doc);
    auto a = OpenArchive(doc);
    ASSERT_EQ(a->open(kvtModeUpdate), kvtOK);
    ASSERT_EQ(a->writeEntry(u"New", Bytes(10, 'n')), kvtOK);
    // The document's folder goes away under the update: nothing can take
    // its place there.
    std::filesystem::rename(m_dir.file("a"), m_dir.file("b"));
    EXPECT_EQ(a->close(), kvtCloseFailed);
    EXPECT_EQ(fixtures::ReadFileBytes(m_dir.file("b/part.kvtprt")), original);
    EXPECT_FALSE(std::filesystem::exists(m_dir.file("a")));
}

TEST_F(ZipInterop, ReplacementLeavesNoSiblingBehind) {
    const std::string doc = m_dir.file("part.kvtprt");
    auto a = OpenArchive(doc);
    ASSERT_EQ(a->open(kvtModeUpdate), kvtOK);
    ASSERT_EQ(a->writeEntry(u"X", Bytes(10, 'x')), kvtOK);
    ASSERT_EQ(a->close(), kvtOK);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(m_dir.path())) ++files;
    EXPECT_EQ(files, 1u);  // the document alone
    std::vector<BYTE> bytes;
    EXPECT_EQ(OpenArchive(doc)->readEntry(u"X", bytes), kvtOK);
}

}  // namespace
}  // namespace qmdl
