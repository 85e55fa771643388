// The part, body and face holders: every version gate on both sides, the
// single-state rule, the ownership of bodies and faces, and visual
// properties shared by back-reference and deleted once (the sanitizer preset
// shows a double delete or a leak).
#include "display/tessellation/part_tess_data.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <set>

#include "appearance/decal_properties.h"
#include "appearance/visual_properties.h"
#include "display/tessellation/body_tess_data.h"
#include "display/tessellation/face_tess_data.h"
#include "fixtures/display_records.h"
#include "fixtures/part_tessellation.h"
#include "fixtures/versioned_archive.h"
#include "framework/time.h"

namespace qmdl {
namespace {

using fixtures::ArchiveWriter;
using fixtures::BodyFields;
using fixtures::Bytes;
using fixtures::Element;
using fixtures::FaceFields;
using fixtures::PartFields;
using fixtures::PartTessellationWriter;
using fixtures::PropInfoFields;
using fixtures::VersionedArchive;

using BodyElement = Element<BodyFields>;
using FaceElement = Element<FaceFields>;
using InfoElement = Element<PropInfoFields>;

FaceElement Face(std::vector<std::pair<std::int32_t, int>> vizProps) {
    FaceElement e;
    e.fields.record = fixtures::StripFace(1, 3);
    e.fields.vizProps = std::move(vizProps);
    e.fields.vizPropModes = {{-1, 2}, {4, 5}};
    return e;
}

Bytes PartBytes(const PartFields& part, int version) {
    ArchiveWriter w;
    PartTessellationWriter writer(w, version);
    for (int id = 1; id < 20; ++id) writer.defineVisual(id, fixtures::PlainVisual(0x100u * id));
    writer.writePart(part);
    return w.bytes();
}

std::unique_ptr<uoTempPartTessData_c> ReadPart(const Bytes& bytes, int version) {
    VersionedArchive in(bytes, version);
    std::unique_ptr<uoTempPartTessData_c> part(
        static_cast<uoTempPartTessData_c*>(in.ar().ReadObject(RUNTIME_CLASS(uoTempPartTessData_c))));
    EXPECT_TRUE(in.atEnd()) << version;
    return part;
}

// Two bodies: visual properties 1 and 2 under two display states of the part,
// 1 again under a body's display record and a face, 3 and 4 on faces only.
PartFields SharingPart() {
    PartFields p;
    p.displayStates = {{-1, 1}, {6, 2}};
    BodyElement a;
    a.fields.vizProps = {{-1, 1}, {6, 3}};
    a.fields.propInfos = {{-1, InfoElement{InfoElement::Form::object, {1}, 0}},
                          {6, InfoElement{InfoElement::Form::object, {3}, 0}}};
    a.fields.faces = {Face({{-1, 1}, {6, 4}}), FaceElement{FaceElement::Form::null, {}, 0}, Face({{-1, 3}})};
    a.fields.decals = {fixtures::DecalRecord{}};
    BodyElement b;
    b.fields.vizProps = {{-1, 2}};
    b.fields.propInfos = {{-1, InfoElement{InfoElement::Form::object, {2}, 0}}};
    b.fields.faces = {Face({{-1, 4}, {6, 2}})};
    p.bodies = {a, BodyElement{BodyElement::Form::null, {}, 0}, b};
    p.decals = {fixtures::DecalRecord{}, fixtures::DecalRecord{}};
    return p;
}

TEST(PartTess, VisualPropertiesSharedByBackReference) {
    for (const int v : {4270, 4271, 4342, 8000}) {
        SCOPED_TRACE(v);
        const auto part = ReadPart(PartBytes(SharingPart(), v), v);
        ASSERT_EQ(part->getNumBodies(), 3);
        EXPECT_EQ(part->getBody(1), nullptr);
        const uoTempBodyTessData_c* a = part->getBody(0);
        const uoTempBodyTessData_c* b = part->getBody(2);
        ASSERT_TRUE(a && b);
        ASSERT_EQ(a->GetSize(), 3);
        EXPECT_EQ(a->getFace(1), nullptr);

        moVisualProperties_c* one = part->getModelVizProp(-1);
        ASSERT_NE(one, nullptr);
        EXPECT_EQ(one->getColor(), 0x100u);
        EXPECT_EQ(a->getBodyVizProp(-1), one);
        EXPECT_EQ(a->getFace(0)->getFaceVizProp(-1), one);
        if (v >= 4271) {
            moVisualProperties_c* two = part->getModelVizProp(6);
            EXPECT_EQ(two->getColor(), 0x200u);
            EXPECT_EQ(b->getFace(0)->getFaceVizProp(6), two);
            EXPECT_EQ(b->getBodyVizProp(6), two);  // the only entry answers every key
            EXPECT_EQ(a->getBodyVizProp(6)->getColor(), 0x300u);
            EXPECT_EQ(a->getFace(2)->getFaceVizProp(-1), a->getBodyVizProp(6));
        }
        suCollectedObjects collected;
        part->getVisPropsForDelete(collected);
        // Below 4271 a holder keeps only its first entry: 1, body b's 2,
        // and the faces' 3 and 4 still.
        EXPECT_EQ(collected.count(), 4);
        EXPECT_EQ(part->getModelVizProp(-1), nullptr);
        EXPECT_EQ(a->getBodyVizProp(-1), nullptr);
        EXPECT_EQ(a->getFace(0)->getFaceVizProp(-1), nullptr);
        collected.deleteAll();
    }
    // Without the pass the part deletes them once itself.
    const auto part = ReadPart(PartBytes(SharingPart(), 8000), 8000);
    EXPECT_EQ(part->getDecals().size(), 2u);
    EXPECT_EQ(part->getBody(0)->getDecals().size(), 1u);
    EXPECT_EQ(part->getBody(0)->getDecals()[0]->getOrigDecalId(), 41);
}

TEST(PartTess, SingleStateRule) {
    PartFields p;
    p.displayStates = {{5, 1}};
    BodyElement body;
    body.fields.propInfos = {{5, InfoElement{InfoElement::Form::object, {2}, 0}}};
    FaceElement face = Face({{5, 3}});
    face.fields.vizPropModes = {{5, 9}};
    body.fields.faces = {face};
    p.bodies = {body};
    const auto part = ReadPart(PartBytes(p, 8000), 8000);
    // One entry under key 5: every key looks up -1, which it does not hold.
    for (const int key : {-1, 5, 0}) {
        EXPECT_EQ(part->getModelVizProp(key), nullptr);
        EXPECT_EQ(part->getBody(0)->getBodyPropInfo(key), nullptr);
        EXPECT_EQ(part->getBody(0)->getFace(0)->getFaceVizProp(key), nullptr);
        EXPECT_EQ(part->getBody(0)->getFace(0)->getVizPropMode(key), 0);
    }
    EXPECT_EQ(part->getDisplayStatesMap().GetCount(), 1);

    // Two entries: each key is looked up as asked.
    p.displayStates = {{5, 1}, {-1, 2}};
    FaceElement two = Face({{5, 3}, {-1, 4}});
    two.fields.vizPropModes = {{5, 9}, {8, 7}};
    p.bodies[0].fields.faces = {two};
    const auto part2 = ReadPart(PartBytes(p, 8000), 8000);
    EXPECT_EQ(part2->getModelVizProp(5)->getColor(), 0x100u);
    EXPECT_EQ(part2->getModelVizProp(-1)->getColor(), 0x200u);
    EXPECT_EQ(part2->getModelVizProp(3), nullptr);
    const uoTempFaceTessData_c* f = part2->getBody(0)->getFace(0);
    EXPECT_EQ(f->getFaceVizProp(-1)->getColor(), 0x400u);
    EXPECT_EQ(f->getVizPropMode(8), 7);
    EXPECT_EQ(f->getVizPropMode(-1), 0);
}

TEST(PartTess, ManyDisplayStatesInAnyOrder) {
    // A file may hold any number of display states in any order: each is
    // found under its key, a later pair replaces an earlier one, and
    // reading them costs no more than linear time (keys that arrive in
    // descending order were once inserted at the front of a sorted block,
    // which took minutes for a few megabytes).
    constexpr int kStates = 1000000;
    FaceElement face = Face({{-1, 1}});
    face.fields.vizPropModes.clear();
    for (int key = kStates; key > 0; --key) face.fields.vizPropModes.push_back({key, key % 7});
    face.fields.vizPropModes.push_back({kStates / 2, 100});
    PartFields p;
    BodyElement body;
    body.fields.faces = {face};
    p.bodies = {body};
    const auto part = ReadPart(PartBytes(p, 8000), 8000);
    const uoTempFaceTessData_c* f = part->getBody(0)->getFace(0);
    ASSERT_EQ(f->getVizPropModes().GetCount(), kStates);
    for (int key = 1; key <= kStates; ++key) {
        if (f->getVizPropMode(key) != (key == kStates / 2 ? 100 : key % 7)) {
            ADD_FAILURE() << "key " << key;
            break;
        }
    }
    EXPECT_EQ(f->getVizPropMode(0), 0);
    EXPECT_EQ(f->getVizPropMode(kStates + 1), 0);
    int visited = 0;
    for (const auto& entry : f->getVizPropModes()) visited += entry.first > 0 ? 1 : 0;
    EXPECT_EQ(visited, kStates);
}

TEST(PartTess, DisplayStatesChosenToCollide) {
    // Keys a file chose so that a fixed multiplicative hash puts them all in
    // one run of 1,024 slots of a table of 2^20: probing that run made the
    // read quadratic (minutes for these few megabytes). Read in linear time,
    // the test ends well inside its timeout.
    constexpr int kStates = 300000;
    FaceElement face = Face({{-1, 1}});
    face.fields.vizPropModes.clear();
    for (std::uint64_t key = 1; face.fields.vizPropModes.size() < kStates; ++key) {
        if (((key * 0x9E3779B97F4A7C15ull) >> 32 & ((1u << 20) - 1)) < 1024)
            face.fields.vizPropModes.push_back({static_cast<int>(static_cast<std::uint32_t>(key)), 3});
    }
    PartFields p;
    BodyElement body;
    body.fields.faces = {face};
    p.bodies = {body};
    const auto part = ReadPart(PartBytes(p, 8000), 8000);
    const uoTempFaceTessData_c* f = part->getBody(0)->getFace(0);
    ASSERT_EQ(f->getVizPropModes().GetCount(), kStates);
    for (const auto& [key, mode] : face.fields.vizPropModes) {
        if (f->getVizPropMode(key) != mode) {
            ADD_FAILURE() << "key " << key;
            break;
        }
    }
}

TEST(PartTess, PartGatesOnBothSides) {
    const int versions[] = {997, 998, 1270, 1271, 2130, 2131, 2159, 2160, 4055, 4056, 4270, 4271, 4335, 4336, 4861, 4862};
    for (const int v : versions) {
        for (const bool twoStates : {false, true}) {
            SCOPED_TRACE(testing::Message() << v << (twoStates ? " two states" : ""));
            PartFields p;
            p.displayStates = twoStates ? std::vector<std::pair<std::int32_t, int>>{{-1, 1}, {3, 2}}
                                        : std::vector<std::pair<std::int32_t, int>>{{-1, 1}};
            p.decals = {fixtures::DecalRecord{}};
            const auto part = ReadPart(PartBytes(p, v), v);
            EXPECT_EQ(part->getNumBodies(), 0);
            EXPECT_EQ(part->getDisplayStatesMap().GetCount(), v < 998 ? 0 : (v >= 4271 && twoStates) ? 2 : 1);
            if (v < 1271) {
                EXPECT_EQ(part->getTessTime(), CTime(1990, 1, 1, 0, 0, 0));
            } else {
                EXPECT_EQ(part->getTessTime().GetTime(), 1234567890);
            }
            EXPECT_EQ(part->getPairCount(), v >= 2131 ? 2 : 0);
            if (v >= 2131) {
                EXPECT_EQ(part->getFirstValues(), (std::vector<int>{1, 2}));
                EXPECT_EQ(part->getSecondValues(), (std::vector<int>{3, 4}));
            }
            EXPECT_EQ(part->getReadFlag(), v >= 2160 ? 1 : 0);
            EXPECT_EQ(part->getDecals().size(), v >= 4056 ? 1u : 0u);
            // Read from 4336, kept only with two display states or more.
            EXPECT_EQ(part->getDisplayStateKey(), v >= 4336 && v >= 4271 && twoStates ? 7 : -1);
            EXPECT_EQ(part->getValue3(), v >= 4862 ? 61 : 0);
        }
    }
    // A pair count that is not positive reads no values.
    PartFields none;
    none.firstValues.clear();
    none.secondValues.clear();
    const auto part = ReadPart(PartBytes(none, 8000), 8000);
    EXPECT_EQ(part->getPairCount(), 0);
}

TEST(PartTess, BodyGatesOnBothSides) {
    const int versions[] = {1286, 1287, 2090, 2091, 2130, 2131, 2890, 2891, 4055, 4056, 4270, 4271, 4341, 4342};
    for (const int v : versions) {
        SCOPED_TRACE(v);
        PartFields p;
        BodyElement body;
        body.fields.vizProps = {{-1, 1}, {2, 2}};
        body.fields.propInfos = {{-1, InfoElement{InfoElement::Form::object, {3, 131, 132, 133, 134}, 0}},
                                 {2, InfoElement{InfoElement::Form::null, {}, 0}}};
        body.fields.decals = {fixtures::DecalRecord{}, fixtures::DecalRecord{}};
        body.fields.faces = {Face({{-1, 4}})};
        p.bodies = {body};
        const auto part = ReadPart(PartBytes(p, v), v);
        const uoTempBodyTessData_c* b = part->getBody(0);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->getBodyFlag(), v >= 1287 ? 41 : 0);
        EXPECT_EQ(b->getValue1(), v >= 2091 ? 42 : -1);
        EXPECT_EQ(b->getValue2(), v >= 2131 ? 43 : 0);
        EXPECT_EQ(b->getDecals().size(), v >= 4056 ? 2u : 0u);
        const int records = v < 2891 ? 0 : v < 4271 ? 1 : 2;
        EXPECT_EQ(b->getPropInfos().GetCount(), records);
        if (records == 0) continue;
        const uoBodyPropInfo_c* info = b->getPropInfos().PLookup(-1) ? *b->getPropInfos().PLookup(-1) : nullptr;
        ASSERT_NE(info, nullptr);
        if (v < 4342) {
            // Wrapped as (properties, 1, 3, 1, 1).
            EXPECT_EQ(info->getVisualProperties()->getColor(), 0x100u);
            EXPECT_EQ(info->getValue1(), 1);
            EXPECT_EQ(info->getDisplayMode(), 3);
            EXPECT_EQ(info->getValue2(), 1);
            EXPECT_EQ(info->getHlrQuality(), 1);
            if (records == 2) {
                EXPECT_EQ(b->getBodyVizProp(2)->getColor(), 0x200u);
            }
        } else {
            EXPECT_EQ(info->getVisualProperties()->getColor(), 0x300u);
            EXPECT_EQ(info->getValue1(), 131);
            EXPECT_EQ(info->getDisplayMode(), 132);
            EXPECT_EQ(info->getValue2(), 133);
            EXPECT_EQ(info->getHlrQuality(), 134);
            EXPECT_EQ(b->getBodyPropInfo(2), nullptr);
            EXPECT_EQ(b->getBodyVizProp(2), nullptr);
        }
    }
}

TEST(PartTess, FaceGatesOnBothSides) {
    const int versions[] = {4055, 4056, 4270, 4271, 4476, 4477, 4610, 4611, 5120, 5121};
    for (const int v : versions) {
        SCOPED_TRACE(v);
        PartFields p;
        BodyElement body;
        body.fields.faces = {Face({{-1, 1}, {3, 2}})};
        p.bodies = {body};
        const auto part = ReadPart(PartBytes(p, v), v);
        const uoTempFaceTessData_c* f = part->getBody(0)->getFace(0);
        EXPECT_EQ(f->getVizProps().GetCount(), v >= 4271 ? 2 : 1);
        EXPECT_EQ(f->getFaceVizProp(-1)->getColor(), 0x100u);
        EXPECT_EQ(f->getValue3(), v >= 4056 ? 21 : 0);
        EXPECT_EQ(f->getValue1(), v >= 4477 ? 22 : -1);
        EXPECT_EQ(f->getVizPropModes().GetCount(), v >= 4611 ? 2 : 1);
        EXPECT_EQ(f->getVizPropMode(-1), v >= 4611 ? 2 : 0);
        EXPECT_EQ(f->getValue2(), v >= 5121 ? 23 : 0);
    }
}

int CauseOf(const Bytes& bytes, int version, int* fileCause = nullptr) {
    VersionedArchive in(bytes, version);
    try {
        std::unique_ptr<CObject> part(in.ar().ReadObject(RUNTIME_CLASS(uoTempPartTessData_c)));
    } catch (const CArchiveException& e) {
        return e.m_cause;
    } catch (const CFileException& e) {
        if (fileCause) *fileCause = e.m_cause;
        return -1;
    }
    return 0;
}

TEST(PartTess, HoldersOwnTheirElementsOnce) {
    // The same face or body in two arrays through a back-reference would be
    // deleted twice: the second owning reference is a bad index.
    {
        ArchiveWriter w;
        PartTessellationWriter writer(w, 8000);
        BodyFields a;
        a.faces = {Face({{-1, 1}})};
        w.object("uoTempPartTessData_c");
        w.count(2);
        writer.writeBody(a);
        // Part class 1, part 2, body class 3, body 4, face class 5, face 6.
        w.object("uoTempBodyTessData_c");
        w.count(1).ref(6);
        EXPECT_EQ(CauseOf(w.bytes(), 8000), CArchiveException::badIndex);
    }
    {
        PartFields p;
        BodyElement a;
        a.fields.faces = {Face({{-1, 1}})};
        // Part class 1, part 2, body class 3, body 4.
        p.bodies = {a, BodyElement{BodyElement::Form::ref, {}, 4}};
        EXPECT_EQ(CauseOf(PartBytes(p, 8000), 8000), CArchiveException::badIndex);
    }
    {
        // A face element that refers back to the part being read: owning it
        // would delete the part while it is read.
        PartFields p;
        BodyElement a;
        // Part class 1, part 2.
        a.fields.faces = {Face({{-1, 1}}), FaceElement{FaceElement::Form::ref, {}, 2}};
        p.bodies = {a};
        EXPECT_EQ(CauseOf(PartBytes(p, 8000), 8000), CArchiveException::badIndex);
    }
    {
        // One display record under two keys.
        PartFields p;
        BodyElement a;
        // Part class 1, part 2, body class 3, body 4, record class 5, record 6.
        a.fields.propInfos = {{-1, InfoElement{InfoElement::Form::object, {0}, 0}},
                              {2, InfoElement{InfoElement::Form::ref, {}, 6}}};
        p.bodies = {a};
        EXPECT_EQ(CauseOf(PartBytes(p, 8000), 8000), CArchiveException::badIndex);
    }
}

// A read that ends inside a holder's array, after an element of another
// class, must not leave that element where a holder's collection pass takes
// it for a body or a face (the sanitizer preset shows a wrong downcast). A
// container holds its part by value and collects after a failed read.
TEST(PartTess, ElementsOfAnotherClassBeforeACutAreReleased) {
    for (const bool foreignFace : {false, true}) {
        SCOPED_TRACE(foreignFace ? "a face of another class" : "a body of another class");
        ArchiveWriter w;
        PartTessellationWriter writer(w, 8000);
        // The part's own form: the body array, then its fields.
        w.count(2);
        BodyFields body;
        body.faces = {Face({{-1, 1}}), Face({{-1, 2}})};
        if (foreignFace) {
            body.faces[0].form = FaceElement::Form::foreign;
            writer.writeBody(body);
        } else {
            fixtures::WriteNodeNameObject(w, u"not a body");
        }
        writer.writeBody(body);
        writer.writePartFields(PartFields{});
        const Bytes whole = w.bytes();
        for (std::size_t cut = 30; cut < whole.size(); cut += 29) {
            SCOPED_TRACE(cut);
            VersionedArchive in(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)), 8000);
            uoTempPartTessData_c part;
            EXPECT_ANY_THROW(part.Serialize(in.ar()));
            for (int b = 0; b < part.getNumBodies(); ++b) {
                const CObject* element = part.GetAt(b);
                EXPECT_TRUE(!element || element->IsKindOf(RUNTIME_CLASS(uoTempBodyTessData_c)));
            }
            suCollectedObjects collected;
            part.getVisPropsForDelete(collected);
            collected.deleteAll();
        }
    }
}

