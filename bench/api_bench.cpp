// The reader API over part tessellations, each against a baseline measured
// in the same run (the best of the iterations):
//  - Walk: the host's walk of a part of 1,000,000 triangles (per face the
//    counts, the strip lengths, the vertices and normals in place, the
//    vertices copied out as a host fills its vertex buffer), with API
//    objects made fresh for each walk; walk_vs_memcpy is memcpy's time for
//    the vertex bytes in one block over the walk's (target at least 0.5);
//  - Edges/N: edge extraction of one face of about N coded sides, in
//    nanoseconds per side (the per-side times of 1,000 and 1,000,000 sides
//    within 1.5 of each other);
//  - EdgesCraftedCodes: edge extraction of sides whose codes a file chose to
//    pile into one bucket of a table hashed by the code, against plain
//    codes; vs_plain is the plain codes' time over the crafted ones'
//    (about 1 when the lookups stay linear);
//  - Texture/mode: texture coordinates of 100,000 vertices by each
//    projection; vs_bare_loop is the same formula's time in a bare loop
//    over the arrays over the API's (target at least 0.5);
//  - Tree/flat and Tree/deep: the component tree of an assembly document of
//    10,000 components at the top and of 1,000 nested each in the one
//    before, in nanoseconds per component; vs_map is the time to fill a map
//    of as many nodes keyed by record (the least a tree over the records
//    does) over the tree's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <unordered_map>
#include <vector>

#include "api/body_tessellation.h"
#include "api/component.h"
#include "api/component_tree.h"
#include "api/document.h"
#include "api/edge_tessellation.h"
#include "api/face_tessellation.h"
#include "api/part.h"
#include "api/part_tessellation.h"
#include "api/visual_properties.h"
#include "appearance/appearance_properties.h"
#include "appearance/material_properties.h"
#include "appearance/material_texture_properties.h"
#include "appearance/visual_properties.h"
#include "display/assembly/assembly_shd_data.h"
#include "display/tessellation/part_tess_data.h"
#include "document/assm_display_lists.h"
#include "document/disp_lists_doc.h"
#include "fixtures/assembly_document.h"
#include "fixtures/box_tessellation.h"
#include "fixtures/part_tessellation.h"
#include "fixtures/versioned_archive.h"

