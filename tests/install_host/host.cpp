// A host of the installed library. It opens each document given, walks
// everything the reader API hands out, and checks that each object reaches
// its implementation through dynamic_cast across the shared library (and no
// other interface), that an object of its own passed in counts as none, and
// that every kind was reached. Exits 0 when all checks hold.
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "api/body_tessellation.h"
#include "api/component.h"
#include "api/component_tree.h"
#include "api/edge_tessellation.h"
#include "api/face_tessellation.h"
#include "api/part.h"
#include "api/part_tessellation.h"
#include "api/reader.h"
#include "api/visual_properties.h"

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

}  // namespace

int main(int argc, char** argv) {
    QMXIDLReader* reader = QMXIDLReader::CreateDLReader();
    Reach<QMXDLReader>(reader, "reader");
    for (int i = 1; i < argc; ++i) {
        QMXIDLDocument* document = nullptr;
        const QMXDLReader_FileLoadResult result = reader->OpenFile(QMXDLAPIString(argv[i]), &document);
        Check(result == QMXDLReader_FileLoad_OK && document, argv[i]);
        if (!document) continue;
        Reach<QMXDLDocument>(document, "document");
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
                             "part tessellation", "body", "face", "edge", "visual properties"})
        if (!reached.count(kind)) {
            ++failures;
            std::fprintf(stderr, "host: never reached: %s\n", kind);
        }
    std::printf("host: %zu kinds reached, %d failures\n", reached.size(), failures);
    return failures == 0 ? 0 : 1;
}
