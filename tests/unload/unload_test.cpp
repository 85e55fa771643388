// A host that loads the shared library at run time, reads documents and
// unloads it: afterwards the library is no longer mapped, none of its
// threads runs, no file it opened is still open, and (in the sanitizer
// build) nothing it allocated is left behind. The program links nothing of
// the library; it finds the entry points by their symbol names, as a host
// that loads a plug-in does, and calls the rest through the interfaces.
#include <gtest/gtest.h>

#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <qmdlreader/api/annotation_node.h>
#include <qmdlreader/api/body_tessellation.h>
#include <qmdlreader/api/component.h>
#include <qmdlreader/api/component_tree.h>
#include <qmdlreader/api/drawing.h>
#include <qmdlreader/api/face_tessellation.h>
#include <qmdlreader/api/part.h>
#include <qmdlreader/api/part_tessellation.h>
#include <qmdlreader/api/reader.h>

#include "unload/host_process.h"

namespace qmdl {
namespace {

constexpr const char* kLibrary = QMDL_LIBRARY;
// The sample part stores its display lists block-compressed ("__ZLB"), which
// starts the decompression pool's worker; the sample assembly is plain.
constexpr const char* kPart = QMDL_SAMPLE_DOCUMENT;
constexpr const char* kAssembly = QMDL_SAMPLE_ASSEMBLY;
constexpr const char* kDrawing = QMDL_SAMPLE_DRAWING;
const std::string kUnloadDir = QMDL_UNLOAD_DIR;

// The library while it is loaded, and its entry points.
class Library {
public:
    Library() : m_handle(dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL)) {
        if (!m_handle) return;
        create = reinterpret_cast<QMXIDLReader* (*)()>(dlsym(m_handle, "_ZN4qmdl12QMXIDLReader14CreateDLReaderEv"));
        destroy = reinterpret_cast<void (*)(QMXIDLReader*)>(
            dlsym(m_handle, "_ZN4qmdl12QMXIDLReader15DestroyDLReaderEPS0_"));
        m_makePath =
            reinterpret_cast<void (*)(void*, const char*)>(dlsym(m_handle, "_ZN4qmdl14QMXDLAPIStringC1EPKc"));
        m_dropPath = reinterpret_cast<void (*)(void*)>(dlsym(m_handle, "_ZN4qmdl14QMXDLAPIStringD1Ev"));
        setCodePage = reinterpret_cast<bool (*)(const char*)>(dlsym(m_handle, "_ZN4qmdl15SetAnsiCodePageEPKc"));
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    ~Library() {
        if (m_handle) dlclose(m_handle);
    }

    bool loaded() const { return m_handle != nullptr; }
    bool complete() const { return create && destroy && m_makePath && m_dropPath; }
    // Answers dlclose's result; the library is no longer this object's.
    int unload() {
        void* handle = m_handle;
        m_handle = nullptr;
        return dlclose(handle);
    }

    // Opens the document with the reader; *document as OpenFile sets it.
    int open(QMXIDLReader& reader, const std::string& path, QMXIDLDocument** document) const {
        alignas(QMXDLAPIString) unsigned char text[sizeof(QMXDLAPIString)];
        m_makePath(text, path.c_str());
        const int result = static_cast<int>(reader.OpenFile(*reinterpret_cast<QMXDLAPIString*>(text), document));
        m_dropPath(text);
        return result;
    }

    QMXIDLReader* (*create)() = nullptr;
    void (*destroy)(QMXIDLReader*) = nullptr;
    bool (*setCodePage)(const char*) = nullptr;

private:
    void* m_handle;
    void (*m_makePath)(void*, const char*) = nullptr;
    void (*m_dropPath)(void*) = nullptr;
};

// What a read of one document shows through the interfaces: the result,
// the kind and counts of what the document holds.
struct Reading {
    int result = -1;
    bool part = false, assembly = false, drawing = false;
    int components = 0, parts = 0, bodies = 0, faces = 0, edges = 0;
    long long vertices = 0;
    int sheets = 0, models = 0, annotations = 0;

    auto fields() const {
        return std::tie(result, part, assembly, drawing, components, parts, bodies, faces, edges, vertices, sheets,
                        models, annotations);
    }
    bool operator==(const Reading& other) const { return fields() == other.fields(); }
};

void PrintTo(const Reading& r, std::ostream* out) {
    *out << "{result " << r.result << ", part/assembly/drawing " << r.part << r.assembly << r.drawing
         << ", components " << r.components << ", parts " << r.parts << ", bodies " << r.bodies << ", faces "
         << r.faces << ", edges " << r.edges << ", vertices " << r.vertices << ", sheets " << r.sheets
         << ", models " << r.models << ", annotations " << r.annotations << "}";
}

// Counts what a document hands out, each component and part once, without
// recursion.
class Counter {
public:
    explicit Counter(Reading& reading) : m_r(reading) {}

