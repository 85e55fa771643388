// Documents written by another writer (write_documents.py, made from the
// byte layouts alone) open through the installed reader API and restore what
// their writer meant, as its expectations file says. Only the installed
// headers are used, and only the shared library is linked.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <qmdlreader/api/component.h>
#include <qmdlreader/api/component_tree.h>
#include <qmdlreader/api/document.h>
#include <qmdlreader/api/edge_tessellation.h>
#include <qmdlreader/api/face_tessellation.h>
#include <qmdlreader/api/body_tessellation.h>
#include <qmdlreader/api/part.h>
#include <qmdlreader/api/part_tessellation.h>
#include <qmdlreader/api/reader.h>
#include <qmdlreader/api/visual_properties.h>
#include <qmdlreader/document/date_code_history.h>
#include <qmdlreader/document/disp_lists_doc.h>
#include <qmdlreader/document/file_load_result.h>
#include <qmdlreader/document/host_callbacks.h>
#include <qmdlreader/document/named_transform_record.h>
#include <qmdlreader/document/stamp.h>
#include <qmdlreader/document/version_history.h>

namespace {

using namespace qmdl;

// Visual properties as the reader API shows them.
struct ExpectedProperties {
    // Set only when all nine numbers of a "vp" line parse. While it is false, ExpectProperties
    // wants a null pointer for this key.
    bool present = false;
    // The argument given to GetVisualProperties. It stays -1 when the expectations hold no "vp"
    // line for the owner, so the lookup is still made and must come back null.
    int key = -1;
    int red = 0, green = 0, blue = 0;
    // transparency, ambient, diffuse, specular, shininess, emission
    float factors[6] = {};
};

// One face as flat arrays: three floats per vertex in vertices and normals, cut into strips by the
// lengths in strips. Lengths 4 and 3 make 7 vertices and so 21 floats, which ExpectTessellation
// requires before it compares any of them.
struct ExpectedFace {
    bool flag = false;
    ExpectedProperties properties;
    std::vector<int> strips;
    std::vector<float> vertices;
    std::vector<float> normals;
    std::vector<float> uv;  // empty: none stored
    // The coordinates handed out for the face's own properties and for the
    // model's, [0] plain and [1] transformed; empty: null.
    std::vector<float> uvOwn[2];
    // Looked up with the part's properties for key 1.
    std::vector<float> uvModel[2];
    // Looked up with the body's properties for key -1.
    std::vector<float> uvBody[2];
};

// An edge between faces of the same body, given by their indexes in that body. The offsets count
// floats, not vertices, in the first face's vertex array: the third vertex is offset 6.
struct ExpectedEdge {
    int face1 = 0;
    int face2 = -1;  // -1: none
    std::vector<int> offsets;
};

struct ExpectedBody {
    bool flag = false;
    ExpectedProperties properties;
    std::vector<ExpectedFace> faces;
    std::vector<ExpectedEdge> edges;
};

struct ExpectedPart {
    int tessValue = -1;
    ExpectedProperties properties;
    std::vector<ExpectedBody> bodies;
};

// One entry of the assembly's component list. The entries must stand in the order of getRoots(),
// since ExpectAssembly pairs the two by index, and that list holds components that have a parent
// as well.
struct ExpectedComponent {
    std::string name;
    // Empty when the expectations give "-". It is both the configuration name of the component and
    // the name of its part.
    std::string model;
    std::string parent;  // "-" for none
    bool flag = false;
    int state = -1;
    std::vector<std::string> children;
    // Sixteen values in metres, with the translation at 12 to 14.
    std::vector<double> transform;
    ExpectedProperties properties;
    // Cleared by a "nopart" line; GetPart() must then return null and the tessellation checks are
    // passed over.
    bool hasPart = true;
    ExpectedPart part;
};

struct ExpectedSave {
    int version = 0;
    long long time = 0;
    int currentDateCode = 0;
    // Filled by a separate "savecodes" line, which names the save by its index. Without such a
    // line the save is expected to have a list of codes with nothing in it.
    std::vector<int> dateCodes;
};

// What the document holds besides its model.
struct ExpectedDocumentData {
    // Set by the "history" line alone. Without it ExpectDocumentData checks nothing, even if
    // pictures or configuration were given.
    bool present = false;
    unsigned dlVersion = 0;
    int historyCode = 0;
    std::vector<ExpectedSave> saves;
    std::size_t pictures = 0;
    std::string configuration;
    std::size_t textures = 0;
    bool setFlag = false;
    // Record counts in the order listA, listB, listC.
    unsigned namedTransforms[3] = {};
};

struct ExpectedDocument {
    bool future = false;  // newer than the reader: opened only when the host accepts
    bool disputed = false;  // read otherwise by the reader than by the writer
    ExpectedDocumentData data;
    std::string file;
    // Chooses which run of ExpectDocuments takes the document; it is not compared with anything
    // the reader returns.
    bool wideArrays = false;
    // Compared with the return value of OpenFile. Anything but the OK code ends the checks there,
    // so the model expectations of such a document are not looked at.
    int result = 0;
    std::string kind;
    unsigned version = 0;
    // Eleven values. ExpectCamera compares the first nine; the width and height are held to the
    // constants of ExpectCameraSize instead.
    std::vector<double> camera;  // position, target, up, width, height
    ExpectedPart part;  // a part document's
    std::vector<ExpectedComponent> components;
};

// The writer's poorly compressing floats, made again: "generated SEED" for
// n values.
std::vector<float> Generated(unsigned seed, std::size_t n) {
    // Held in 64 bits so that the product below cannot overflow: the multiplier is under 2^31 and
    // the seed under 2^32.
    std::uint64_t x = seed;
    std::vector<float> out;
    for (std::size_t k = 0; k < n; ++k) {
        x = (1103515245u * x + 12345u) % (std::uint64_t{1} << 31);
        // The top 23 of the 31 bits become a value from -0.5 up to but not including 0.5. Such a
        // value fits a float exactly, so the tests can compare with ==. Seed 1 gives x =
        // 1103527590, shifted 4310654, and so about 0.01387.
        out.push_back(static_cast<float>(static_cast<double>(x >> 8) / double(1 << 23) - 0.5));
    }
    return out;
}

// A list of floats, or "generated SEED" for 3 x vertices values.
std::vector<float> ReadFloats(std::istringstream& in, const std::vector<int>& strips) {
    // Taken as words first, because the first one decides whether the line is a list of numbers or
    // a request to generate them.
    std::vector<std::string> words;
    std::string w;
    while (in >> w) {
        words.push_back(w);
    }
    // A plain list of two numbers cannot be mistaken for this form, as its first word would have
    // to be "generated".
    if (words.size() == 2 && words[0] == "generated") {
        std::size_t vertices = 0;
        // The strip lengths give the size of the generated array, so the face's strips must have
        // been read by now. Lengths 4 and 3 ask for 21 values.
        for (int s : strips) {
            vertices += static_cast<std::size_t>(s);
        }
        return Generated(static_cast<unsigned>(std::stoul(words[1])), 3 * vertices);
    }
    std::vector<float> values;
    for (const std::string& word : words) {
        // Parsed straight to float, so the decimal text is rounded once. ExpectFloats compares
        // exactly and would notice a value that is off by one bit.
        values.push_back(std::strtof(word.c_str(), nullptr));
    }
    return values;
}

// Reads up to the end of the line or the first word that is not a T. A line with nothing left
// gives an empty vector, which several expectations use to mean "none".
template <typename T>
std::vector<T> ReadValues(std::istringstream& in) {
    std::vector<T> values;
    T v;
    while (in >> v) {
        values.push_back(v);
    }
    return values;
}

// The first word of each line says what it describes, and the line belongs to the item of the
// right kind added last. The order is therefore binding: document, then component in an assembly,
// then body, then face, then the face's arrays; back() on a still empty list is undefined. A file
// that cannot be opened yields no documents, which ExpectDocuments reports through its count.
std::vector<ExpectedDocument> ReadExpectations() {
    std::ifstream file(std::string(QMDL_INTEROP_DIR) + "/expectations.txt");
    std::vector<ExpectedDocument> documents;
    // The part that body, face and edge lines go to. It points into the vectors below, whose
    // elements may move on push_back, so it must be set again after each new document or
    // component.
    ExpectedPart* part = nullptr;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key == "document") {
            ExpectedDocument d;
            std::string arrays;
            in >> d.file >> arrays >> d.result >> d.kind >> d.version;
            // Any other word counts as narrow.
            d.wideArrays = arrays == "wide";
            documents.push_back(d);
            // Until a component line follows, the geometry belongs to the document's own part.
            part = &documents.back().part;
        } else if (key == "component") {
            ExpectedComponent c;
            int flag = 0;
            std::size_t children = 0;
            in >> c.name >> c.model >> c.parent >> flag >> c.state >> children;
            c.flag = flag != 0;
            if (c.model == "-") {
                c.model.clear();
            }
            c.children = ReadValues<std::string>(in);
            // Shows a child name that was lost or split at a blank, with the offending line in the
            // message.
            EXPECT_EQ(c.children.size(), children) << line;
            documents.back().components.push_back(c);
            part = &documents.back().components.back().part;
        } else if (key == "transform") {
            documents.back().components.back().transform = ReadValues<double>(in);
        } else if (key == "body") {
            ExpectedBody b;
            int flag = 0;
            std::size_t faces = 0;
            in >> flag >> faces;
            b.flag = flag != 0;
            part->bodies.push_back(b);
        } else if (key == "face") {
            ExpectedFace f;
            int flag = 0;
            std::string strips;
            in >> flag >> strips;
            f.flag = flag != 0;
            f.strips = ReadValues<int>(in);
            part->bodies.back().faces.push_back(f);
        } else if (key == "vertices") {
            ExpectedFace& f = part->bodies.back().faces.back();
            // Passes the strips read from the face line, which the "generated" form needs to know
            // its length.
            f.vertices = ReadFloats(in, f.strips);
        } else if (key == "normals") {
            ExpectedFace& f = part->bodies.back().faces.back();
            f.normals = ReadFloats(in, f.strips);
        } else if (key == "uv") {
            part->bodies.back().faces.back().uv = ReadValues<float>(in);
        } else if (key == "uvfor") {
            std::string source;
            // Used as an index into a pair of lists, so it must be 0 (plain) or 1 (transformed). A
            // source other than "own" or "model" is taken as the body.
            int transform = 0;
            in >> source >> transform;
            ExpectedFace& f = part->bodies.back().faces.back();
            (source == "own" ? f.uvOwn : source == "model" ? f.uvModel : f.uvBody)[transform] =
                ReadValues<float>(in);
        } else if (key == "edge") {
            ExpectedEdge e;
            in >> e.face1 >> e.face2;
            e.offsets = ReadValues<int>(in);
            part->bodies.back().edges.push_back(e);
        } else if (key == "history") {
            ExpectedDocumentData& d = documents.back().data;
            unsigned fileVersion = 0;
            std::size_t n = 0;
            in >> fileVersion >> d.dlVersion >> n >> d.historyCode;
            // Each save is one word of three numbers joined by colons: "5:1000:7" is version 5,
            // time 1000 and current date code 7.
            for (const std::string& save : ReadValues<std::string>(in)) {
                ExpectedSave e;
                // Takes up the single separator character; its value is not looked at.
                char colon = 0;
                std::istringstream fields(save);
                fields >> e.version >> colon >> e.time >> colon >> e.currentDateCode;
                d.saves.push_back(e);
            }
            EXPECT_EQ(d.saves.size(), n) << line;
            d.present = true;
        } else if (key == "pictures") {
            in >> documents.back().data.pictures;
        } else if (key == "savecodes") {
            std::size_t i = 0;
            in >> i;
            // The save must already exist, so the history line comes first. An index outside the
            // list throws std::out_of_range instead of writing past the end.
            documents.back().data.saves.at(i).dateCodes = ReadValues<int>(in);
        } else if (key == "docdata") {
            ExpectedDocumentData& d = documents.back().data;
            int flag = 0;
            in >> d.configuration >> d.textures >> flag >> d.namedTransforms[0] >> d.namedTransforms[1] >>
                d.namedTransforms[2];
            d.setFlag = flag != 0;
        } else if (key == "disputed") {
            documents.back().disputed = true;
        } else if (key == "future") {
            documents.back().future = true;
        } else if (key == "nopart") {
            documents.back().components.back().hasPart = false;
        } else if (key == "camera") {
            documents.back().camera = ReadValues<double>(in);
        } else if (key == "tessvalue") {
            in >> part->tessValue;
        } else if (key == "vp") {
            ExpectedProperties v;
            std::string where, values;
            in >> where >> v.key;
            // The rest of the line goes to a stream of its own, so that a line without the nine
            // numbers leaves present false while its key is kept. That is how a key expected to
            // have no properties is written down.
            std::getline(in, values);
            std::istringstream numbers(values);
            float ambient = 0, diffuse = 0, specular = 0, shininess = 0, transparency = 0, emission = 0;
            v.present = static_cast<bool>(numbers >> v.red >> v.green >> v.blue >> ambient >> diffuse >>
                                          specular >> shininess >> transparency >> emission);
            // Reordered from the order in the line, where transparency comes fifth, to the order
            // ExpectProperties reads. Line values 0.1 to 0.6 are stored as 0.5, 0.1, 0.2, 0.3,
            // 0.4, 0.6.
            const float factors[6] = {transparency, ambient, diffuse, specular, shininess, emission};
            std::copy(factors, factors + 6, v.factors);
            if (where == "part") {
                part->properties = v;
            } else if (where == "body") {
                part->bodies.back().properties = v;
            } else if (where == "face") {
                part->bodies.back().faces.back().properties = v;
            } else {
                // Any other word means the component read last, so one must have been read.
                documents.back().components.back().properties = v;
            }
        }
    }
    return documents;
}