TEST(PartTess, ElementsOfAnotherClassAreFileExceptions) {
    int cause = 0;
    PartFields p;
    p.bodies = {BodyElement{}, BodyElement{BodyElement::Form::foreign, {}, 0}};
    p.displayStates = {{-1, 1}};
    EXPECT_EQ(CauseOf(PartBytes(p, 8000), 8000, &cause), -1);
    EXPECT_EQ(cause, CFileException::genericException);

    PartFields q;
    BodyElement body;
    body.fields.faces = {Face({{-1, 1}}), FaceElement{FaceElement::Form::foreign, {}, 0}, Face({{-1, 2}})};
    q.bodies = {body};
    cause = 0;
    EXPECT_EQ(CauseOf(PartBytes(q, 8000), 8000, &cause), -1);
    EXPECT_EQ(cause, CFileException::genericException);

    // A display record of another class is the archive's bad class.
    PartFields r;
    BodyElement recordBody;
    recordBody.fields.propInfos = {{-1, InfoElement{InfoElement::Form::foreign, {}, 0}}};
    r.bodies = {recordBody};
    EXPECT_EQ(CauseOf(PartBytes(r, 8000), 8000), CArchiveException::badClass);
}

TEST(PartTess, NegativeCountsAreRefused) {
    // A count of -1 where each holder's pairs or decals are counted.
    const auto part = [](const std::function<void(ArchiveWriter&, PartTessellationWriter&)>& bodies,
                         std::initializer_list<std::int32_t> tail) {
        ArchiveWriter w;
        PartTessellationWriter writer(w, 8000);
        w.object("uoTempPartTessData_c");
        bodies(w, writer);
        for (std::int32_t x : tail) w.i32(x);
        return w.bytes();
    };
    const auto noBodies = [](ArchiveWriter& w, PartTessellationWriter&) { w.count(0); };
    const auto body = [](std::initializer_list<std::int32_t> fields, bool withFace) {
        return [fields, withFace](ArchiveWriter& w, PartTessellationWriter& writer) {
            w.count(1);
            w.object("uoTempBodyTessData_c");
            w.count(withFace ? 1 : 0);
            if (withFace) {
                w.object("uoTempFaceTessData_c");
                writer.writeFaceRecord(fixtures::StripFace(0, 0));
            }
            for (std::int32_t x : fields) w.i32(x);
        };
    };
    const struct {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"part display states", part(noBodies, {-1})},
        {"part decals", part(noBodies, {0, static_cast<std::int32_t>(0x8000000A), 0, 0, 0, -1})},
        {"body records", part(body({41, 42, 43, -1}, false), {})},
        {"body decals", part(body({41, 42, 43, 0, -1}, false), {})},
        {"face visual properties", part(body({-1}, true), {})},
        {"face modes", part(body({0, 21, 22, -1}, true), {})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CauseOf(c.bytes, 8000), CArchiveException::genericException);
    }
}