    void document(QMXIDLDocument& d) {
        m_r.part = d.IsPart();
        m_r.assembly = d.IsAssembly();
        m_r.drawing = d.IsDrawing();
        if (QMXIDLComponentTree* tree = d.GetComponentTree()) componentTree(*tree);
        if (QMXIDLDrawing* drawing = d.GetDrawing()) {
            m_r.sheets = drawing->GetSheetCount();
            m_r.models = drawing->GetModelCount();
            for (int i = 0; i < m_r.models; ++i)
                if (QMXIDLComponentTree* model = drawing->GetModel(i)) componentTree(*model);
        }
        if (QMXIDLAnnotationNode* root = d.GetAnnotations()) annotations(*root);
    }

private:
    void componentTree(QMXIDLComponentTree& tree) {
        if (QMXIDLPart* p = tree.GetPart()) part(*p);
        std::vector<QMXIDLComponent*> todo{tree.GetRootComponent()};
        while (!todo.empty()) {
            QMXIDLComponent* c = todo.back();
            todo.pop_back();
            if (!c || !m_components.insert(c).second) continue;
            ++m_r.components;
            if (QMXIDLPart* p = c->GetPart()) part(*p);
            for (int i = 0; i < c->GetChildCount(); ++i) todo.push_back(c->GetChild(i));
        }
    }

    void part(QMXIDLPart& p) {
        if (!m_parts.insert(&p).second) return;
        ++m_r.parts;
        QMXIDLPartTessellation* tess = p.GetTessellation();
        if (!tess) return;
        for (int b = 0; b < tess->GetBodyCount(); ++b) {
            QMXIDLBodyTessellation* body = tess->GetBody(b);
            ++m_r.bodies;
            m_r.faces += body->GetFaceCount();
            m_r.edges += body->GetEdgeCount();
            for (int f = 0; f < body->GetFaceCount(); ++f) m_r.vertices += body->GetFace(f)->GetVertexCount();
        }
    }

    void annotations(QMXIDLAnnotationNode& root) {
        std::vector<QMXIDLAnnotationNodeBase*> todo{&root};
        while (!todo.empty()) {
            QMXIDLAnnotationNodeBase* a = todo.back();
            todo.pop_back();
            ++m_r.annotations;
            if (auto* node = dynamic_cast<QMXIDLAnnotationNode*>(a))
                for (int i = 0; i < node->GetChildCount(); ++i) todo.push_back(node->GetChild(i));
        }
    }