// Copies the characters, so comparisons look at text rather than addresses and the result does not
// depend on how long the API string lives.
std::string Text(const QMXDLAPIString& s) { return static_cast<const char*>(s); }

// The pointer carries no length: as many values are read as are expected, so callers should check
// the counts first. The comparison is exact. A null pointer fails even for an empty list, and the
// ASSERT leaves only this helper, not its caller.
void ExpectFloats(const float* actual, const std::vector<float>& expected, const char* what) {
    ASSERT_NE(actual, nullptr) << what;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i], expected[i]) << what << " [" << i << "]";
    }
}

// Absent properties are a positive expectation: the lookup must give null, not an object with
// default values.
void ExpectProperties(QMXIDLVisualProperties* actual, const ExpectedProperties& want, const char* what) {
    SCOPED_TRACE(what);
    if (!want.present) {
        EXPECT_EQ(actual, nullptr);
        return;
    }
    ASSERT_NE(actual, nullptr);
    const QMXDLAPIColor color = actual->GetColor();
    EXPECT_EQ(color.red, want.red);
    EXPECT_EQ(color.green, want.green);
    EXPECT_EQ(color.blue, want.blue);
    EXPECT_EQ(actual->GetTransparency(), want.factors[0]);
    EXPECT_EQ(actual->GetAmbient(), want.factors[1]);
    EXPECT_EQ(actual->GetDiffuse(), want.factors[2]);
    EXPECT_EQ(actual->GetSpecular(), want.factors[3]);
    EXPECT_EQ(actual->GetShininess(), want.factors[4]);
    EXPECT_EQ(actual->GetEmission(), want.factors[5]);
}

