// A host that loads the shared library at run time, reads documents and
// unloads it: afterwards the library is no longer mapped and none of its
// threads runs. The program links nothing of the library; it finds the
// entry points by their symbol names, as a host that loads a plug-in does.
#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>

#include <fstream>
#include <string>

#include <qmdlreader/api/reader.h>

namespace qmdl {
namespace {

constexpr const char* kLibrary = QMDL_LIBRARY;
constexpr const char* kLibraryName = "libqmdlreader.so";
// The sample part stores its display lists block-compressed ("__ZLB"), which
// starts the decompression pool's worker; the sample assembly is plain.
constexpr const char* kPart = QMDL_SAMPLE_DOCUMENT;
constexpr const char* kAssembly = QMDL_SAMPLE_ASSEMBLY;
constexpr const char* kDrawing = QMDL_SAMPLE_DRAWING;

int ThreadCount() {
    int n = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return -1;
    while (const dirent* e = readdir(tasks))
        if (e->d_name[0] != '.') ++n;
    closedir(tasks);
    return n;
}

bool LibraryMapped() {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find(kLibraryName) != std::string::npos) return true;
    return false;
}

// Opens each document with a reader of its own, through the loaded library.
// Answers the result codes, comma-separated.
std::string ReadThrough(void* library, std::initializer_list<const char*> documents) {
    auto create = reinterpret_cast<QMXIDLReader* (*)()>(dlsym(library, "_ZN4qmdl12QMXIDLReader14CreateDLReaderEv"));
    auto destroy =
        reinterpret_cast<void (*)(QMXIDLReader*)>(dlsym(library, "_ZN4qmdl12QMXIDLReader15DestroyDLReaderEPS0_"));
    auto makePath = reinterpret_cast<void (*)(void*, const char*)>(dlsym(library, "_ZN4qmdl14QMXDLAPIStringC1EPKc"));
    auto dropPath = reinterpret_cast<void (*)(void*)>(dlsym(library, "_ZN4qmdl14QMXDLAPIStringD1Ev"));
    if (!create || !destroy || !makePath || !dropPath) return "missing entry point";
    std::string results;
    for (const char* document : documents) {
        QMXIDLReader* reader = create();
        alignas(QMXDLAPIString) unsigned char path[sizeof(QMXDLAPIString)];
        makePath(path, document);
        QMXIDLDocument* opened = nullptr;
        const int result = static_cast<int>(reader->OpenFile(*reinterpret_cast<QMXDLAPIString*>(path), &opened));
        dropPath(path);
        destroy(reader);
        if (!results.empty()) results += ",";
        results += std::to_string(result);
    }
    return results;
}

TEST(UnloadedLibrary, LeavesNothingMappedOrRunning) {
    const struct {
        const char* what;
        std::initializer_list<const char*> documents;
        const char* results;
    } cases[] = {
        {"nothing read", {}, ""},
        {"a plain assembly", {kAssembly}, "0"},
        {"a block-compressed part", {kPart}, "0"},
        {"a drawing and its models", {kDrawing, kPart, kAssembly}, "0,0,0"},
    };
    const int threadsBefore = ThreadCount();
    ASSERT_FALSE(LibraryMapped());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library, nullptr) << dlerror();
        EXPECT_EQ(ReadThrough(library, c.documents), c.results);
        ASSERT_EQ(dlclose(library), 0) << dlerror();
        EXPECT_FALSE(LibraryMapped()) << "something the library holds keeps it loaded";
        EXPECT_EQ(ThreadCount(), threadsBefore) << "a thread of the library still runs";
    }
}

}  // namespace
}  // namespace qmdl