    Reading& m_r;
    std::set<QMXIDLComponent*> m_components;
    std::set<QMXIDLPart*> m_parts;
};

Reading Read(const Library& library, QMXIDLReader& reader, const std::string& path) {
    Reading r;
    QMXIDLDocument* document = nullptr;
    r.result = library.open(reader, path, &document);
    if (document) Counter(r).document(*document);
    return r;
}

// Opens each document with a reader of its own, through the loaded library.
// Answers the result codes, comma-separated.
std::string ReadThrough(const Library& library, std::initializer_list<const char*> documents) {
    if (!library.complete()) return "missing entry point";
    std::string results;
    for (const char* document : documents) {
        QMXIDLReader* reader = library.create();
        const int result = Read(library, *reader, document).result;
        library.destroy(reader);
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
        // The code page of narrow text the host chooses first, if any: the
        // library then holds that page's converter until it is unloaded.
        const char* codePage = nullptr;
    } cases[] = {
        {"nothing read", {}, ""},
        {"a plain assembly", {kAssembly}, "0"},
        {"a block-compressed part", {kPart}, "0"},
        {"a drawing and its models", {kDrawing, kPart, kAssembly}, "0,0,0"},
        {"a part read in a code page of the host's", {kPart}, "0", "CP932"},
    };
    const int threadsBefore = ThreadsBeforeLoading();
    ASSERT_FALSE(LibraryMapped());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Library library;
        ASSERT_TRUE(library.loaded()) << dlerror();
        if (c.codePage) {
            ASSERT_NE(library.setCodePage, nullptr);
            EXPECT_TRUE(library.setCodePage(c.codePage));
        }
        EXPECT_EQ(ReadThrough(library, c.documents), c.results);
        ASSERT_EQ(library.unload(), 0) << dlerror();
        EXPECT_FALSE(LibraryMapped()) << "something the library holds keeps it loaded";
        EXPECT_EQ(SettledThreadCount(threadsBefore), threadsBefore) << "a thread of the library still runs";
    }
}

// Every kind of document, in both containers and both stream forms; the
// drawings open the part and assembly files they reference.
std::vector<std::string> EveryKind() {
    std::vector<std::string> paths{kPart, kAssembly, kDrawing};
    for (const char* name : {"part-plain.kvtprt", "part-zip.kvtprt", "part-zip-zlb.kvtprt", "assembly-zlb.kvtasm",
                             "assembly-zip.kvtasm", "drawing-zip.kvtdrw", "drawing-zlb.kvtdrw"})
        paths.push_back(kUnloadDir + "/" + name);
    return paths;
}

constexpr int kThreads = 8;
constexpr int kLoads = 100;
// Each thread reads this many of the documents, so that each document is
// open on several threads at a time.
constexpr std::size_t kReadsPerThread = 5;

// A host that loads the library, reads every kind of document on many
// threads at once, unloads it while nothing is open, and does it again, a
// hundred times in one process. Each thread has its reader, created, used
// and destroyed there, and reads documents in turn from one of its own on.
// Each read shows what a read of that file on one thread alone showed.
TEST(UnloadedLibrary, HundredLoadsReadingOnManyThreads) {
    const std::vector<std::string> documents = EveryKind();
    const int threadsBefore = ThreadsBeforeLoading();
    const std::map<int, std::string> descriptorsBefore = OpenDescriptors();
    ASSERT_FALSE(LibraryMapped());

    std::vector<Reading> expected;
    {
        Library library;
        ASSERT_TRUE(library.loaded()) << dlerror();
        ASSERT_TRUE(library.complete());
        QMXIDLReader* reader = library.create();
        for (const std::string& path : documents) {
            expected.push_back(Read(library, *reader, path));
            EXPECT_EQ(expected.back().result, 0) << path;
        }
        library.destroy(reader);
        ASSERT_EQ(library.unload(), 0) << dlerror();
    }
    ASSERT_FALSE(LibraryMapped());

    for (int load = 0; load < kLoads; ++load) {
        SCOPED_TRACE("load " + std::to_string(load + 1));
        Library library;
        ASSERT_TRUE(library.loaded()) << dlerror();
        ASSERT_TRUE(library.complete());
        std::vector<std::vector<Reading>> readings(kThreads);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&library, &documents, &readings, t] {
                QMXIDLReader* reader = library.create();
                for (std::size_t i = 0; i < kReadsPerThread; ++i)
                    readings[t].push_back(Read(library, *reader, documents[(t + i) % documents.size()]));
                library.destroy(reader);
            });
        for (std::thread& thread : threads) thread.join();
        ASSERT_EQ(library.unload(), 0) << dlerror();

        bool same = true;
        for (int t = 0; t < kThreads; ++t)
            for (std::size_t i = 0; i < kReadsPerThread; ++i) {
                const std::size_t d = (t + i) % documents.size();
                EXPECT_EQ(readings[t][i], expected[d]) << documents[d] << " on thread " << t;
                same = same && readings[t][i] == expected[d];
            }
        ASSERT_FALSE(LibraryMapped()) << "something the library holds keeps it loaded";
        ASSERT_EQ(SettledThreadCount(threadsBefore), threadsBefore) << "a thread of the library still runs";
        ASSERT_EQ(OpenDescriptors(), descriptorsBefore) << "a file the library opened is still open";
        ASSERT_TRUE(same);
    }
}

// A reader belongs to one thread at a time, not to the thread that made it:
// each document is read on a thread of its own that then ends, and the
// readers, with what they read, are destroyed afterwards on the host's main
// thread, before it unloads the library.
TEST(UnloadedLibrary, ReadersOutliveTheThreadsThatRead) {
    const std::vector<std::string> documents = EveryKind();
    const int threadsBefore = ThreadsBeforeLoading();
    const std::map<int, std::string> descriptorsBefore = OpenDescriptors();
    ASSERT_FALSE(LibraryMapped());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Library library;
        ASSERT_TRUE(library.loaded()) << dlerror();
        ASSERT_TRUE(library.complete());
        std::vector<QMXIDLReader*> readers(documents.size(), nullptr);
        std::vector<Reading> readings(documents.size());
        for (std::size_t d = 0; d < documents.size(); ++d)
            std::thread([&, d] {
                readers[d] = library.create();
                readings[d] = Read(library, *readers[d], documents[d]);
            }).join();
        for (std::size_t d = 0; d < documents.size(); ++d) {
            EXPECT_EQ(readings[d].result, 0) << documents[d];
            library.destroy(readers[d]);
        }
        ASSERT_EQ(library.unload(), 0) << dlerror();
        EXPECT_FALSE(LibraryMapped()) << "something the library holds keeps it loaded";
        EXPECT_EQ(SettledThreadCount(threadsBefore), threadsBefore) << "a thread of the library still runs";
        EXPECT_EQ(OpenDescriptors(), descriptorsBefore) << "a file the library opened is still open";
    }
}

}  // namespace
}  // namespace qmdl