TEST(PartTess, TruncationsLeakNothing) {
    // Every cut of a small part with shared visual properties, faces whose
    // properties are their own, and decals: the archive's exception and no
    // leak, at versions of each form.
    for (const int v : {1000, 2900, 4300, 8000}) {
        PartFields p = SharingPart();
        p.bodies[0].fields.faces.push_back(Face({{-1, 9}}));
        const Bytes whole = PartBytes(p, v);
        for (std::size_t n = 0; n < whole.size(); n += (n < 2000 ? 1 : 7)) {
            const int cause = CauseOf(Bytes(whole.begin(), whole.begin() + n), v);
            EXPECT_NE(cause, 0) << v << " at " << n;
        }
    }
}

TEST(PartTess, DroppedObjectsAreLeftToTheArchive) {
    // A face record of 2600 to 3195 reads an object that it drops. When that
    // object is a back-reference to visual properties the part shares, they
    // stay alive and are deleted once, by the part.
    PartFields p;
    p.displayStates = {{-1, 1}};
    BodyElement body;
    // The first face reads the properties; the second drops a reference to
    // them.
    body.fields.faces = {Face({{-1, 1}}), Face({{-1, 1}})};
    p.bodies = {body};
    // Write once to learn the index of visual properties 1, then refer to it.
    ArchiveWriter probe;
    PartTessellationWriter probeWriter(probe, 3000);
    probeWriter.writePart(p);
    const std::uint32_t visIndex = probeWriter.visualIndex(1);
    p.bodies[0].fields.faces[1].fields.record.droppedObjectRef = visIndex;
    const auto part = ReadPart(PartBytes(p, 3000), 3000);
    moVisualProperties_c* props = part->getModelVizProp(-1);
    ASSERT_NE(props, nullptr);
    EXPECT_EQ(part->getBody(0)->getFace(1)->getFaceVizProp(-1), props);
    EXPECT_EQ(props->getColor(), 0x100u);
}

