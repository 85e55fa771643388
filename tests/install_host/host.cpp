// A host of the installed library, built on its compiler's default standard
// with the package's flags only. Called as
//   host <newer document> <saves of the newer document> <document>...
// it installs callbacks that refuse and then accept the newer document (a
// file version above the newest the library reads unasked) and reads its
// save history; then it opens each further document, walks everything the
// reader API hands out, and checks that each object reaches its
// implementation through dynamic_cast across the shared library (and no
// other interface), that an object of its own passed in counts as none, and
// that every kind was reached. Exits 0 when all checks hold.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <qmdlreader/api/body_tessellation.h>
#include <qmdlreader/api/component.h>
#include <qmdlreader/api/component_tree.h>
#include <qmdlreader/api/edge_tessellation.h>
#include <qmdlreader/api/face_tessellation.h>
#include <qmdlreader/api/part.h>
#include <qmdlreader/api/part_tessellation.h>
#include <qmdlreader/api/reader.h>
#include <qmdlreader/api/visual_properties.h>
#include <qmdlreader/document/disp_lists_doc.h>
#include <qmdlreader/document/host_callbacks.h>
#include <qmdlreader/document/version_history.h>

static_assert(__cplusplus >= 202002L, "the package gives its users the standard its headers need");

using namespace qmdl;

namespace {

int failures = 0;
std::set<std::string> reached;

void Check(bool ok, const char* what) {
    if (!ok) {
        ++failures;
        std::fprintf(stderr, "host: check failed: %s\n", what);
    }
}

// The object as its implementation; the kind counts as reached.
template <class Impl, class Interface>
Impl* Reach(Interface* object, const char* kind) {
    Impl* impl = dynamic_cast<Impl*>(object);
    Check(impl != nullptr, kind);
    if (impl) reached.insert(kind);
    return impl;
}

// A host's own visual properties, which the library must not take for one of
// its own.
class HostProperties : public QMXIDLVisualProperties {
public:
    bool IsLessThan(QMXIDLVisualProperties*) override { return false; }
    QMXDLAPIColor GetColor() override { return QMXDLAPIColor(0); }
    float GetTransparency() override { return 0; }
    float GetAmbient() override { return 0; }
    float GetDiffuse() override { return 0; }
    float GetSpecular() override { return 0; }
    float GetShininess() override { return 0; }
    float GetEmission() override { return 0; }
} host;

void WalkProperties(QMXIDLVisualProperties* properties) {
    if (!properties) return;
    Reach<QMXDLVisualProperties>(properties, "visual properties");
    Check(dynamic_cast<QMXIDLPart*>(properties) == nullptr, "visual properties are no part");
    Check(properties->IsLessThan(&host) == properties->IsLessThan(nullptr), "a host's object counts as none");
    const QMXDLAPIColor c = properties->GetColor();
    Check(c.red >= 0 && c.red < 256, "a colour");
}

void WalkPart(QMXIDLPart* part) {
    Reach<QMXDLPart>(part, "part");
    Check(dynamic_cast<QMXIDLComponent*>(part) == nullptr, "a part is no component");
    WalkProperties(part->GetVisualProperties(part->GetTessDataValue()));
    QMXIDLPartTessellation* tess = part->GetTessellation();
    if (!tess) return;
    Reach<QMXDLPartTessellation>(tess, "part tessellation");
    Check(tess->GetPart() == part, "the tessellation's part");
    for (int b = 0; b < tess->GetBodyCount(); ++b) {
        QMXIDLBodyTessellation* body = tess->GetBody(b);
        Reach<QMXDLBodyTessellation>(body, "body");
        Check(dynamic_cast<QMXIDLFaceTessellation*>(body) == nullptr, "a body is no face");
        WalkProperties(body->GetVisualProperties(-1));
        for (int f = 0; f < body->GetFaceCount(); ++f) {
            QMXIDLFaceTessellation* face = body->GetFace(f);
            Reach<QMXDLFaceTessellation>(face, "face");
            Check(face->GetBody() == body, "the face's body");
            long long sum = 0;
            for (int s = 0; s < face->GetStripCount(); ++s) sum += face->GetStripLengths()[s];
            Check(sum == face->GetVertexCount(), "the strips cover the vertices");
            Check(face->GetVertexCount() == 0 || (face->GetVertices() && face->GetNormals()), "vertices and normals");
            QMXIDLVisualProperties* props = face->GetVisualProperties(-1);
            WalkProperties(props);
            // With an object of the host's, the coordinates stored with the
            // face, as without properties.
            Check(face->GetTextureCoordinates(&host, false) == face->GetTextureCoordinates(nullptr, false),
                  "a host's object gives the stored coordinates");
            face->GetTextureCoordinates(props, true);
            face->ScaleToMillimetres();
        }
        for (int e = 0; e < body->GetEdgeCount(); ++e) {
            QMXIDLEdgeTessellation* edge = body->GetEdge(e);
            Reach<QMXDLEdgeTessellation>(edge, "edge");
            Check(dynamic_cast<QMXIDLBodyTessellation*>(edge) == nullptr, "an edge is no body");
            Check(edge->GetBody() == body && edge->GetFace1() != nullptr, "the edge's body and face");
            Check(edge->GetIndexCount() == 0 || edge->GetPoints() != nullptr, "the edge's points");
        }
    }
}

void WalkComponents(QMXIDLComponent* root) {
    // Without recursion: the tree comes from a file.
    std::vector<QMXIDLComponent*> todo{root};
    std::set<QMXIDLComponent*> seen;
    while (!todo.empty()) {
        QMXIDLComponent* component = todo.back();
        todo.pop_back();
        if (!seen.insert(component).second) continue;
        Reach<QMXDLComponent>(component, "component");
        Check(dynamic_cast<QMXIDLPart*>(component) == nullptr, "a component is no part");
        float matrix[16];
        component->GetTransform(matrix, true);
        Check(matrix[15] == 1.0f, "a transform");
        std::string name = static_cast<const char*>(component->GetName());
        std::string full = static_cast<const char*>(component->GetFullName());
        Check(full.find(name) != std::string::npos, "the name is part of the full name");
        WalkProperties(component->GetVisualProperties());
        if (QMXIDLPart* part = component->GetPart()) WalkPart(part);
        for (int i = 0; i < component->GetChildCount(); ++i) {
            QMXIDLComponent* child = component->GetChild(i);
            Check(child && child->GetParent() == component, "the child's parent");
            todo.push_back(child);
        }
    }
}

// The save history of an open document: present, oldest save first, its
// current version the last save's.
const moVersionHistory_c* History(QMXIDLDocument* document) {
    const auto* opened = dynamic_cast<QMXDLDocument*>(document);
    const CDispListsDoc* doc = opened ? opened->getDispListsDoc() : nullptr;
    const moVersionHistory_c* history = doc ? doc->getVersionHistory() : nullptr;
    Check(history != nullptr && history->getNumStates() > 0, "a save history");
    if (!history || history->getNumStates() == 0) return nullptr;
    reached.insert("save history");
    const int last = history->getState(history->getNumStates() - 1)->getVersion();
    Check(history->getCurrentVersion() == static_cast<DWORD>(last), "the history's current version is the last save's");
    return history;
}

// The host's answer to a file newer than the library.
class HostCallbacks : public QMDL_Callbacks {
public:
    bool open = false;
    int askedVersion = 0;
    int askedLatest = 0;

