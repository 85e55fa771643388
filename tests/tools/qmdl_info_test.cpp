// qmdl-info as a user runs it: its exit status, what it prints, and that a
// document it cannot read is named on standard error with what went wrong.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fixtures/assembly_document.h"
#include "fixtures/part_document.h"

namespace {

// What one run left behind. A status of -1 means there was no normal exit to take a status from.
struct Outcome {
    int status = -1;
    std::string out, err;
};

// A file that cannot be opened reads as an empty string, the same as an empty one.
std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Makes one shell word of any text without a null byte. Inside single quotes just the quote itself
// needs care: it closes the word, adds an escaped quote and opens it again, so it's becomes
// 'it'\''s'.
std::string Quoted(const std::string& text) {
    std::string q = "'";
    for (char c : text) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Gives each test a folder of its own, named after the process and the test, so that tests running
// side by side do not overwrite each other's documents or captured output.
class QmdlInfo : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = ::testing::TempDir() + "qmdl_info_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears what an earlier run with the same process number may have left: create_directory
        // answers false for a folder that already exists, and the assertion would then stop the
        // test.
        std::filesystem::remove_all(m_dir);
        ASSERT_TRUE(std::filesystem::create_directory(m_dir));
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string path(const std::string& name) const { return m_dir + "/" + name; }

    // Runs the program through the shell and waits for it. Both streams go to the files "out" and
    // "err" in the test's folder, which the next run overwrites, so a test's own documents must
    // not take those names.
    Outcome run(const std::vector<std::string>& arguments) const {
        std::string command = Quoted(QMDL_INFO);
        for (const std::string& a : arguments) command += " " + Quoted(a);
        command += " >" + Quoted(path("out")) + " 2>" + Quoted(path("err"));
        Outcome r;
        const int raw = std::system(command.c_str());
        // The raw value is a wait status, not an exit status: an exit with 2 has to be unpacked
        // before it compares equal to 2. The -1 that system() returns on failure also ends up as
        // -1 here.
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = Slurp(path("out"));
        r.err = Slurp(path("err"));
        return r;
    }

private:
    std::string m_dir;
};

TEST_F(QmdlInfo, ReadsTheSampleWithNothingOnStandardError) {
    const Outcome r = run({QMDL_SAMPLE_DOCUMENT});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("result: 0 QMXDLReader_FileLoad_OK\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("save history: 3 saves"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
}

// The sample drawing: its sheets (the second active), its views, and the
// sample part and assembly beside it summed up as they are on their own.
TEST_F(QmdlInfo, ReadsTheSampleDrawingWithItsModels) {
    const Outcome r = run({QMDL_SAMPLE_DRAWING});
    EXPECT_EQ(r.status, 0);
    // Leading spaces and line ends are part of the expected text. The active sheet is counted from
    // 0 and the sheet lines from 1, so "active 1" and "sheet 2" mean the same sheet. Each piece is
    // looked for separately, so their order is not checked.
    for (const char* line : {"kind: drawing\n", "sheets: 2 (active 1)\n", "  sheet 2 \"Sheet2\": 0 items\n",
                             "views: 2\n", "models: 2\n", "model 1: part\n", "  part \"sample\"", "model 2: assembly\n",
                             "    pin (configuration", "camera: position (0.4, 0.2, 1)"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << " in\n" << r.out;
    EXPECT_EQ(r.err, "");
}

TEST_F(QmdlInfo, HelpAndVersionSucceedAndAWrongCommandLineFails) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        const char* out;  // in standard output
        const char* err;  // in standard error
    };
    // A second argument is refused even after --help, which succeeds alone.
    const Case cases[] = {
        {{"--help"}, 0, "usage: qmdl-info", ""},
        {{"-h"}, 0, "usage: qmdl-info", ""},
        {{"--version"}, 0, "QMDLReader " QMDL_VERSION_STRING "\nnewest document version read: 8000\n", ""},
        {{}, 0, "QMDLReader " QMDL_VERSION_STRING "\n", ""},
        {{"--frobnicate"}, 2, "", "qmdl-info: unknown option --frobnicate\nusage:"},
        {{"a.kvtprt", "b.kvtprt"}, 2, "", "qmdl-info: too many arguments\n"},
        {{"--help", "a.kvtprt"}, 2, "", "qmdl-info: too many arguments\n"},
    };
    for (const Case& c : cases) {
        const Outcome r = run(c.arguments);
        const std::string what = c.arguments.empty() ? std::string("no argument") : c.arguments[0];
        EXPECT_EQ(r.status, c.status) << what;
        // Searching for an empty string succeeds at 0, so the failing cases leave standard output
        // unchecked.
        EXPECT_NE(r.out.find(c.out), std::string::npos) << what << ": " << r.out;
        if (*c.err) {
            // Position 0 means the message must open standard error; what follows it, such as the
            // rest of the usage text, is free.
            EXPECT_EQ(r.err.find(c.err), 0u) << what << ": " << r.err;
        } else {
            EXPECT_EQ(r.err, "") << what;
        }
    }
}

// Null elements of the shaded array and of a children list are entries
// that answer null: the tree shows the records around them.
TEST_F(QmdlInfo, AnAssemblyWithNullEntriesShowsItsComponents) {
    qmdl::fixtures::AssemblyDocumentFields f;
    f.lists.box = qmdl::fixtures::BoxAround({0, 0, 0}, {1, 1, 1});
    qmdl::fixtures::ShadedRecordFields top;
    top.header.name = u"top";
    // The numbers are keys of f.records, with 0 for a null element. Record 2 lies between two
    // nulls here and names record 1 as its parent, so both directions agree.
    top.children = {0, 2, 0};
    top.subAssembly = true;
    qmdl::fixtures::ShadedRecordFields child;
    child.header.name = u"child";
    child.parent = 1;
    f.records[1] = top;
    f.records[2] = child;
    f.topLevel = {0, 1, 2, 0};
    qmdl::fixtures::AssemblyDocument(f).writeCompoundFile(path("nulls.kvtasm"));
    const Outcome r = run({path("nulls.kvtasm")});
    EXPECT_EQ(r.status, 0) << r.err;
    // The heading directly before "top" shows that the null at the front of the list printed no
    // line of its own.
    EXPECT_NE(r.out.find("components:\n  top (configuration"), std::string::npos) << r.out;
    // The line break and four spaces fix the depth: a child listed beside "top", with two spaces,
    // would not match.
    EXPECT_NE(r.out.find("\n    child (configuration"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "");
}

// Each file that is not read fails with one line on standard error naming
// the file and why; standard output still shows the result.
TEST_F(QmdlInfo, AFileNotReadIsNamedOnStandardErrorWithWhy) {
    // Opening the stream creates the file, and nothing is written to it.
    std::ofstream(path("empty.kvtprt"), std::ios::binary).flush();
    ASSERT_EQ(::mkdir(path("folder.kvtprt").c_str(), 0700), 0);
    std::ofstream(path("text.kvtprt"), std::ios::binary) << "a line of text, no compound file\n";
    auto fields = qmdl::fixtures::SamplePart();
    qmdl::fixtures::Bytes lists = qmdl::fixtures::PartDisplayListsStream(fields.dlVersion, fields);
    // Uses the intact lists, so it must come before they are cut below. Version 8001 is one above
    // the 8000 that --version reports as the newest read.
    qmdl::fixtures::DocumentBuilder::Standard(8001, fields.dlVersion)
        .displayLists(lists)
        .writeCompoundFile(path("newer.kvtprt"));
    qmdl::fixtures::DocumentBuilder::Standard(fields.fileVersion, fields.dlVersion)
        .displayLists({0, 0, 0, 0})  // no display items
        .writeCompoundFile(path("nothing.kvtprt"));
    // Half of a valid stream under valid versions: the reader gets as far as the display lists and
    // fails there.
    lists.resize(lists.size() / 2);
    qmdl::fixtures::DocumentBuilder::Standard(fields.fileVersion, fields.dlVersion)
        .displayLists(lists)
        .writeCompoundFile(path("damaged.kvtprt"));

    // The result is the code the program prints; its exit status is 1 for all of these.
    struct Case {
        const char* name;
        int result;
        const char* why;
    };
    // The first name is never created, which gives the case of a missing file.
    const Case cases[] = {
        {"missing.kvtprt", 3, "No such file or directory"},
        {"empty.kvtprt", 3, "empty file, so no document"},
        {"folder.kvtprt", 3, "Is a directory"},
        {"text.kvtprt", 3, "not a document: its storage cannot be opened"},
        {"damaged.kvtprt", 6, "damaged document: reading its display lists failed"},
        {"newer.kvtprt", 2, "its file version is newer than this library reads"},
        {"nothing.kvtprt", 7, "the document's display lists are empty"},
    };
    for (const Case& c : cases) {
        const Outcome r = run({path(c.name)});
        EXPECT_EQ(r.status, 1) << c.name;
        // The space after the number keeps result 3 from matching a longer number such as 30.
        EXPECT_NE(r.out.find("result: " + std::to_string(c.result) + " "), std::string::npos) << c.name << ": " << r.out;
        // rfind from position 0 tests the beginning alone. For the empty file the line must start
        // with "qmdl-info: ", the full path, ": empty file, so no document (result 3"; the text
        // after the number is left open.
        EXPECT_EQ(r.err.rfind("qmdl-info: " + path(c.name) + ": " + c.why + " (result " + std::to_string(c.result), 0),
                  0u)
            << c.name << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
    }
}

}  // namespace