// Part a holds visual properties 1 under its display state and 2 on its
// face; part b refers to both by back-reference from its faces (or, with
// bHoldsTwo, holds 2 under its display state and refers to 1 from its face).
std::pair<PartFields, PartFields> PartsSharingProperties(bool bHoldsTwo) {
    PartFields a;
    a.displayStates = {{-1, 1}};
    BodyElement ab;
    ab.fields.faces = {Face({{-1, 2}})};
    a.bodies = {ab};
    PartFields b;
    BodyElement bb;
    if (bHoldsTwo) {
        b.displayStates = {{-1, 2}};
        bb.fields.faces = {Face({{-1, 1}})};
    } else {
        bb.fields.faces = {Face({{-1, 1}}), Face({{-1, 2}})};
    }
    b.bodies = {bb};
    return {a, b};
}

TEST(PartTess, PartsReadAndDroppedLeaveSharedPropertiesToTheirHolders) {
    // Part A is read and dropped; part B, kept, shares A's visual properties
    // by back-reference. A deletes none; B deletes them once.
    for (const bool droppedFirst : {true, false}) {
        SCOPED_TRACE(droppedFirst);
        ArchiveWriter w;
        PartTessellationWriter writer(w, 8000);
        writer.defineVisual(1, fixtures::PlainVisual(0x111));
        writer.defineVisual(2, fixtures::PlainVisual(0x222));
        const auto [a, b] = PartsSharingProperties(false);
        writer.writePart(droppedFirst ? a : b);
        writer.writePart(droppedFirst ? b : a);
        std::unique_ptr<uoTempPartTessData_c> kept;
        {
            VersionedArchive in(w.bytes(), 8000);
            CObject* first = in.ar().ReadObject(RUNTIME_CLASS(uoTempPartTessData_c),
                                                droppedFirst ? CArchive::Take::none : CArchive::Take::owned);
            CObject* second = in.ar().ReadObject(RUNTIME_CLASS(uoTempPartTessData_c),
                                                 droppedFirst ? CArchive::Take::owned : CArchive::Take::none);
            kept.reset(static_cast<uoTempPartTessData_c*>(droppedFirst ? second : first));
            EXPECT_TRUE(in.atEnd());
        }
        // The dropped part is gone with the archive; the kept one's
        // properties are alive.
        EXPECT_EQ(kept->getBody(0)->getFace(0)->getFaceVizProp(-1)->getColor(), 0x111u);
        EXPECT_EQ(kept->getBody(0)->getFace(1)->getFaceVizProp(-1)->getColor(), 0x222u);
    }
}