// Checks the links between edges and faces by address: an edge must return the very objects that
// GetFace returns. The caller has compared the face counts before, so the indexes mean the same on
// both sides.
void ExpectEdges(QMXIDLBodyTessellation* body, const ExpectedBody& want) {
    ASSERT_EQ(body->GetEdgeCount(), static_cast<int>(want.edges.size()));
    for (int e = 0; e < body->GetEdgeCount(); ++e) {
        SCOPED_TRACE("edge " + std::to_string(e));
        const ExpectedEdge& w = want.edges[e];
        QMXIDLEdgeTessellation* edge = body->GetEdge(e);
        ASSERT_NE(edge, nullptr);
        EXPECT_EQ(edge->GetFace1(), body->GetFace(w.face1));
        EXPECT_EQ(edge->GetFace2(), w.face2 < 0 ? nullptr : body->GetFace(w.face2));
        ASSERT_EQ(edge->GetIndexCount(), static_cast<int>(w.offsets.size()));
        // Edge points are compared with the first face's vertices, since the offsets refer to that
        // face. Offset 6 covers floats 6, 7 and 8.
        const std::vector<float>& vertices = want.faces[w.face1].vertices;
        for (int k = 0; k < edge->GetIndexCount(); ++k) {
            EXPECT_EQ(edge->GetIndices()[k], w.offsets[k]);
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(edge->GetPoints()[3 * k + c], vertices[w.offsets[k] + c]);
            }
        }
    }
    // The index one past the last must give null; in a body without edges that is index 0.
    EXPECT_EQ(body->GetEdge(body->GetEdgeCount()), nullptr);
}

