/*
 * Pins down how paths are split, tested for existence, resolved from stored references and
 * searched for a data folder. The splitting cases run over tables of literals, while the other
 * groups mostly build real folders under a TempDir, because the functions they call ask the file
 * system. The small helpers at the top prepare that tree and carry text between std::string,
 * CString and EString. The resolution tests share a fixture with a fixed drawing path, so what
 * differs between them is which files exist around it. The data folder tests add folders step by
 * step, so the order of their statements is part of the check.
 */
#include "foundation/paths.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fixtures/bytes.h"
#include "platform/kernel.h"
#include "platform/module_path.h"
#include "support/many_threads.h"

namespace qmdl {
namespace {

using fixtures::TempDir;

CString Str(const EString& s) { return s.ToCString(); }
EString E(const std::string& utf8) { return EString(utf8.c_str()); }
std::string Utf8(const EString& s) { return s.ToCString().ToUtf8(); }

// Creates the folder with its parents by cutting the path at each '/' and at its end: "/t/a/b"
// leads to mkdir of "/t", "/t/a" and "/t/a/b". The scan starts at 1 so that a leading '/' yields
// no empty name. Results are ignored because levels that exist already make mkdir fail.
void MakeDirs(const std::string& path) {
    for (std::size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '/') ::mkdir(path.substr(0, pos).c_str(), 0755);
    }
}

// The path needs a '/', since the part before the last one becomes the folder to create. A failed
// write ends just this helper, as ASSERT_TRUE returns from the function it stands in; the calling
// test goes on.
void Touch(const std::string& path) {
    MakeDirs(path.substr(0, path.rfind('/')));
    ASSERT_TRUE(fixtures::WriteFileBytes(path, {1, 2, 3}));
}

// Works on its own copy, so the caller's string keeps its slashes. The leading '/' is turned too,
// which makes an absolute path start with '\'.
std::string Backslashed(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// The last separator of either kind ends the folder and the last dot after it begins the
// extension. "C:/a\b/c.d.e" thus gives "C:", "/a\b/", "c.d" and ".e"; the folder keeps its closing
// separator and the extension its dot.
TEST(PathParts, SplitsLikeTheRunTime) {
    struct Case {
        const char* path;
        const char* drive;
        const char* folder;
        const char* title;
        const char* extension;
    };
    const Case cases[] = {
        {"C:\\d\\f.ext", "C:", "\\d\\", "f", ".ext"},
        {"/home/u/model.kvtprt", "", "/home/u/", "model", ".kvtprt"},
        {"C:/a\\b/c.d.e", "C:", "/a\\b/", "c.d", ".e"},
        {"name", "", "", "name", ""},
        {"dir\\.hidden", "", "dir\\", "", ".hidden"},
        {"C:file.x", "C:", "", "file", ".x"},
        {"\\\\srv\\share\\m.prt", "", "\\\\srv\\share\\", "m", ".prt"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const suPathParts parts{EString(c.path)};
        EXPECT_EQ(Str(parts.m_drive), c.drive);
        EXPECT_EQ(Str(parts.m_folder), c.folder);
        EXPECT_EQ(Str(parts.m_title), c.title);
        EXPECT_EQ(Str(parts.m_extension), c.extension);
        // The two combined getters together give the input back: "C:\d\" and "f.ext" for the first
        // case.
        EXPECT_EQ(Str(parts.getFolder()), CString(c.drive) + c.folder);
        EXPECT_EQ(Str(parts.getFileName()), CString(c.title) + c.extension);
    }
}

// The path is both input and output: popping "a\b\c" from the start answers "a" and leaves "b\c".
// Without a separator the answer is the whole path and the path stays as it was, so a caller
// cannot loop until it is empty.
TEST(PathParts, PopComponent) {
    struct Case {
        const char* path;
        bool fromStart;
        const char* answer;
        const char* rest;
    };
    const Case cases[] = {
        {"a\\b\\c", true, "a", "b\\c"},
        {"a\\b\\c", false, "c", "a\\b"},
        {"abc", true, "abc", "abc"},
        {"abc", false, "abc", "abc"},
        {"\\x", true, "", "x"},
        {"x\\", false, "", "x"},
        {"a/b", true, "a/b", "a/b"},  // only the given separator counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EString path(c.path);
        EXPECT_EQ(Str(popPathComponent(path, c.fromStart, L'\\')), c.answer);
        EXPECT_EQ(Str(path), c.rest);
    }
    EString slashed("a/b/c");
    EXPECT_EQ(Str(popPathComponent(slashed, false, L'/')), "c");
    EXPECT_EQ(Str(slashed), "a/b");
}

// The cut is at the last separator of either kind, and that separator goes too, so "/x" leaves an
// empty string. A bare name comes back unchanged.
TEST(PathParts, ParentFolder) {
    EXPECT_EQ(getParentFolder(u"a/b\\c"), "a/b");
    EXPECT_EQ(getParentFolder(u"a\\b/c"), "a\\b");
    EXPECT_EQ(getParentFolder(u"file"), "file");
    EXPECT_EQ(getParentFolder(u"/x"), "");
    EXPECT_EQ(getParentFolder(u"C:\\P\\V\\bin\\host.exe"), "C:\\P\\V\\bin");
}

TEST(Paths, FileAndFolderTests) {
    TempDir dir;
    Touch(dir.file("f.kvtprt"));
    MakeDirs(dir.file("sub"));
    EXPECT_TRUE(fileExists(E(dir.file("f.kvtprt"))));
    // On Linux a backslash is an ordinary character in a file name, so this passes because the
    // function translates separators before it asks the system.
    EXPECT_TRUE(fileExists(E(Backslashed(dir.file("f.kvtprt")))));
    EXPECT_FALSE(fileExists(E(dir.file("sub"))));  // a folder is no file
    EXPECT_FALSE(fileExists(E(dir.file("missing"))));
    EXPECT_FALSE(fileExists(EString("")));
    EXPECT_TRUE(dirExists(CString(dir.file("sub").c_str())));
    EXPECT_TRUE(dirExists(CString(Backslashed(dir.file("sub")).c_str())));
    EXPECT_FALSE(dirExists(CString(dir.file("f.kvtprt").c_str())));
    EXPECT_FALSE(dirExists(CString(dir.file("missing").c_str())));
}

// A drawing at <dir>/w/drawing.kvtdrw that references models by stored paths.
class ResolveTest : public ::testing::Test {
protected:
    std::string W(const std::string& rest) const { return dir.path() + "/w/" + rest; }
    // The tests never create the drawing file itself; resolution works from its path alone.
    EString Drawing() const { return E(W("drawing.kvtdrw")); }

    // The answer of the resolution, or "" for false (the path must then be
    // unchanged).
    std::string Resolve(const std::string& stored) const {
        // Resolution writes its answer into the path it is given, so each call gets a fresh copy
        // of the stored text.
        EString path = E(stored);
        if (!resolveReferencedFilePath(Drawing(), path)) {
            EXPECT_EQ(Utf8(path), stored);
            return "";
        }
        return Utf8(path);
    }

    TempDir dir;
};

// Both candidates exist, so the answer shows precedence: the bare file name next to the drawing
// beats the longer tail "a/b/m.kvtprt".
TEST_F(ResolveTest, BesideTheDrawingFirst) {
    Touch(W("m.kvtprt"));
    Touch(W("a/b/m.kvtprt"));
    EXPECT_EQ(Resolve("C:\\a\\b\\m.kvtprt"), W("m.kvtprt"));
    EXPECT_EQ(Resolve("/elsewhere/a/b/m.kvtprt"), W("m.kvtprt"));
}

// No m.kvtprt lies beside the drawing here, which lets the search go on to the tails. For
// "C:\a\b\m.kvtprt" both "a/b/m.kvtprt" and "b/m.kvtprt" exist and the longer one wins; with "x"
// in place of "a" just the shorter one matches.
TEST_F(ResolveTest, TailsOfTheStoredPathLongestFirst) {
    Touch(W("a/b/m.kvtprt"));
    Touch(W("b/m.kvtprt"));
    EXPECT_EQ(Resolve("C:\\a\\b\\m.kvtprt"), W("a/b/m.kvtprt"));
    EXPECT_EQ(Resolve("C:\\x\\b\\m.kvtprt"), W("b/m.kvtprt"));
    EXPECT_EQ(Resolve("C:/a/b/m.kvtprt"), W("a/b/m.kvtprt"));  // either separator
    EXPECT_EQ(Resolve("\\\\server\\share\\b\\m.kvtprt"), W("b/m.kvtprt"));
}

TEST_F(ResolveTest, StoredPathItselfLast) {
    Touch(dir.file("models/m.kvtprt"));
    MakeDirs(W(""));
    EXPECT_EQ(Resolve(dir.file("models/m.kvtprt")), dir.file("models/m.kvtprt"));
    EXPECT_EQ(Resolve(Backslashed(dir.file("models/m.kvtprt"))), dir.file("models/m.kvtprt"));
    // The folder "x" does not exist, so the system would refuse this path as written. It resolves
    // because "." and "x/.." are removed from the text first, and the answer is the shortened
    // path.
    EXPECT_EQ(Resolve(dir.file("models/./x/../m.kvtprt")), dir.file("models/m.kvtprt"));
    EXPECT_EQ(Resolve(dir.file("models/none.kvtprt")), "");
    EXPECT_EQ(Resolve("C:\\models\\none.kvtprt"), "");
}

// The model file exists beside the drawing, so a false answer cannot come from a missing file.
// Each half of the test leaves one of the two paths empty.
TEST_F(ResolveTest, EmptyPathsAnswerFalse) {
    Touch(W("m.kvtprt"));
    EString empty("");
    EXPECT_FALSE(resolveReferencedFilePath(Drawing(), empty));
    EString path("m.kvtprt");
    EXPECT_FALSE(resolveReferencedFilePath(EString(""), path));
    EXPECT_EQ(Str(path), "m.kvtprt");
}

TEST_F(ResolveTest, AFolderIsNoCandidate) {
    MakeDirs(W("m.kvtprt"));
    EXPECT_EQ(Resolve("C:\\a\\m.kvtprt"), "");
}

TEST_F(ResolveTest, StoredPathsDoNotReachOutsideTheDrawingsFolder) {
    Touch(dir.file("outside/secret.kvtprt"));
    // The drawing's folder must exist: without it, a lookup of "w/../outside" would fail in the
    // system and the expectations below would hold for the wrong reason.
    MakeDirs(W(""));
    // "..\outside\secret" joined to <dir>/w/ after the first pop would name
    // <dir>/outside/secret.
    EXPECT_EQ(Resolve("..\\..\\outside\\secret.kvtprt"), "");
    EXPECT_EQ(Resolve("C:\\a\\..\\..\\..\\outside\\secret.kvtprt"), "");
    EXPECT_EQ(Resolve("x/../../../outside/secret.kvtprt"), "");
    // A doubled separator does not make a tail absolute.
    EXPECT_EQ(Resolve("C:\\x\\" + Backslashed(dir.file("outside/secret.kvtprt"))), "");
}

// Removing "x\.." and "." leaves the tail "a/b/m.kvtprt", though no folder "x" exists beside the
// drawing.
TEST_F(ResolveTest, DotDotInsideTheStoredPathIsAppliedFirst) {
    Touch(W("a/b/m.kvtprt"));
    EXPECT_EQ(Resolve("C:\\a\\x\\..\\b\\.\\m.kvtprt"), W("a/b/m.kvtprt"));
}

// The executable is never created; its path is just text to climb from. Four cuts from
// "P/V/bin/host" reach the folder that holds "telmor/DATA", two cuts reach "P/V". Once both
// folders exist the nearer "P/V/Data" wins, which also shows that this function keeps no earlier
// answer.
TEST(DataFolder, FromTheExecutablePath) {
    TempDir dir;
    const std::string exe = dir.file("P/V/bin/host");
    EXPECT_EQ(findDataFolder(CString(exe.c_str())), "");

    MakeDirs(dir.file("telmor/DATA"));
    EXPECT_EQ(findDataFolder(CString(exe.c_str())), CString(dir.file("telmor/DATA").c_str()));

    MakeDirs(dir.file("P/V/Data"));
    EXPECT_EQ(findDataFolder(CString(exe.c_str())), CString(dir.file("P/V/Data").c_str()));

    EXPECT_EQ(findDataFolder(CString()), "");
}

TEST(DataFolder, LongExecutablePathSkipsTheInstallFolder) {
    // The two names of 150 characters each stay below the 255 byte limit of a Linux file name, yet
    // together they push the path over the length limit under test.
    TempDir dir;
    const std::string a(150, 'a'), b(150, 'b');
    // Over 260 characters: only the folder four levels up is tried.
    const std::string exe = dir.file(a + "/" + b + "/P/V/bin/host");
    ASSERT_GE(exe.size(), 260u);
    MakeDirs(dir.file(a + "/" + b + "/P/V/Data"));
    EXPECT_EQ(findDataFolder(CString(exe.c_str())), "");
    MakeDirs(dir.file(a + "/" + b + "/telmor/DATA"));
    EXPECT_EQ(findDataFolder(CString(exe.c_str())), CString(dir.file(a + "/" + b + "/telmor/DATA").c_str()));
    // Over 512 characters: nothing.
    const std::string longer = dir.file(a + "/" + b + "/" + std::string(300, 'c') + "/P/V/bin/host");
    EXPECT_EQ(findDataFolder(CString(longer.c_str())), "");
}

TEST(DataFolder, InstallFolderIsTwoLevelsAboveTheExecutable) {
    std::string exe(4096, '\0');
    // readlink writes no terminator and answers the byte count, so the string is cut to that count
    // before use.
    const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size());
    ASSERT_GT(n, 0);
    exe.resize(static_cast<std::size_t>(n));
    // The inner cut drops the executable's name, the outer one its folder: "/b/bin/t" becomes
    // "/b/bin" and then "/b".
    const std::string expected = exe.substr(0, exe.substr(0, exe.rfind('/')).rfind('/'));
    EXPECT_EQ(getInstallFolder(), CString(expected.c_str()));
}

TEST(ModulePath, CutsAPathThatDoesNotFit) {
    WCHAR full[4096];
    const DWORD n = GetModuleFileNameW(nullptr, full, 4096);
    // A path longer than four units is needed for the small buffer below to be too small.
    ASSERT_GT(n, 4u);
    ASSERT_LT(n, 4096u);
    EXPECT_EQ(full[n], 0);
    WCHAR small[4];
    // A path that does not fit is cut to three units plus a terminator, and the answer is the
    // buffer size, not the path length. The error code is read before the next call can change it.
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 4), 4u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(small), std::u16string(full, 3));
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 0), 0u);
    EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(1), full, 4096), 0u);
}

// The cache is filled on first use, by whichever reader asks first: readers
// on many threads ask at once and all get what one search finds.
TEST(DataFolderOnManyThreads, EveryThreadGetsWhatOneSearchFinds) {
    std::vector<WCHAR> exe(512);
    const DWORD n = GetModuleFileNameW(nullptr, exe.data(), static_cast<DWORD>(exe.size()));
    ASSERT_GT(n, 0u);
    // The expected value comes from a direct search, not from the cached getter, so the first call
    // that fills the cache is made by one of the threads.
    const CString expected = findDataFolder(CString(exe.data(), static_cast<int>(n)));
    std::vector<CString> found(test::kReaderThreads);
    test::RunTogether(test::kReaderThreads, [&](int t) {
        // Each thread writes its own slot, so the vector needs no lock; it is read after the
        // threads have ended.
        for (int i = 0; i < 50; ++i) found[static_cast<std::size_t>(t)] = getDataFolder();
    });
    for (const CString& folder : found) EXPECT_EQ(folder, expected);
}

}  // namespace
}  // namespace qmdl