TEST(PartTess, PartsOfOneArchiveShareTheirProperties) {
    // Two parts of one archive, the second sharing the first's visual
    // properties by back-reference: deleted once whichever part goes first,
    // and a part nested where a body stands gives its properties to the part
    // around it.
    ArchiveWriter w;
    PartTessellationWriter writer(w, 8000);
    writer.defineVisual(1, fixtures::PlainVisual(0x111));
    writer.defineVisual(2, fixtures::PlainVisual(0x222));
    const auto [a, b] = PartsSharingProperties(true);
    writer.writePart(a);
    writer.writePart(b);
    for (const bool firstGoesFirst : {true, false}) {
        SCOPED_TRACE(firstGoesFirst);
        VersionedArchive in(w.bytes(), 8000);
        std::unique_ptr<uoTempPartTessData_c> first(
            static_cast<uoTempPartTessData_c*>(in.ar().ReadObject(RUNTIME_CLASS(uoTempPartTessData_c))));
        std::unique_ptr<uoTempPartTessData_c> second(
            static_cast<uoTempPartTessData_c*>(in.ar().ReadObject(RUNTIME_CLASS(uoTempPartTessData_c))));
        EXPECT_TRUE(in.atEnd());
        EXPECT_EQ(second->getBody(0)->getFace(0)->getFaceVizProp(-1), first->getModelVizProp(-1));
        EXPECT_EQ(second->getModelVizProp(-1), first->getBody(0)->getFace(0)->getFaceVizProp(-1));
        if (firstGoesFirst) first.reset();
        second.reset();
        if (first) {
            EXPECT_EQ(first->getModelVizProp(-1)->getColor(), 0x111u);
        }
    }
    {
        // The collection pass of either part takes the properties of both.
        VersionedArchive in(w.bytes(), 8000);
        std::unique_ptr<uoTempPartTessData_c> first(
            static_cast<uoTempPartTessData_c*>(in.ar().ReadObject(RUNTIME_CLASS(uoTempPartTessData_c))));
        std::unique_ptr<uoTempPartTessData_c> second(
            static_cast<uoTempPartTessData_c*>(in.ar().ReadObject(RUNTIME_CLASS(uoTempPartTessData_c))));
        suCollectedObjects collected;
        second->getVisPropsForDelete(collected);
        first->getVisPropsForDelete(collected);
        EXPECT_EQ(collected.count(), 2);
        collected.deleteAll();
    }

    // A part where a body stands, sharing the outer part's properties.
    ArchiveWriter nested;
    PartTessellationWriter nestedWriter(nested, 8000);
    PartFields outer;
    outer.displayStates = {{-1, 1}};
    nested.object("uoTempPartTessData_c");
    nested.count(2);
    BodyElement outerBody;
    outerBody.fields.faces = {Face({{-1, 1}})};
    nestedWriter.writeBody(outerBody.fields);
    nestedWriter.writePart(b);  // refers to 1, holds 2
    nestedWriter.writePartFields(outer);
    int cause = 0;
    EXPECT_EQ(CauseOf(nested.bytes(), 8000, &cause), -1);
    EXPECT_EQ(cause, CFileException::genericException);
}