// Unlike ExpectFloats, this allows a difference of 1e-5 and takes an empty list to mean that null
// must be returned.
void ExpectCoordinates(const float* actual, const std::vector<float>& want, const char* what) {
    SCOPED_TRACE(what);
    if (want.empty()) {
        EXPECT_EQ(actual, nullptr);
        return;
    }
    ASSERT_NE(actual, nullptr);
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(actual[i], want[i], 1e-5) << "[" << i << "]";
    }
}

// Walks part, bodies and faces in step with the expectations. Counts are asserted before each
// loop, so that neither side is indexed past its end. It expects vertices in metres and must
// therefore run before anything calls ScaleToMillimetres on the part.
void ExpectTessellation(QMXIDLPart* part, const ExpectedPart& want) {
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->GetTessDataValue(), want.tessValue);
    ExpectProperties(part->GetVisualProperties(want.properties.key), want.properties, "part");
    const std::vector<ExpectedBody>& bodies = want.bodies;
    QMXIDLPartTessellation* tess = part->GetTessellation();
    ASSERT_NE(tess, nullptr);
    ASSERT_EQ(tess->GetBodyCount(), static_cast<int>(bodies.size()));
    for (int b = 0; b < tess->GetBodyCount(); ++b) {
        SCOPED_TRACE("body " + std::to_string(b));
        QMXIDLBodyTessellation* body = tess->GetBody(b);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->HasBodyFlag(), bodies[b].flag);
        ExpectProperties(body->GetVisualProperties(bodies[b].properties.key), bodies[b].properties, "body");
        ASSERT_EQ(body->GetFaceCount(), static_cast<int>(bodies[b].faces.size()));
        ExpectEdges(body, bodies[b]);
        for (int f = 0; f < body->GetFaceCount(); ++f) {
            SCOPED_TRACE("face " + std::to_string(f));
            // From here on want is the face and hides the parameter of the same name, which is the
            // whole part.
            const ExpectedFace& want = bodies[b].faces[f];
            QMXIDLFaceTessellation* face = body->GetFace(f);
            ASSERT_NE(face, nullptr);
            EXPECT_EQ(face->HasFaceFlag(), want.flag);
            ExpectProperties(face->GetVisualProperties(want.properties.key), want.properties, "face");
            ASSERT_EQ(face->GetStripCount(), static_cast<int>(want.strips.size()));
            // Sum of the strip lengths, which must equal the vertex count: the strips share no
            // vertices in the array.
            int total = 0;
            for (int s = 0; s < face->GetStripCount(); ++s) {
                EXPECT_EQ(face->GetStripLengths()[s], want.strips[s]);
                total += want.strips[s];
            }
            ASSERT_EQ(face->GetVertexCount(), total);
            // Tests the expectations themselves, so that ExpectFloats reads no more than three
            // floats per vertex from the reader's array.
            ASSERT_EQ(want.vertices.size(), static_cast<std::size_t>(3 * total));
            ExpectFloats(face->GetVertices(), want.vertices, "vertices");
            ExpectFloats(face->GetNormals(), want.normals, "normals");
            // Offsets count floats and run on without gaps: 0, 3, 6 and so on.
            for (int k = 0; k < total; ++k) {
                EXPECT_EQ(face->GetVertexOffsets()[k], 3 * k);
            }
            // Without properties and without transform the face hands out the coordinates as
            // stored, or null when it has none.
            float* uv = face->GetTextureCoordinates(nullptr, false);
            if (want.uv.empty()) {
                EXPECT_EQ(uv, nullptr);
            } else {
                ExpectFloats(uv, want.uv, "texture coordinates");
            }
            // The same face is asked for coordinates on behalf of its own, the part's and the
            // body's properties. Own properties that are expected to be absent are passed on as
            // null, the same request as the one above.
            QMXIDLVisualProperties* own = face->GetVisualProperties(want.properties.key);
            QMXIDLVisualProperties* model = part->GetVisualProperties(1);
            QMXIDLVisualProperties* ofBody = body->GetVisualProperties(-1);
            // 0 asks for plain coordinates and 1 for transformed ones; the number is also the
            // index into each pair of expected lists.
            for (int transform = 0; transform < 2; ++transform) {
                ExpectCoordinates(face->GetTextureCoordinates(own, transform != 0), want.uvOwn[transform],
                                  transform ? "own properties, transformed" : "own properties");
                ExpectCoordinates(face->GetTextureCoordinates(model, transform != 0), want.uvModel[transform],
                                  transform ? "model properties, transformed" : "model properties");
                ExpectCoordinates(face->GetTextureCoordinates(ofBody, transform != 0), want.uvBody[transform],
                                  transform ? "body properties, transformed" : "body properties");
            }
        }
    }
}