namespace qmdl {
namespace {

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

constexpr int kVersion = 8000;

std::unique_ptr<uoTempPartTessData_c> Restore(const fixtures::PartFields& fields) {
    fixtures::ArchiveWriter w;
    fixtures::PartTessellationWriter writer(w, kVersion);
    writer.writePart(fields);
    fixtures::VersionedArchive in(w.bytes(), kVersion);
    return std::unique_ptr<uoTempPartTessData_c>(
        static_cast<uoTempPartTessData_c*>(in.ar().ReadObject(RUNTIME_CLASS(uoTempPartTessData_c))));
}

// ---- The walk ----------------------------------------------------------

// 4 bodies of 250 faces of 10 strips of 102 vertices: 100 triangles a strip.
constexpr int kBodies = 4, kFaces = 250, kStrips = 10, kPerStrip = 102;
constexpr std::size_t kVertices = std::size_t{kBodies} * kFaces * kStrips * kPerStrip;

void BM_Walk(benchmark::State& state) {
    static const auto data = Restore(fixtures::SyntheticPart(kBodies, kFaces, kStrips, kPerStrip, false));
    std::vector<float> source(kVertices * 3, 1.0f), host(kVertices * 3);
    double walk = 1e9, copy = 1e9;
    long long triangles = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        std::memcpy(host.data(), source.data(), source.size() * sizeof(float));
        copy = std::min(copy, seconds(t0));
        benchmark::DoNotOptimize(host.data());

        t0 = Clock::now();
        QMXDLPart part(nullptr, data.get(), EString("walk"));
        QMXIDLPartTessellation* tess = part.GetTessellation();
        float* out = host.data();
        triangles = 0;
        for (int b = 0; b < tess->GetBodyCount(); ++b) {
            QMXIDLBodyTessellation* body = tess->GetBody(b);
            for (int f = 0; f < body->GetFaceCount(); ++f) {
                QMXIDLFaceTessellation* face = body->GetFace(f);
                const int n = face->GetVertexCount();
                const int strips = face->GetStripCount();
                const int* lengths = face->GetStripLengths();
                for (int s = 0; s < strips; ++s) triangles += lengths[s] - 2;
                benchmark::DoNotOptimize(face->GetNormals());
                std::memcpy(out, face->GetVertices(), static_cast<std::size_t>(n) * 3 * sizeof(float));
                out += static_cast<std::size_t>(n) * 3;
            }
        }
        benchmark::DoNotOptimize(host.data());
        walk = std::min(walk, seconds(t0));
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["walk_ms"] = walk * 1e3;
    state.counters["memcpy_ms"] = copy * 1e3;
    state.counters["walk_vs_memcpy"] = copy / walk;
}
BENCHMARK(BM_Walk)->Unit(benchmark::kMillisecond)->Iterations(20);

// ---- Edges -------------------------------------------------------------

// One face of n x n squares in the plane z = 0; every rail and rung of its
// strips is on a grid line, and each grid line is one edge code, so the
// sides chain through shared vertices along a strip and through equal
// points across strips.
fixtures::PartFields GridPart(int n) {
    const fixtures::SideCode code = [n](const fixtures::Point3f& a, const fixtures::Point3f& b) -> std::int32_t {
        if (a[1] == b[1]) return 1 + static_cast<std::int32_t>(std::lround(a[1] * n));
        if (a[0] == b[0]) return 100000 + static_cast<std::int32_t>(std::lround(a[0] * n));
        return 0;
    };
    fixtures::Element<fixtures::FaceFields> face;
    face.fields.record = fixtures::GridFace(n, n, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, code);
    fixtures::Element<fixtures::BodyFields> body;
    body.fields.faces = {face};
    fixtures::PartFields part;
    part.bodies = {body};
    return part;
}

void BM_Edges(benchmark::State& state) {
    // Rails 2n and rungs n + 1 in each of n strips.
    const int n = static_cast<int>(std::lround(std::sqrt(static_cast<double>(state.range(0)) / 3.0)));
    const auto data = Restore(GridPart(n));
    const double sides = static_cast<double>(n) * (3.0 * n + 1.0);
    double best = 1e9;
    int edges = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        QMXDLPart part(nullptr, data.get(), EString("edges"));
        edges = part.GetTessellation()->GetBody(0)->GetEdgeCount();
        best = std::min(best, seconds(t0));
    }
    state.counters["sides"] = sides;
    state.counters["edges"] = edges;
    state.counters["ns_per_side"] = best * 1e9 / sides;
}
BENCHMARK(BM_Edges)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(10);

// ---- Edges with crafted codes --------------------------------------------

// A part of two faces, each one triangle strip along a line: the first
// carries each of the codes once, the second carries them again side after
// side, `sides` sides in all.
fixtures::PartFields CodedPart(const std::vector<std::int32_t>& codes, int sides) {
    const auto face = [&codes](int n) {
        // A strip of L vertices has 2 L - 3 sides.
        const std::int32_t length = (n + 4) / 2;
        std::vector<float> line;
        for (int k = 0; k < length; ++k) line.insert(line.end(), {float(k), 0.0f, 0.0f});
        std::vector<std::int32_t> run{2024};
        for (int j = 0; j < 2 * length - 3; ++j)
            run.push_back(j < n ? codes[static_cast<std::size_t>(j) % codes.size()] : 0);
        fixtures::Element<fixtures::FaceFields> e;
        e.fields.record.stripLengths = fixtures::IntArray({length});
        e.fields.record.vertices = fixtures::FloatArray(line);
        e.fields.record.normals = fixtures::FloatArray(line);
        e.fields.record.vertexCodes = fixtures::IntArray(run);
        e.fields.record.codeCounts = fixtures::IntArray({static_cast<std::int32_t>(run.size())});
        return e;
    };
    fixtures::Element<fixtures::BodyFields> body;
    body.fields.faces = {face(static_cast<int>(codes.size())), face(sides)};
    fixtures::PartFields part;
    part.bodies = {body};
    return part;
}

double EdgeSeconds(const uoTempPartTessData_c& data) {
    const auto t0 = Clock::now();
    QMXDLPart part(nullptr, const_cast<uoTempPartTessData_c*>(&data), EString("edges"));
    benchmark::DoNotOptimize(part.GetTessellation()->GetBody(0)->GetEdgeCount());
    return seconds(t0);
}

// Codes chosen to share one bucket of a table hashed by the code itself
// (multiples of the bucket count such a table of as many codes ends with)
// against the codes 1, 2, 3, ...: vs_plain is the plain codes' time over
// the crafted ones' (about 1 when the lookups stay linear).
void BM_EdgesCraftedCodes(benchmark::State& state) {
    constexpr int kCodes = 16384, kSides = 200000;
    std::unordered_map<std::int32_t, int> table;
    for (int i = 0; i < kCodes; ++i) table.emplace(i, i);
    const long long bucketCount = static_cast<long long>(table.bucket_count());
    std::vector<std::int32_t> plain, crafted;
    for (int i = 1; i <= kCodes; ++i) plain.push_back(i);
    for (long long k = 1; static_cast<int>(crafted.size()) < kCodes; ++k) {
        crafted.push_back(static_cast<std::int32_t>(k * bucketCount));
        crafted.push_back(static_cast<std::int32_t>(-k * bucketCount));
    }
    const auto plainData = Restore(CodedPart(plain, kSides));
    const auto craftedData = Restore(CodedPart(crafted, kSides));
    double plainBest = 1e9, craftedBest = 1e9;
    for (auto _ : state) {
        plainBest = std::min(plainBest, EdgeSeconds(*plainData));
        craftedBest = std::min(craftedBest, EdgeSeconds(*craftedData));
    }
    const double sides = kCodes + kSides;
    state.counters["plain_ns_per_side"] = plainBest * 1e9 / sides;
    state.counters["crafted_ns_per_side"] = craftedBest * 1e9 / sides;
    state.counters["vs_plain"] = plainBest / craftedBest;
}
BENCHMARK(BM_EdgesCraftedCodes)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- Texture coordinates -------------------------------------------------

constexpr int kTextureVertices = 100000;
const float kU[3] = {1, 0.2f, 0}, kV[3] = {0, 0.3f, 1}, kC[3] = {0.1f, -0.2f, 0.3f};
constexpr float kWidth = 2.0f;

struct TextureFace {
    std::unique_ptr<uoTempPartTessData_c> data;
    std::vector<float> vertices, normals;
};

const TextureFace& Face() {
    static const TextureFace face = [] {
        TextureFace f;
        std::mt19937 gen(7);
        std::uniform_real_distribution<float> coord(-2, 2);
        for (int k = 0; k < 3 * kTextureVertices; ++k) {
            f.vertices.push_back(coord(gen));
            f.normals.push_back(coord(gen));
        }
        fixtures::Element<fixtures::FaceFields> face;
        face.fields.record.stripLengths = fixtures::IntArray({kTextureVertices});
        face.fields.record.vertices = fixtures::FloatArray(f.vertices);
        face.fields.record.normals = fixtures::FloatArray(f.normals);
        fixtures::Element<fixtures::BodyFields> body;
        body.fields.faces = {face};
        fixtures::PartFields part;
        part.bodies = {body};
        f.data = Restore(part);
        return f;
    }();
    return face;
}

std::unique_ptr<moVisualProperties_c> Mapped(int mode) {
    auto* material = new uoMaterialProperties();
    uoGMAppearanceProperties appearance;
    appearance.setTextureMappingMode(mode);
    appearance.setUDir(kU[0], kU[1], kU[2]);
    appearance.setVDir(kV[0], kV[1], kV[2]);
    appearance.setCenter(kC[0], kC[1], kC[2]);
    appearance.setFaceWidth(kWidth);
    material->setGMAppProps(appearance);
    material->setTexture(uoMaterialTextureProperties());
    return std::make_unique<moVisualProperties_c>(0, 0, 0, material);
}

// The formula of each projection written out over plain arrays.
struct V3 {
    double x, y, z;
};
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double len(V3 a) { return std::sqrt(dot(a, a)); }
V3 unit(V3 a) {
    const double l = len(a);
    return l > 0 ? a * (1 / l) : a;
}
double angle(V3 a, V3 b) { return std::atan2(len(cross(a, b)), dot(a, b)); }
// e turned by phi about the unit axis k (Rodrigues).
V3 turn(V3 e, V3 k, double phi) {
    return e * std::cos(phi) + cross(k, e) * std::sin(phi) + k * (dot(k, e) * (1 - std::cos(phi)));
}
double side(V3 e, V3 U, V3 V, double phi) {
    return dot(U, unit(turn(e, V, -phi))) > dot(U, unit(turn(e, V, phi))) ? 6.2831855f - phi : phi;
}

void BareLoop(int mode, const float* p, const float* nrm, int count, float* out) {
    const V3 c{kC[0], kC[1], kC[2]};
    const V3 U0 = unit({kU[0], kU[1], kU[2]}), V0 = unit({kV[0], kV[1], kV[2]});
    const V3 N = unit(cross(U0, V0)), Vp = unit(cross(N, U0));
    const V3 dirs[6] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    const V3 r1[6] = {{0, 1, 0}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {1, 0, 0}, {1, 0, 0}};
    const V3 r2[6] = {{0, 0, 1}, {0, 0, 1}, {0, 1, 0}, {0, 0, 1}, {0, 0, 1}, {0, -1, 0}};
    for (int k = 0; k < count; ++k) {
        const V3 d = V3{p[3 * k], p[3 * k + 1], p[3 * k + 2]} - c;
        double u = 0, v = 0;
        if (mode == 3) {
            const V3 n{nrm[3 * k], nrm[3 * k + 1], nrm[3 * k + 2]};
            int best = 0;
            for (int i = 1; i < 6; ++i)
                if (dot(n, dirs[i]) > dot(n, dirs[best])) best = i;
            u = dot(d, r1[best]);
            v = dot(d, r2[best]);
        } else if (mode == 4) {
            u = dot(d, U0);
            v = dot(d, Vp);
        } else if (len(d) > 1e-8) {
            if (mode == 5) {
                const double a = angle(d, Vp);
                double phi = 0;
                if (a > 0.0001 && a < 3.1414926535898) {
                    const V3 e = cross(Vp, unit(cross(d, Vp)));
                    phi = side(e, U0, Vp, angle(e, U0));
                }
                u = (6.2831853071796 - phi) * kWidth / 6.2831853071796;
                v = dot(d, Vp);
            } else {
                const V3 du = unit(d);
                const double t = angle(du, V0);
                double phi = 0;
                if (t > 0.0001 && t < 3.1414926535898) {
                    const V3 e = unit(cross(V0, unit(cross(du, V0))));
                    phi = side(e, U0, V0, angle(e, U0));
                }
                u = phi * kWidth / 6.2831853071796;
                v = t * kWidth / 3.1415926535898;
            }
        }
        out[2 * k] = static_cast<float>(u);
        out[2 * k + 1] = static_cast<float>(v);
    }
}

void BM_Texture(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    const TextureFace& f = Face();
    QMXDLPart part(nullptr, f.data.get(), EString("uv"));
    QMXIDLFaceTessellation* face = part.GetTessellation()->GetBody(0)->GetFace(0);
    // Two equal mappings taken in turn, so that every call computes.
    auto a = Mapped(mode), b = Mapped(mode);
    QMXDLVisualProperties pa(a.get()), pb(b.get());
    std::vector<float> bare(2 * kTextureVertices);
    double api = 1e9, loop = 1e9;
    bool even = false;
    const float* uv = nullptr;
    for (auto _ : state) {
        auto t0 = Clock::now();
        BareLoop(mode, f.vertices.data(), f.normals.data(), kTextureVertices, bare.data());
        loop = std::min(loop, seconds(t0));
        benchmark::DoNotOptimize(bare.data());
        t0 = Clock::now();
        uv = face->GetTextureCoordinates((even = !even) ? &pa : &pb, false);
        benchmark::DoNotOptimize(uv);
        api = std::min(api, seconds(t0));
    }
    double worst = 0;
    for (int k = 0; k < 2 * kTextureVertices; ++k) worst = std::max(worst, static_cast<double>(std::fabs(uv[k] - bare[k])));
    state.counters["ns_per_vertex"] = api * 1e9 / kTextureVertices;
    state.counters["bare_ns_per_vertex"] = loop * 1e9 / kTextureVertices;
    state.counters["vs_bare_loop"] = loop / api;
    state.counters["max_difference"] = worst;
}
BENCHMARK(BM_Texture)->ArgName("mode")->DenseRange(3, 6)->Unit(benchmark::kMillisecond)->Iterations(10);

// ---- Component trees -----------------------------------------------------

void RunTree(benchmark::State& state, int components, int depth) {
    fixtures::TempDir dir;
    const std::string path = dir.file("tree.kvtasm");
    fixtures::AssemblyDocument(fixtures::LargeAssembly(components, 10, depth)).writeCompoundFile(path);
    CDispListsDoc doc;
    DWORD version = 0;
    if (doc.ReadFile(CString(path.c_str()), version) != QMXDLReader_FileLoad_OK) {
        state.SkipWithError("the assembly did not open");
        return;
    }
    CAssmDisplayLists* lists = doc.getAssyDisplayLists();
    const uoTempAssemblySHDDataArray_c& records = lists->getAssemblyData();
    double tree = 1e9, map = 1e9;
    int levels = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        {
            std::map<const CObject*, std::unique_ptr<std::vector<void*>>> nodes;
            for (int i = 0; i < records.GetSize(); ++i) nodes[records.GetAt(i)] = std::make_unique<std::vector<void*>>();
            benchmark::DoNotOptimize(nodes.size());
        }
        map = std::min(map, seconds(t0));
        t0 = Clock::now();
        {
            QMXDLComponentTree built(nullptr, lists);
            levels = 0;
            for (QMXIDLComponent* c = built.GetRootComponent(); c; c = c->GetChild(0)) ++levels;
        }
        tree = std::min(tree, seconds(t0));
    }
    state.counters["components"] = records.GetSize();
    state.counters["levels"] = levels;
    state.counters["ns_per_component"] = tree * 1e9 / records.GetSize();
    state.counters["vs_map"] = map / tree;
}

void BM_TreeFlat(benchmark::State& state) { RunTree(state, 10000, 1); }
void BM_TreeDeep(benchmark::State& state) { RunTree(state, 1000, 1000); }
BENCHMARK(BM_TreeFlat)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_TreeDeep)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
}  // namespace qmdl

BENCHMARK_MAIN();