TEST(PartTess, PartsOfArchivesAtOneAddressShareNothing) {
    // An archive made where an earlier one lay is another archive: a part
    // of the second must not take the visual properties of a part of the
    // first, which still uses them.
    ArchiveWriter w;
    PartTessellationWriter writer(w, 8000);
    writer.defineVisual(1, fixtures::PlainVisual(0x111));
    PartFields p;
    p.displayStates = {{-1, 1}};
    writer.writePart(p);
    alignas(VersionedArchive) unsigned char place[sizeof(VersionedArchive)];
    const auto readAtPlace = [&] {
        auto* in = ::new (static_cast<void*>(place)) VersionedArchive(w.bytes(), 8000);
        std::unique_ptr<uoTempPartTessData_c> part(
            static_cast<uoTempPartTessData_c*>(in->ar().ReadObject(RUNTIME_CLASS(uoTempPartTessData_c))));
        in->~VersionedArchive();
        return part;
    };
    const auto first = readAtPlace();
    const auto second = readAtPlace();
    ASSERT_NE(first->getModelVizProp(-1), second->getModelVizProp(-1));
    suCollectedObjects collected;
    second->getVisPropsForDelete(collected);
    EXPECT_EQ(collected.count(), 1);
    collected.deleteAll();
    EXPECT_EQ(first->getModelVizProp(-1)->getColor(), 0x111u);
}