// Scaling turns metres into millimetres once per document.
void ExpectScalingOnce(QMXIDLPart* part, const std::vector<ExpectedBody>& bodies) {
    // Changes the vertices in place, so it has to come after ExpectTessellation has compared them
    // in metres.
    QMXIDLPartTessellation* tess = part->GetTessellation();
    for (int b = 0; b < tess->GetBodyCount(); ++b) {
        for (int f = 0; f < tess->GetBody(b)->GetFaceCount(); ++f) {
            QMXIDLFaceTessellation* face = tess->GetBody(b)->GetFace(f);
            face->ScaleToMillimetres();
            // The second call must change nothing: 0.5 becomes 500, and scaling again would give
            // 500000.
            face->ScaleToMillimetres();
            std::vector<float> scaled;
            for (float v : bodies[b].faces[f].vertices) {
                // Multiplied in single precision, because the result is compared exactly with the
                // reader's floats.
                scaled.push_back(v * 1000.0f);
            }
            ExpectFloats(face->GetVertices(), scaled, "scaled vertices");
            // Normals are directions and must keep their values.
            ExpectFloats(face->GetNormals(), bodies[b].faces[f].normals, "normals after scaling");
        }
    }
}

// Takes what follows the last slash and cuts it at the first "@": "Sub-1/Bolt-2@Sub" gives
// "Bolt-2". Without a slash the name starts at 0, and without an "@" find returns npos and the
// whole rest is kept.
std::string ShortName(const std::string& name) {
    std::string s = name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1);
    return s.substr(0, s.find('@'));
}

// Drops the last extension only: "box.v2.ext" gives "box.v2". A name without a dot comes back
// whole.
std::string BaseName(const std::string& file) { return file.substr(0, file.rfind('.')); }

// Compares the component list entry by entry, each with its names, links, placement, properties
// and part. Nothing here scales a part, so components that share one still see it in metres.
void ExpectAssembly(QMXIDLComponentTree* tree, const ExpectedDocument& want) {
    EXPECT_EQ(tree->GetPart(), nullptr);
    // The full list is reached through the implementing class; the interface is used here for the
    // root component only.
    auto* ours = dynamic_cast<QMXDLComponentTree*>(tree);
    ASSERT_NE(ours, nullptr);
    const std::vector<QMXDLComponent*>& roots = ours->getRoots();
    ASSERT_EQ(roots.size(), want.components.size());
    // The root must be the first entry, so the expectations have to list it first.
    EXPECT_EQ(tree->GetRootComponent(), roots[0]);
    for (std::size_t i = 0; i < roots.size(); ++i) {
        const ExpectedComponent& c = want.components[i];
        SCOPED_TRACE("component " + c.name);
        // Held as the interface type, so the checks below go through the calls that a user of the
        // API makes.
        QMXIDLComponent* comp = roots[i];
        EXPECT_EQ(Text(comp->GetFullName()), c.name);
        EXPECT_EQ(Text(comp->GetName()), ShortName(c.name));
        EXPECT_EQ(Text(comp->GetConfigurationName()), c.model);
        EXPECT_EQ(comp->IsFlagSet(), c.flag);
        EXPECT_EQ(comp->GetStateValue(), c.state);
        if (c.parent == "-") {
            EXPECT_EQ(comp->GetParent(), nullptr);
        } else {
            ASSERT_NE(comp->GetParent(), nullptr);
            EXPECT_EQ(Text(comp->GetParent()->GetFullName()), c.parent);
        }
        ASSERT_EQ(comp->GetChildCount(), static_cast<int>(c.children.size()));
        for (int k = 0; k < comp->GetChildCount(); ++k) {
            EXPECT_EQ(Text(comp->GetChild(k)->GetFullName()), c.children[k]);
        }
        // Filled twice: first in metres, where all sixteen values are compared, then with the
        // translation in millimetres.
        float m[16];
        comp->GetTransform(m, false);
        ASSERT_EQ(c.transform.size(), 16u);
        for (int k = 0; k < 16; ++k) {
            EXPECT_NEAR(m[k], c.transform[k], 1e-6) << "transform [" << k << "]";
        }
        comp->GetTransform(m, true);
        // Only the translation is compared here. An expected 0.025 must come back as 25, and the
        // tolerance grows by the same factor of 1000.
        for (int k = 12; k < 15; ++k) {
            EXPECT_NEAR(m[k], c.transform[k] * 1000.0, 1e-3) << "millimetres [" << k << "]";
        }
        QMXIDLPart* part = comp->GetPart();
        ExpectProperties(comp->GetVisualProperties(), c.properties, "component");
        if (!c.hasPart) {
            EXPECT_EQ(part, nullptr);
            // Name, transform and properties have been checked by now; only the part and its
            // sharing are left out.
            continue;
        }
        ASSERT_NE(part, nullptr);
        EXPECT_EQ(Text(part->GetName()), c.model);
        ExpectTessellation(part, c.part);
        // Components that show the same part share its one restored copy.
        for (std::size_t j = 0; j < i; ++j) {
            // Looks back at earlier components only, whose parts have already been found non-null.
            // Empty model names are left out, as two of them do not say that the parts are the
            // same.
            if (!c.model.empty() && want.components[j].model == c.model && want.components[j].hasPart) {
                // Compares addresses, not values: equal vertex pointers show that there is one
                // array. One body with one face is needed for this.
                EXPECT_EQ(roots[j]->GetPart()->GetTessellation()->GetBody(0)->GetFace(0)->GetVertices(),
                          part->GetTessellation()->GetBody(0)->GetFace(0)->GetVertices());
            }
        }
    }
}