    bool FutureVersion_OpenAnyway(int fileVersion, int latestSupportedVersion) override {
        askedVersion = fileVersion;
        askedLatest = latestSupportedVersion;
        return open;
    }
};

// The newer document is refused by the library's own callbacks and by the
// host's while they refuse, read once they accept, refused again after the
// library's are back; read, its versions and saves are those written.
void OpenNewer(QMXIDLReader* reader, const char* path, int saves) {
    const int latest = reader->GetLatestSupportedVersion();
    QMXIDLDocument* document = nullptr;
    Check(reader->OpenFile(QMXDLAPIString(path), &document) == QMXDLReader_FileLoad_FutureVersionRefused,
          "the newer document is refused by default");
    HostCallbacks callbacks;
    SetQMDL_Callbacks(&callbacks);
    Check(&GetQMDL_Callbacks() == &callbacks, "the host's callbacks are current");
    Check(reader->OpenFile(QMXDLAPIString(path), &document) == QMXDLReader_FileLoad_FutureVersionRefused &&
              !document,
          "the newer document is refused by the host");
    Check(callbacks.askedVersion > latest && callbacks.askedLatest == latest, "the host is asked with both versions");
    callbacks.open = true;
    Check(reader->OpenFile(QMXDLAPIString(path), &document) == QMXDLReader_FileLoad_OK && document,
          "the newer document is read when the host accepts it");
    if (document) {
        reached.insert("newer document");
        Check(document->GetVersion() == static_cast<DWORD>(callbacks.askedVersion), "the newer document's version");
        if (const moVersionHistory_c* history = History(document)) {
            Check(history->getNumStates() == saves, "the newer document's saves");
            Check(history->getCurrentVersion() == document->GetVersion(), "the last save wrote the file's version");
        }
    }
    SetQMDL_Callbacks(nullptr);
    Check(&GetQMDL_Callbacks() != &callbacks, "the library's callbacks are back");
    Check(reader->OpenFile(QMXDLAPIString(path), &document) == QMXDLReader_FileLoad_FutureVersionRefused,
          "the newer document is refused again");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: host <newer document> <saves> <document>...\n");
        return 2;
    }
    QMXIDLReader* reader = QMXIDLReader::CreateDLReader();
    Reach<QMXDLReader>(reader, "reader");
    OpenNewer(reader, argv[1], std::atoi(argv[2]));
    for (int i = 3; i < argc; ++i) {
        QMXIDLDocument* document = nullptr;
        const QMXDLReader_FileLoadResult result = reader->OpenFile(QMXDLAPIString(argv[i]), &document);
        Check(result == QMXDLReader_FileLoad_OK && document, argv[i]);
        if (!document) continue;
        Reach<QMXDLDocument>(document, "document");
        if (document->IsPart()) History(document);
        if (QMXDLAPICamera* camera = document->GetCamera()) {
            reached.insert("camera");
            Check(camera->GetWidth() > 0, "the camera's width");
        }
        QMXIDLComponentTree* tree = document->GetComponentTree();
        if (!tree) continue;
        Reach<QMXDLComponentTree>(tree, "component tree");
        Check(dynamic_cast<QMXIDLComponent*>(tree) == nullptr, "a tree is no component");
        if (QMXIDLPart* part = tree->GetPart()) WalkPart(part);
        if (QMXIDLComponent* root = tree->GetRootComponent()) WalkComponents(root);
    }
    QMXIDLReader::DestroyDLReader(reader);
    for (const char* kind : {"reader", "document", "camera", "component tree", "component", "part",
                             "part tessellation", "body", "face", "edge", "visual properties", "newer document",
                             "save history"})
        if (!reached.count(kind)) {
            ++failures;
            std::fprintf(stderr, "host: never reached: %s\n", kind);
        }
    std::printf("host: %zu kinds reached, %d failures\n", reached.size(), failures);
    return failures == 0 ? 0 : 1;
}