TEST(PartTess, HoldersOutsideAPartLeaveTheirPropertiesToTheArchive) {
    BodyFields body;
    body.faces = {Face({{-1, 1}})};
    body.propInfos = {{-1, InfoElement{InfoElement::Form::object, {2}, 0}}};
    // A body where an edge of an analytic record stands: the record refuses
    // it, and nothing leaks.
    {
        ArchiveWriter w;
        w.object("gcFCAnalyticData_c");
        w.count(1);
        PartTessellationWriter(w, 8000).writeBody(body);
        VersionedArchive in(w.bytes(), 8000);
        EXPECT_THROW(in.ar().ReadObject(nullptr), CFileException);
    }
    // A body read on its own: its visual properties live as long as the
    // archive, which frees them.
    ArchiveWriter w;
    PartTessellationWriter(w, 8000).writeBody(body);
    std::unique_ptr<uoTempBodyTessData_c> kept;
    {
        VersionedArchive in(w.bytes(), 8000);
        kept.reset(static_cast<uoTempBodyTessData_c*>(in.ar().ReadObject(RUNTIME_CLASS(uoTempBodyTessData_c))));
        EXPECT_TRUE(in.atEnd());
        EXPECT_NE(kept->getFace(0)->getFaceVizProp(-1), nullptr);
        EXPECT_NE(kept->getBodyVizProp(-1), nullptr);
    }
}