// The installed header promises one scaling per document: a part that two
// components show (one record, two face objects) turns into millimetres once.
void ExpectSharedPartsScaledOnce(QMXIDLComponentTree* tree, const ExpectedDocument& want) {
    // The cast is not tested and the expectations are indexed by root, so ExpectAssembly must have
    // passed before. ExpectDocument sees to that.
    const std::vector<QMXDLComponent*>& roots = dynamic_cast<QMXDLComponentTree*>(tree)->getRoots();
    for (std::size_t i = 0; i < roots.size(); ++i) {
        if (!want.components[i].hasPart) {
            continue;
        }
        QMXIDLPartTessellation* tess = roots[i]->GetPart()->GetTessellation();
        for (int b = 0; b < tess->GetBodyCount(); ++b) {
            for (int f = 0; f < tess->GetBody(b)->GetFaceCount(); ++f) {
                // A part shown by two components gets this call once through each. All calls are
                // made before the first comparison, so every array is judged after the last
                // component that shows it has asked for scaling.
                tess->GetBody(b)->GetFace(f)->ScaleToMillimetres();
            }
        }
    }
    for (std::size_t i = 0; i < roots.size(); ++i) {
        if (!want.components[i].hasPart) {
            continue;
        }
        SCOPED_TRACE("scaled component " + std::to_string(i));
        const std::vector<ExpectedBody>& bodies = want.components[i].part.bodies;
        QMXIDLPartTessellation* tess = roots[i]->GetPart()->GetTessellation();
        for (int b = 0; b < tess->GetBodyCount(); ++b) {
            for (int f = 0; f < tess->GetBody(b)->GetFaceCount(); ++f) {
                std::vector<float> scaled;
                for (float v : bodies[b].faces[f].vertices) {
                    // One factor of 1000 whatever the number of components: 0.25 must be 250, not
                    // 250000.
                    scaled.push_back(v * 1000.0f);
                }
                ExpectFloats(tess->GetBody(b)->GetFace(f)->GetVertices(), scaled, "vertices");
            }
        }
    }
}

// The camera looks along the last set's view transforms at the box.
void ExpectCamera(QMXIDLDocument* doc, const std::vector<double>& want) {
    ASSERT_EQ(want.size(), 11u);
    QMXDLAPICamera* camera = doc->GetCamera();
    ASSERT_NE(camera, nullptr);
    // Asking again must give the same object, not a new camera.
    EXPECT_EQ(doc->GetCamera(), camera);
    const QMXDLAPIPoint3 points[3] = {camera->GetPosition(), camera->GetTarget(), camera->GetUpVec()};
    // Point k takes values 3k to 3k + 2: position 0 to 2, target 3 to 5, up vector 6 to 8.
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(points[k].x, want[3 * k], 1e-6) << "camera point " << k;
        EXPECT_NEAR(points[k].y, want[3 * k + 1], 1e-6) << "camera point " << k;
        EXPECT_NEAR(points[k].z, want[3 * k + 2], 1e-6) << "camera point " << k;
    }
}

