// Compound files exchanged with tools that nobody on the project wrote:
// python3-olefile reads what we write, libgsf's gsf writes what we read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>

#include "fixtures/bytes.h"
#include "fixtures/cfb_image.h"
#include "fixtures/compound_document.h"
#include "platform/cfb/storage_entry_points.h"
#include "platform/utf_conversion.h"
#include "support/storage_reads.h"

namespace qmdl {
namespace {

using fixtures::Bytes;
using fixtures::ComPtr;

constexpr DWORD kRW = STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

bool HaveOlefile() { return fixtures::RunPython("import olefile\n") == 0; }
bool HaveGsf() { return std::system("gsf --help >/dev/null 2>&1") == 0; }

class InteropSectorSizes : public ::testing::TestWithParam<ULONG> {};

TEST_P(InteropSectorSizes, OlefileListsAndReadsWhatWeWrite) {
    if (!HaveOlefile()) GTEST_SKIP() << "python3-olefile is not installed";
    fixtures::TempDir dir;
    const std::string path = dir.file("ours.cfb");
    const GUID clsid{0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
    std::map<std::string, Bytes> expected;
    {
        // This block ends before Python runs, which releases the root and the elements, so that
        // olefile opens a finished file.
        STGOPTIONS options;
        options.ulSectorSize = GetParam();
        ComPtr<IStorage> root;
        // Transacted, so the elements below reach the file only with the Commit at the end of the
        // block.
        ASSERT_EQ(StgCreateStorageEx(Utf8ToUtf16(path).c_str(), kRW | STGM_CREATE | STGM_TRANSACTED, STGFMT_DOCFILE,
                                     0, &options, nullptr, IID_IStorage, reinterpret_cast<void**>(root.out())),
                  S_OK);
        ASSERT_EQ(WriteClassStg(root.get(), clsid), S_OK);
        // Sizes on both sides of 4096, the limit below which a stream is kept in 64-byte mini
        // sectors: 4095 goes there, 4096 into sectors of its own.
        const std::vector<std::pair<std::string, std::size_t>> streams = {
            {"empty", 0}, {"one", 1}, {"mini4095", 4095}, {"exact4096", 4096}, {"big4097", 4097}, {"large", 300000}};
        for (std::size_t k = 0; k < streams.size(); ++k) {
            expected[streams[k].first] = fixtures::Pattern(streams[k].second, k + 1);
            fixtures::WriteStream(root.get(), Utf8ToUtf16(streams[k].first), expected[streams[k].first]);
        }
        ComPtr<IStorage> contents;
        ASSERT_EQ(root->CreateStorage(u"Contents", kRW, 0, 0, contents.out()), S_OK);
        ComPtr<IStorage> inner;
        ASSERT_EQ(contents->CreateStorage(u"Inner", kRW, 0, 0, inner.out()), S_OK);
        expected["Contents/DisplayLists"] = fixtures::Pattern(7000, 99);
        fixtures::WriteStream(contents.get(), u"DisplayLists", expected["Contents/DisplayLists"]);
        expected["Contents/Inner/x"] = fixtures::Pattern(10, 98);
        fixtures::WriteStream(inner.get(), u"x", expected["Contents/Inner/x"]);
        // Many siblings exercise the tree that olefile walks.
        for (int k = 0; k < 200; ++k) {
            // 7919 shares no factor with 1000, so the 200 names differ, and they arrive out of
            // order: n0, n919, n838. The sizes run through 0, 30, 60, 90 and 120, so one stream in
            // five is empty.
            const std::string name = "n" + std::to_string(k * 7919 % 1000);
            expected["Contents/" + name] = fixtures::Pattern(k % 5 * 30, k);
            fixtures::WriteStream(contents.get(), Utf8ToUtf16(name), expected["Contents/" + name]);
        }
        inner.reset();
        contents.reset();
        ASSERT_EQ(root->Commit(STGC_DEFAULT), S_OK);
    }
    const std::string dump = dir.file("dump");
    std::filesystem::create_directory(dump);
    std::string output;
    // DEFECT_INCORRECT is stricter than olefile's default: a structure that breaks the format
    // raises an exception, and the script ends with a nonzero code instead of reading on. The
    // streams are dumped into one flat directory with "/" written as "__".
    const int rc = fixtures::RunPython(
        "import olefile, os, sys\n"
        "ole = olefile.OleFileIO(r'" + path + "', raise_defects=olefile.DEFECT_INCORRECT)\n"
        "print('clsid', ole.root.clsid)\n"
        "for entry in ole.listdir(streams=True, storages=True):\n"
        "    name = '/'.join(entry)\n"
        "    kind = ole.get_type(entry)\n"
        "    print('S' if kind == olefile.STGTY_STREAM else 'D', name)\n"
        "    if kind == olefile.STGTY_STREAM:\n"
        "        open(os.path.join(r'" + dump + "', name.replace('/', '__')), 'wb').write(ole.openstream(entry).read())\n",
        &output);
    ASSERT_EQ(rc, 0) << output;
    std::istringstream lines(output);
    std::string line, clsidLine;
    // The script prints the class id first, so its line must be taken off before the loop reads
    // the element list.
    std::getline(lines, clsidLine);
    EXPECT_EQ(clsidLine, "clsid 12345678-9ABC-DEF0-0102-030405060708");
    std::map<std::string, bool> seen;
    while (std::getline(lines, line)) {
        if (line.rfind("S ", 0) == 0) seen[line.substr(2)] = true;
    }
    EXPECT_NE(output.find("D Contents/Inner"), std::string::npos) << output;
    for (const auto& [name, bytes] : expected) {
        EXPECT_TRUE(seen.count(name)) << name;
        std::string file = name;
        // Turns a path into its dump name, "Contents/Inner/x" into "Contents__Inner__x"; the loop
        // ends because the replacement contains no slash.
        for (std::size_t p; (p = file.find('/')) != std::string::npos;) file.replace(p, 1, "__");
        EXPECT_TRUE(fixtures::ReadFileBytes(dump + "/" + file) == bytes) << name;
    }
    // Each expected name was looked up above, so equal sizes rule out extra streams. Both hold
    // 208: 6 at the root, 200 numbered ones, DisplayLists and x.
    EXPECT_EQ(seen.size(), expected.size());
}

INSTANTIATE_TEST_SUITE_P(Both, InteropSectorSizes, ::testing::Values(512u, 4096u));

TEST(CompoundFileInterop, OlefileRewriteOfAStreamIsReadBack) {
    if (!HaveOlefile()) GTEST_SKIP() << "python3-olefile is not installed";
    fixtures::TempDir dir;
    const std::string path = dir.file("rewrite.cfb");
    {
        // Direct mode: no Commit is called, and releasing the root at the end of the block leaves
        // a complete file for olefile.
        ComPtr<IStorage> root;
        ASSERT_EQ(StgCreateDocfile(Utf8ToUtf16(path).c_str(), kRW | STGM_CREATE, 0, root.out()), S_OK);
        fixtures::WriteStream(root.get(), u"small", Bytes(100, 'a'));
        fixtures::WriteStream(root.get(), u"large", Bytes(9000, 'b'));
    }
    std::string output;
    // olefile overwrites a stream only with data of the same size, hence 100 and 9000 bytes again.
    // One lies in the mini stream and one in sectors, so both kinds of chain must be where olefile
    // looks for them.
    ASSERT_EQ(fixtures::RunPython("import olefile\n"
                              "ole = olefile.OleFileIO(r'" + path + "', write_mode=True)\n"
                              "ole.write_stream('small', bytes(range(100)))\n"
                              "ole.write_stream('large', bytes(i % 251 for i in range(9000)))\n"
                              "ole.close()\n",
                              &output),
              0)
        << output;
    ComPtr<IStorage> root;
    ASSERT_EQ(StgOpenStorage(Utf8ToUtf16(path).c_str(), nullptr, STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, root.out()), S_OK);
    Bytes small(100), large(9000);
    for (int k = 0; k < 100; ++k) small[k] = static_cast<std::uint8_t>(k);
    // The period of 251 does not divide 512, so neighbouring sectors start with different values
    // (0, 10, 20) and a swapped or repeated sector shows.
    for (int k = 0; k < 9000; ++k) large[k] = static_cast<std::uint8_t>(k % 251);
    EXPECT_EQ(test::ReadStream(root.get(), u"small"), small);
    EXPECT_EQ(test::ReadStream(root.get(), u"large"), large);
}

TEST(CompoundFileInterop, WeReadWhatGsfWrites) {
    if (!HaveGsf()) GTEST_SKIP() << "libgsf-bin (gsf) is not installed";
    fixtures::TempDir dir;
    namespace fs = std::filesystem;
    const fs::path tree = dir.file("tree");
    fs::create_directories(tree / "sub" / "deeper");
    std::map<std::string, Bytes> expected = {
        {"a", fixtures::Pattern(1, 1)},           {"big", fixtures::Pattern(70000, 2)},
        {"sub/b", fixtures::Pattern(5000, 3)},    {"sub/mini", fixtures::Pattern(4095, 4)},
        {"sub/deeper/empty", {}},             {"sub/deeper/edge", fixtures::Pattern(4096, 5)},
    };
    // Sizes run from 0 to 59 * 37 = 2183, so these sixty stay below 4096, and f0 adds another
    // empty stream.
    for (int k = 0; k < 60; ++k) expected["sub/f" + std::to_string(k)] = fixtures::Pattern(k * 37, 100 + k);
    for (const auto& [name, bytes] : expected) ASSERT_TRUE(fixtures::WriteFileBytes((tree / name).string(), bytes));
    const std::string out = dir.file("gsf.ole");
    // Changing into the tree first makes gsf store the relative names a, big and sub, which match
    // the keys of expected.
    const std::string command = "cd '" + tree.string() + "' && gsf createole '" + out + "' a big sub >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);

    ASSERT_EQ(StgIsStorageFile(Utf8ToUtf16(out).c_str()), S_OK);
    std::map<std::string, Bytes> found = test::ReadCompoundFile(out);
    std::vector<std::string> storages;
    // Storages come back as keys ending in "/". They are moved out so that found holds streams
    // only; erase returns the next element, so the iterator is advanced by hand only when a key is
    // kept.
    for (auto it = found.begin(); it != found.end();) {
        if (it->first.back() != '/') {
            ++it;
            continue;
        }
        storages.push_back(it->first);
        it = found.erase(it);
    }
    EXPECT_EQ(found.size(), expected.size());
    // The count comes first because found[name] would add a missing name with empty contents, and
    // an empty stream such as sub/deeper/empty would then seem to be there.
    for (const auto& [name, bytes] : expected) EXPECT_TRUE(found.count(name) && found[name] == bytes) << name;
    EXPECT_EQ(storages, (std::vector<std::string>{"sub/", "sub/deeper/"}));
}

}  // namespace
}  // namespace qmdl
