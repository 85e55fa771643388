// Analytic face and edge records: each kind's archive form and type code,
// the owned edge list with its kind test, and copyEdges.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "display/tessellation/analytic_edge_data.h"
#include "display/tessellation/analytic_face_data.h"
#include "fixtures/display_records.h"
#include "fixtures/versioned_archive.h"

namespace qmdl {
namespace {

using fixtures::ArchiveWriter;
using fixtures::Bytes;
using fixtures::EdgeEntry;
using fixtures::EdgeFields;
using fixtures::EdgeKind;
using fixtures::FromHex;
using fixtures::SurfaceFields;
using fixtures::SurfaceKind;
using fixtures::Triple;
using fixtures::VersionedArchive;

// Compares without a tolerance, because the coordinates are stored as raw doubles and must come
// back bit for bit.
void ExpectTriple(const mgVector_c& v, const Triple& t) {
    EXPECT_EQ(v.x(), t[0]);
    EXPECT_EQ(v.y(), t[1]);
    EXPECT_EQ(v.z(), t[2]);
}

// Reads one surface record and hands its ownership to the caller. ReadObject is given the base
// class to check against, which is what allows the downcast; the end check shows that the record
// took exactly the bytes written for it.
std::unique_ptr<gcFCAnalyticData_c> ReadSurface(const Bytes& bytes) {
    VersionedArchive in(bytes, 8000);
    std::unique_ptr<gcFCAnalyticData_c> s(
        static_cast<gcFCAnalyticData_c*>(in.ar().ReadObject(RUNTIME_CLASS(gcFCAnalyticData_c))));
    EXPECT_TRUE(in.atEnd());
    return s;
}

std::unique_ptr<gcFCAnalyticData_c> ReadSurface(const SurfaceFields& f) {
    ArchiveWriter w;
    WriteSurfaceObject(w, f);
    return ReadSurface(w.bytes());
}

// Fills the fields of every kind at once; ExpectEdge later looks only at those that belong to the
// kind. The seed tells edges apart: seed 3 gives value1 30, radius 3.5 and radius2 3.25, so
// swapped edges or swapped radii show up.
EdgeFields Edge(EdgeKind kind, double seed) {
    EdgeFields e;
    e.kind = kind;
    e.start = {seed, 1, 2};
    e.end = {seed, 3, 4};
    e.value1 = static_cast<std::int32_t>(seed * 10);
    e.box = {{1, 1, 1}, {2, 2, 2}, {0, 0, 0}, 1.7};
    e.value2 = -7;
    e.point = {seed, 5, 6};
    e.axis = {0, 0.6, 0.8};
    e.radius = seed + 0.5;
    e.radius2 = seed + 0.25;
    e.axis2 = {0.8, 0.6, 0};
    return e;
}

TEST(AnalyticData, SurfaceKindsAndTheirForms) {
    SurfaceFields f;
    f.point = {1, 2, 3};
    f.axis = {0, 3, 4};  // kept as stored, not normalised
    // The three sizes differ from each other and are exact in binary, so a field read in the wrong
    // order fails an exact comparison.
    f.radius = 0.125;
    f.halfAngle = 0.5;
    f.minorRadius = 0.0625;
    const struct {
        SurfaceKind kind;
        int type;
        const CRuntimeClass* cls;
    } kinds[] = {
        {SurfaceKind::plane, 0, RUNTIME_CLASS(gcFCPlane_c)},       {SurfaceKind::cylinder, 1, RUNTIME_CLASS(gcFCCylinder_c)},
        {SurfaceKind::cone, 2, RUNTIME_CLASS(gcFCCone_c)},         {SurfaceKind::sphere, 3, RUNTIME_CLASS(gcFCSphere_c)},
        {SurfaceKind::torus, 4, RUNTIME_CLASS(gcFCTorus_c)},       {SurfaceKind::plain, 5, RUNTIME_CLASS(gcFCAnalyticData_c)},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.type);
        f.kind = k.kind;
        const auto s = ReadSurface(f);
        ASSERT_TRUE(s);
        // Compares the class itself, not just kinship, so a record read as its base class would
        // fail even with the right type code.
        EXPECT_EQ(s->GetRuntimeClass(), k.cls);
        EXPECT_EQ(s->getType(), k.type);
        // No edges were given, so the list must be present but empty.
        EXPECT_TRUE(s->getEdges().IsEmpty());
        EXPECT_EQ(s->getValue1(), 0);
        switch (k.kind) {
        case SurfaceKind::plane:
            ExpectTriple(static_cast<gcFCPlane_c&>(*s).getPlane().origin(), f.point);
            ExpectTriple(static_cast<gcFCPlane_c&>(*s).getPlane().normal(), f.axis);
            break;
        case SurfaceKind::cylinder:
        case SurfaceKind::cone: {
            // Cylinder and cone both expose an mgCone_c. A cylinder keeps the half angle stored
            // with it, 0.5 here, and the reader does not force it to zero.
            const mgCone_c& c = k.kind == SurfaceKind::cone ? static_cast<gcFCCone_c&>(*s).getCone()
                                                            : static_cast<gcFCCylinder_c&>(*s).getCone();
            ExpectTriple(c.origin(), f.point);
            ExpectTriple(c.axis(), f.axis);
            EXPECT_EQ(c.radius(), 0.125);
            EXPECT_EQ(c.halfAngle(), 0.5);
            break;
        }
        case SurfaceKind::sphere:
        case SurfaceKind::torus:
            // The torus goes through the sphere's getters as well, which is valid only while
            // gcFCTorus_c derives from gcFCSphere_c.
            ExpectTriple(static_cast<gcFCSphere_c&>(*s).getCentre(), f.point);
            EXPECT_EQ(static_cast<gcFCSphere_c&>(*s).getRadius(), 0.125);
            if (k.kind == SurfaceKind::torus) {
                // The axis comes before the minor radius.
                ExpectTriple(static_cast<gcFCTorus_c&>(*s).getAxis(), f.axis);
                EXPECT_EQ(static_cast<gcFCTorus_c&>(*s).getMinorRadius(), 0.0625);
            }
            break;
        case SurfaceKind::plain: break;
        }
    }
}

TEST(AnalyticData, SphereFormPinnedByGolden) {
    // Pins the whole object: the archive's new-class tag, schema, name length and class name, then
    // the two-byte count of the empty edge list, and only after it the centre and the radius as
    // little-endian doubles. Edges thus come before the geometry.
    SurfaceFields f;
    f.kind = SurfaceKind::sphere;
    f.point = {1, 0, 0};
    f.radius = 2;
    ArchiveWriter w;
    WriteSurfaceObject(w, f);
    EXPECT_EQ(w.bytes(), FromHex("FFFF 0100 0C00 67634643 53706865 72655F63"
                                 "0000"
                                 "000000000000F03F 0000000000000000 0000000000000000"
                                 "0000000000000040"));
}

TEST(AnalyticData, Defaults) {
    // Cylinder and cone share a geometry type but not their defaults: the cylinder starts as a
    // thin one of radius 0.01 and half angle 0, while the cone holds -2 in both.
    EXPECT_EQ(gcFCCylinder_c().getCone().radius(), 0.01);
    EXPECT_EQ(gcFCCylinder_c().getCone().halfAngle(), 0.0);
    ExpectTriple(gcFCCylinder_c().getCone().axis(), {0, 0, 1});
    EXPECT_EQ(gcFCCone_c().getCone().radius(), -2.0);
    EXPECT_EQ(gcFCCone_c().getCone().halfAngle(), -2.0);
    ExpectTriple(gcFCCone_c().getCone().axis(), {0, 0, 1});
    // A default plane has a zero normal and so no direction until one is set.
    ExpectTriple(gcFCPlane_c().getPlane().normal(), {0, 0, 0});
    EXPECT_EQ(gcFCTorus_c().getMinorRadius(), 0.0);
    const gcFCEdgeData_c edge;
    // A plain edge has type code 3, and its box starts unset.
    EXPECT_EQ(edge.getType(), 3);
    EXPECT_FALSE(edge.getBox().isSet());
}

// The null and class checks are ASSERTs because the casts after them need a real edge. They leave
// only this helper, so the calling test goes on with its next edge.
void ExpectEdge(const CObject* object, const EdgeFields& f) {
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(object->IsKindOf(RUNTIME_CLASS(gcFCEdgeData_c)));
    const auto& e = static_cast<const gcFCEdgeData_c&>(*object);
    // The numbers of EdgeKind have to match the type codes the classes report.
    EXPECT_EQ(e.getType(), static_cast<int>(f.kind));
    ExpectTriple(e.getStart(), f.start);
    ExpectTriple(e.getEnd(), f.end);
    EXPECT_EQ(e.getValue1(), f.value1);
    ExpectTriple(e.getBox().high(), f.box.high);
    EXPECT_EQ(e.getBox().sphRadius(), f.box.sphRadius);
    EXPECT_EQ(e.getValue2(), f.value2);
    switch (f.kind) {
    case EdgeKind::line:
        ExpectTriple(static_cast<const gcFCLine_c&>(e).getPoint(), f.point);
        ExpectTriple(static_cast<const gcFCLine_c&>(e).getDirection(), f.axis);
        break;
    case EdgeKind::circle:
        ExpectTriple(static_cast<const gcFCCircle_c&>(e).getCentre(), f.point);
        EXPECT_EQ(static_cast<const gcFCCircle_c&>(e).getRadius(), f.radius);
        ExpectTriple(static_cast<const gcFCCircle_c&>(e).getAxis(), f.axis);
        break;
    case EdgeKind::ellipse: {
        const auto& el = static_cast<const gcFCEllipse_c&>(e);
        ExpectTriple(el.getCentre(), f.point);
        EXPECT_EQ(el.getRadius1(), f.radius);
        EXPECT_EQ(el.getRadius2(), f.radius2);
        ExpectTriple(el.getAxis1(), f.axis);
        ExpectTriple(el.getAxis2(), f.axis2);
        break;
    }
    case EdgeKind::plain: break;
    }
}

// Copies the pointers only: the surface still owns the edges, so the result is good only while the
// surface lives and its edges are not replaced. Null entries are kept.
std::vector<const CObject*> EdgesOf(const gcFCAnalyticData_c& s) {
    return {s.getEdges().begin(), s.getEdges().end()};
}

TEST(AnalyticData, EdgesOfEveryKindWithNullEntries) {
    SurfaceFields f;
    f.kind = SurfaceKind::cylinder;
    const std::vector<EdgeFields> edges = {Edge(EdgeKind::line, 1), Edge(EdgeKind::circle, 2),
                                           Edge(EdgeKind::ellipse, 3), Edge(EdgeKind::plain, 4),
                                           Edge(EdgeKind::circle, 5)};
    for (const EdgeFields& e : edges) f.edges.push_back({EdgeEntry::Form::edge, e, 0});
    // Puts a null after the first two edges, which moves edges 2 to 4 to places 3 to 5 of the list
    // read back. The two circles also make the reader meet one class twice in the same archive.
    f.edges.insert(f.edges.begin() + 2, EdgeEntry{EdgeEntry::Form::null, {}, 0});
    const auto s = ReadSurface(f);
    const auto read = EdgesOf(*s);
    ASSERT_EQ(read.size(), 6u);
    EXPECT_EQ(read[2], nullptr);
    ExpectEdge(read[0], edges[0]);
    ExpectEdge(read[1], edges[1]);
    ExpectEdge(read[3], edges[2]);
    ExpectEdge(read[4], edges[3]);
    ExpectEdge(read[5], edges[4]);
}

TEST(AnalyticData, CopyEdgesByTypeCode) {
    SurfaceFields f;
    f.kind = SurfaceKind::plane;
    const std::vector<EdgeFields> edges = {Edge(EdgeKind::ellipse, 1), Edge(EdgeKind::plain, 2),
                                           Edge(EdgeKind::line, 3), Edge(EdgeKind::circle, 4)};
    for (const EdgeFields& e : edges) f.edges.push_back({EdgeEntry::Form::edge, e, 0});
    f.edges.push_back({EdgeEntry::Form::null, {}, 0});
    const auto source = ReadSurface(f);

    // The target is of another surface kind and already has two edges, so the test shows that
    // copyEdges replaces the list instead of adding to it: five entries result, not seven. Skipped
    // and null entries keep their places, so positions still match the source.
    SurfaceFields g;
    g.kind = SurfaceKind::sphere;
    g.edges = {{EdgeEntry::Form::edge, Edge(EdgeKind::line, 9), 0}, {EdgeEntry::Form::edge, Edge(EdgeKind::plain, 9), 0}};
    const auto target = ReadSurface(g);
    target->copyEdges(*source);
    const auto copies = EdgesOf(*target);
    ASSERT_EQ(copies.size(), 5u);
    ExpectEdge(copies[0], edges[0]);
    EXPECT_EQ(copies[1], nullptr);  // a plain edge is not copied
    ExpectEdge(copies[2], edges[2]);
    ExpectEdge(copies[3], edges[3]);
    EXPECT_EQ(copies[4], nullptr);
    // Each surface owns its edges, so the copies have to be objects of their own; a shared pointer
    // would be deleted by both surfaces.
    const auto originals = EdgesOf(*source);
    for (std::size_t i = 0; i < copies.size(); ++i)
        if (copies[i]) {
            EXPECT_NE(copies[i], originals[i]);
        }

    // Onto itself: the copies replace the originals.
    source->copyEdges(*source);
    // Copying onto itself works only if the copies are made before the originals are freed. The
    // plain edge at place 1 is lost from the source, as in any other copy.
    const auto again = EdgesOf(*source);
    ASSERT_EQ(again.size(), 5u);
    ExpectEdge(again[0], edges[0]);
    EXPECT_EQ(again[1], nullptr);
    ExpectEdge(again[3], edges[3]);
}

// Folds the outcome into one number: 0 for a read that succeeds, the positive cause of an archive
// exception, or -1 for a file exception, whose cause and system error go to the optional pointers.
// An object that does get read is freed at once.
int ReadFailure(const Bytes& bytes, int* fileCause = nullptr, LONG* osError = nullptr) {
    VersionedArchive in(bytes, 8000);
    try {
        std::unique_ptr<CObject> s(in.ar().ReadObject(RUNTIME_CLASS(gcFCAnalyticData_c)));
    } catch (const CArchiveException& e) {
        return e.m_cause;
    } catch (const CFileException& e) {
        if (fileCause) *fileCause = e.m_cause;
        if (osError) *osError = e.m_lOsError;
        return -1;
    }
    return 0;
}

TEST(AnalyticData, BadInput) {
    // An edge list holding another class is a file exception (the edge read
    // before it is freed with the record).
    SurfaceFields foreign;
    // The first edge is valid and the second entry is a node name, so the read fails with one edge
    // already in the list.
    foreign.kind = SurfaceKind::torus;
    foreign.edges = {{EdgeEntry::Form::edge, Edge(EdgeKind::line, 1), 0}, {EdgeEntry::Form::nodeName, {}, 0}};
    ArchiveWriter wf;
    WriteSurfaceObject(wf, foreign);
    // Both start at 0, so the values checked below can only have come from the exception.
    int cause = 0;
    LONG osError = 0;
    EXPECT_EQ(ReadFailure(wf.bytes(), &cause, &osError), -1);
    EXPECT_EQ(cause, CFileException::genericException);
    EXPECT_EQ(osError, -1);

    // One edge twice in the list would be deleted twice.
    SurfaceFields twice;
    twice.kind = SurfaceKind::plain;
    twice.edges = {{EdgeEntry::Form::edge, Edge(EdgeKind::line, 1), 0}, {EdgeEntry::Form::ref, {}, 0}};
    ArchiveWriter wt;
    // Surface class 1, surface object 2, edge class 3, edge object 4.
    twice.edges[1].refIndex = 4;
    // Archive indexes count classes and objects in one sequence, so the reference to 4 names the
    // line edge already in the list. The reader has to notice the repeat and report badIndex,
    // because the surface owns every entry.
    WriteSurfaceObject(wt, twice);
    EXPECT_EQ(ReadFailure(wt.bytes()), CArchiveException::badIndex);

    // A surface read where an edge record stands.
    ArchiveWriter wc;
    // The class is checked before any field is read: only the object's header is written here, so
    // a later check would run out of bytes and report endOfFile instead.
    wc.object("gcFCLine_c");
    EXPECT_EQ(ReadFailure(wc.bytes()), CArchiveException::badClass);

    // Every truncation.
    SurfaceFields whole;
    whole.kind = SurfaceKind::cone;
    whole.edges = {{EdgeEntry::Form::edge, Edge(EdgeKind::ellipse, 1), 0},
                   {EdgeEntry::Form::edge, Edge(EdgeKind::circle, 2), 0}};
    ArchiveWriter w;
    WriteSurfaceObject(w, whole);
    // Cuts the record at each length from 0 up to one byte short of whole. Every cut must give an
    // archive exception; which cause is left open, but 0 (read as whole) and -1 (file exception)
    // both fail.
    for (std::size_t n = 0; n < w.size(); ++n)
        EXPECT_GT(ReadFailure(Bytes(w.bytes().begin(), w.bytes().begin() + n)), 0) << n;
}

}  // namespace
}  // namespace qmdl