// The view's size is 1.5 times the box's extents across the view: along
// the camera's X axis (width) and its Y axis (height). The writer expects
// 1.5 times the box's x and z extents instead, which in a front view puts
// the extent along the line of sight as the height; its figures are not
// used. Worked out by hand for what it writes into every document:
// - box (0, 0, -1) to (3, 1.75, 1): extents x 3, y 1.75, z 2;
// - the last set's transforms, rows of row-vector matrices, translation 0
//   and scale 1: first (1 0 0 / 0 0 1 / 0 -1 0), a quarter turn about x,
//   then (0 1 0 / -1 0 0 / 0 0 1), a quarter turn about z; composed
//   (first applied first) (0 1 0 / 0 0 1 / 1 0 0);
// - the camera's axes are its columns: X (0, 0, 1), Y (1, 0, 0), and Z
//   (0, 1, 0), the line of sight, which the eye's position checks;
// - width 1.5 x z extent = 1.5 x 2 = 3; height 1.5 x x extent = 1.5 x 3 =
//   4.5.
constexpr float kViewWidth = 3.0f;
constexpr float kViewHeight = 4.5f;

// Uses the same two constants for every document, so it holds only while the writer gives all of
// them the same box and view transforms.
void ExpectCameraSize(QMXIDLDocument* doc) {
    QMXDLAPICamera* camera = doc->GetCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_FLOAT_EQ(camera->GetWidth(), kViewWidth);
    EXPECT_FLOAT_EQ(camera->GetHeight(), kViewHeight);
}

// Each character is cut down to one char, which keeps ASCII text intact; a character that needs
// more than a byte would not survive.
std::string Narrow(const CString& s) {
    std::string out;
    for (int i = 0; i < s.GetLength(); ++i) {
        out += static_cast<char>(s.GetString()[i]);
    }
    return out;
}

// The save history, the configuration and the rest of the document as the
// installed document classes show them.
void ExpectDocumentData(QMXIDLDocument* doc, const ExpectedDocumentData& want) {
    if (!want.present) {
        return;
    }
    // The save history and the lists belong to the implementing class, not to the interface.
    auto* ours = dynamic_cast<QMXDLDocument*>(doc);
    ASSERT_NE(ours, nullptr);
    const CDispListsDoc* lists = ours->getDispListsDoc();
    ASSERT_NE(lists, nullptr);
    EXPECT_EQ(lists->getDLVersion(), want.dlVersion);
    EXPECT_EQ(Narrow(lists->getActiveConfigName()), want.configuration);
    EXPECT_EQ(lists->getUserTextures().size(), want.textures);
    EXPECT_EQ(lists->getSketchBitmaps().size(), want.pictures);
    EXPECT_EQ(lists->getSetFlag(), want.setFlag);
    // Must keep the order in which the "docdata" line gives its three counts.
    const moNamedTransformRecord::List kinds[3] = {moNamedTransformRecord::listA, moNamedTransformRecord::listB,
                                                   moNamedTransformRecord::listC};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(lists->getNamedTransforms(kinds[k]).records.size(), want.namedTransforms[k]) << "list " << k;
    }
    const moVersionHistory_c* history = lists->getVersionHistory();
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(static_cast<int>(history->getHistoryCode()), want.historyCode);
    ASSERT_EQ(history->getNumStates(), static_cast<int>(want.saves.size()));
    for (int i = 0; i < history->getNumStates(); ++i) {
        SCOPED_TRACE("save " + std::to_string(i));
        const moVersionState_c* state = history->getState(i);
        const ExpectedSave& w = want.saves[i];
        EXPECT_EQ(state->getVersion(), w.version);
        EXPECT_EQ(state->getStamp().getTime().GetTime(), w.time);
        // The stamp text is the same for every save and is therefore fixed here rather than read
        // from the expectations.
        EXPECT_EQ(Narrow(state->getStamp().getText()), "saved");
        EXPECT_EQ(state->getCurrentDateCode(), w.currentDateCode);
        // The list object must exist even when no codes are expected.
        const moDateCodeHistory_c* codes = state->getDateCodes();
        ASSERT_NE(codes, nullptr);
        ASSERT_EQ(codes->getNumDateCodes(), static_cast<int>(w.dateCodes.size()));
        for (int k = 0; k < codes->getNumDateCodes(); ++k) {
            EXPECT_EQ(codes->getDateCodeState(k)->getDateCode(), w.dateCodes[k]);
        }
    }
}

// Model and CameraSize take the undisputed documents, Disputed the others. Model and Disputed run
// all the checks except the view's size; CameraSize runs only that one, after result, version and
// name.
enum class Check { Model, CameraSize, Disputed };

// A host that opens documents newer than the reader, for as long as it lives.
class AcceptingCallbacks : public QMDL_Callbacks {
public:
    // Remembers the callbacks in force before installing itself, so the destructor can put them
    // back. Objects of this class must be destroyed in the reverse order of their creation, or an
    // older host would be restored too early.
    AcceptingCallbacks() : m_before(&GetQMDL_Callbacks()) { SetQMDL_Callbacks(this); }
    ~AcceptingCallbacks() override { SetQMDL_Callbacks(m_before); }
    // A copy would restore the earlier callbacks a second time when it is destroyed.
    AcceptingCallbacks(const AcceptingCallbacks&) = delete;
    AcceptingCallbacks& operator=(const AcceptingCallbacks&) = delete;
    // Accepts whatever the two versions are.
    bool FutureVersion_OpenAnyway(int, int) override { return true; }

private:
    // Not owned; it must outlive this object.
    QMDL_Callbacks* m_before;
};