TEST(PartTess, SyntheticPartReadsBack) {
    ArchiveWriter w;
    PartTessellationWriter writer(w, 8000);
    writer.setDefaultVisual(fixtures::PlainVisual(0x42));
    writer.writePart(fixtures::SyntheticPart(2, 5, 3, 4, true));
    VersionedArchive in(w.bytes(), 8000);
    std::unique_ptr<uoTempPartTessData_c> part(
        static_cast<uoTempPartTessData_c*>(in.ar().ReadObject(RUNTIME_CLASS(uoTempPartTessData_c))));
    EXPECT_TRUE(in.atEnd());
    ASSERT_EQ(part->getNumBodies(), 2);
    std::set<const moVisualProperties_c*> distinct;
    for (int b = 0; b < 2; ++b) {
        const uoTempBodyTessData_c* body = part->getBody(b);
        ASSERT_EQ(body->GetSize(), 5);
        EXPECT_EQ(body->getBodyVizProp(-1), part->getModelVizProp(-1));
        for (int i = 0; i < 5; ++i) {
            const uoFaceTessRecord_c& r = body->getFace(i)->getRecord();
            EXPECT_EQ(r.getStripCount(), 3);
            EXPECT_EQ(r.getVertexCount(), 12);
            EXPECT_EQ(r.getVertexCodes()[0], 1);
            EXPECT_EQ(r.getVertexCodes()[4], 0);
            EXPECT_EQ(r.getVertexCodes()[8], 1);
            distinct.insert(body->getFace(i)->getFaceVizProp(-1));
        }
    }
    EXPECT_EQ(distinct.size(), 10u);
}

// A read that fails inside a holder's array, after an element that refers
// back to an object of another class, leaves that element in the array: the
// collection pass that runs when the holder's owner goes skips it.
TEST(PartTess, CollectionSkipsForeignElementsOfAFailedRead) {
    struct Case {
        const char* name;
        std::function<void(CArchive&, suCollectedObjects&)> readAndCollect;
    } cases[] = {
        {"part", [](CArchive& ar, suCollectedObjects& collected) {
             uoTempPartTessData_c part;
             EXPECT_THROW(part.Serialize(ar), CArchiveException);
             part.getVisPropsForDelete(collected);
         }},
        {"body", [](CArchive& ar, suCollectedObjects& collected) {
             uoTempBodyTessData_c body;
             EXPECT_THROW(body.Serialize(ar), CArchiveException);
             body.collectVisProps(collected);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ArchiveWriter w;
        const std::uint32_t foreign = fixtures::writeVisualObject(w, fixtures::PlainVisual(0x123), 8000);
        // Two elements: the visual properties again, then the data ends.
        w.count(2).ref(foreign);
        VersionedArchive in(w.bytes(), 8000);
        in.ar().ReadObject(RUNTIME_CLASS(moVisualProperties_c), CArchive::Take::none);
        suCollectedObjects collected;
        c.readAndCollect(in.ar(), collected);
        EXPECT_EQ(collected.count(), 0);
    }
}

}  // namespace
}  // namespace qmdl