int Open(QMXIDLReader* reader, const std::string& file, QMXIDLDocument** doc) {
    const std::string path = std::string(QMDL_INTEROP_DIR) + "/" + file;
    return reader->OpenFile(QMXDLAPIString(path.c_str()), doc);
}

// Opens one document and compares as much as check asks for. Failures carry the file name through
// the trace, as many documents run within one test.
void ExpectDocument(const ExpectedDocument& want, Check check) {
    SCOPED_TRACE(want.file);
    QMXIDLReader* reader = QMXIDLReader::CreateDLReader();
    ASSERT_NE(reader, nullptr);
    QMXIDLDocument* doc = nullptr;
    // Declared at function level so that an accepting host stays installed until the checks are
    // over and the reader has been destroyed.
    std::unique_ptr<AcceptingCallbacks> accepting;
    if (want.future) {
        // With the callbacks already in place the document must be refused. Only then is the
        // accepting host installed, and the open below must give the expected result.
        EXPECT_EQ(Open(reader, want.file, &doc), QMXDLReader_FileLoad_FutureVersionRefused);
        accepting = std::make_unique<AcceptingCallbacks>();
    }
    const int result = Open(reader, want.file, &doc);
    EXPECT_EQ(result, want.result);
    // Both must be OK. A document meant to be rejected has nothing more to check, and one that
    // failed unexpectedly has been reported by the line above.
    if (result == QMXDLReader_FileLoad_OK && want.result == QMXDLReader_FileLoad_OK) {
        ASSERT_NE(doc, nullptr);
        EXPECT_EQ(doc->GetVersion(), want.version);
        EXPECT_EQ(Text(doc->GetName()), BaseName(want.file));
        if (check == Check::CameraSize) {
            ExpectCameraSize(doc);
            // This path returns early and so has to destroy the reader itself.
            QMXIDLReader::DestroyDLReader(reader);
            return;
        }
        ExpectCamera(doc, want.camera);
        ExpectDocumentData(doc, want.data);
        QMXIDLComponentTree* tree = doc->GetComponentTree();
        ASSERT_NE(tree, nullptr);
        if (want.kind == "part") {
            EXPECT_TRUE(doc->IsPart());
            EXPECT_EQ(tree->GetRootComponent(), nullptr);
            QMXIDLPart* part = tree->GetPart();
            ASSERT_NE(part, nullptr);
            EXPECT_EQ(Text(part->GetName()), BaseName(want.file));
            ExpectTessellation(part, want.part);
            // Last, because it leaves the part's vertices in millimetres.
            ExpectScalingOnce(part, want.part.bodies);
        } else {
            EXPECT_TRUE(doc->IsAssembly());
            ExpectAssembly(tree, want);
            // HasFailure covers the whole test, so a failure in an earlier document also skips
            // this step. That is stricter than needed, but the step relies on the cast and the
            // counts that ExpectAssembly has checked.
            if (!::testing::Test::HasFailure()) {
                ExpectSharedPartsScaledOnce(tree, want);
            }
        }
    }
    // Comes after the last use of the document, its camera and its tree.
    QMXIDLReader::DestroyDLReader(reader);
}

// Runs every document that has the given array form and belongs to the kind of check.
void ExpectDocuments(bool wideArrays, Check check = Check::Model) {
    const std::vector<ExpectedDocument> documents = ReadExpectations();
    int read = 0;
    for (const ExpectedDocument& d : documents) {
        if (d.wideArrays == wideArrays && d.disputed == (check == Check::Disputed)) {
            ExpectDocument(d, check);
            ++read;
        }
    }
    // Keeps a test from passing with nothing read, as when the expectations file is missing or its
    // keys have changed. At least 11 documents are needed, or 2 for the disputed ones.
    EXPECT_GT(read, check == Check::Disputed ? 1 : 10);
}

// Arrays of 4-byte elements: strip lengths and floats one by one.
TEST(InteropDocuments, NarrowArrayElementsRestoreAsWritten) { ExpectDocuments(false); }

// Vertices and normals as 12-byte points, texture coordinates as 8-byte
// u, v pairs.
TEST(InteropDocuments, WideArrayElementsRestoreAsWritten) { ExpectDocuments(true); }

// A zip container's "__Zip" entry that holds a chain of zlib records: such
// entries are read as "__ZLB" nodes are (implode data first, then the
// chain).
TEST(InteropDocuments, ZipEntriesOfTheOlderFormsReadAsBlockNodesDo) {
    // Both array forms are covered in one test, and each call needs its own two documents or more.
    ExpectDocuments(false, Check::Disputed);
    ExpectDocuments(true, Check::Disputed);
}

// The view is 1.5 times the box's extents across it, along the camera's X
// and Y axes (see ExpectCameraSize).
TEST(InteropDocuments, CameraIsOneAndAHalfTimesTheBoxAcrossTheViewWideAndHigh) {
    // The narrow documents are enough here, as the array form has no part in the expected size.
    ExpectDocuments(false, Check::CameraSize);
}

}  // namespace
