// A part document holding every record of the part's display lists with
// distinct values, written with the fixtures' part-document builder under a
// display-list version, and the checks of a restored document against it:
// the container's records, every face record, the textured planes, the
// scene and the save history, each as the version's gates have them read.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "appearance/visual_properties.h"
#include "display/tessellation/body_tess_data.h"
#include "display/items/dyn_list.h"
#include "display/tessellation/face_tess_data.h"
#include "display/tessellation/face_tess_record.h"
#include "display/styles/line_font_mgr.h"
#include "display/sketch_bitmap.h"
#include "document/date_code_history.h"
#include "document/disp_lists_doc.h"
#include "document/part_display_lists.h"
#include "storage/open_storage_manager.h"
#include "document/version_history.h"
#include "fixtures/display_records.h"
#include "fixtures/part_document.h"
#include "scene/scene.h"

namespace qmdl::test {

using fixtures::ArchiveWriter;
using fixtures::Bytes;
using fixtures::NamedTransformFields;
using fixtures::PartDocumentFields;
using fixtures::SetRecordFields;

// The four forms of a document: a compound file or a zip container, its
// display lists plain or "__ZLB".
enum class Container { compound, zip };

struct Form {
    Container container;
    fixtures::StreamForm stream;
};

// Gives names such as "compound_zlb", made only of letters and underscores, which GoogleTest
// accepts as the suffix of a parameterized test.
inline std::string FormName(const Form& f) {
    return std::string(f.container == Container::compound ? "compound" : "zip") +
           (f.stream == fixtures::StreamForm::zlb ? "_zlb" : "_plain");
}

inline auto EveryForm() {
    return ::testing::Values(Form{Container::compound, fixtures::StreamForm::plain},
                             Form{Container::compound, fixtures::StreamForm::zlb},
                             Form{Container::zip, fixtures::StreamForm::plain},
                             Form{Container::zip, fixtures::StreamForm::zlb});
}

inline void WriteDocument(const fixtures::DocumentBuilder& doc, Container container, const std::string& path) {
    if (container == Container::compound) {
        doc.writeCompoundFile(path);
    } else {
        doc.writeZipContainer(path, fixtures::LibraryZipFormat());
    }
}

// Reads the document at path into a new document object; the storage must
// be closed after every read, whatever its result.
inline QMXDLReader_FileLoadResult ReadDocumentClosed(std::unique_ptr<CDispListsDoc>& document,
                                                     const std::string& path) {
    // The pointer holds the new document whatever the read answers, so a caller can also inspect
    // the state a failed read leaves. A document from an earlier call is destroyed here, and raw
    // pointers into it end with it.
    document = std::make_unique<CDispListsDoc>();
    DWORD version = 0;
    const QMXDLReader_FileLoadResult r = document->ReadFile(CString(path.c_str()), version);
    // A null answer means the manager no longer has a storage for this path. EXPECT lets the
    // function go on to return the result; a fatal ASSERT can't be used in a function that returns
    // a value.
    EXPECT_EQ(QMDLSTGOpenManger::Get()->GetFile(CString(path.c_str())), nullptr) << path;
    return r;
}

// Sets the translation only; the other fields keep the defaults of XformFields. ExpectTranslation
// compares the same part.
inline fixtures::XformFields Moved(double x, double y, double z) {
    fixtures::XformFields f;
    f.translation = {x, y, z};
    return f;
}

// The seed ends up in the name, the values and the transforms, so a record restored into the wrong
// place shows. Seed 3 gives "named 3", value1 0xC103 and a first point of (3, 2, 3). It must be
// from 0 to 9, since the name takes one character counted from '0'.
inline NamedTransformFields Named(int seed) {
    NamedTransformFields f;
    f.name = u"named " + std::u16string(1, static_cast<char16_t>(u'0' + seed));
    f.value1 = 0xC100u + seed;
    f.value2 = 0xC200u + seed;
    f.value3 = 0xC300u + seed;
    f.value4 = 0xC400u + seed;
    f.tag1 = u"tag1";
    f.tag2 = u"tag2";
    // ExpectNamed expects zero on the other axes: the first transform moves along x alone and the
    // second along y alone. Changing either here means changing the check too.
    f.transform1 = Moved(seed, 0, 0);
    f.transform2 = Moved(0, seed, 0);
    f.text = u"text";
    // The directions have lengths 2 and 3, so a reader that scaled them to unit length would fail
    // the comparison in ExpectNamed.
    f.points = {{{1.0 * seed, 2, 3}, {0, 2, 0}, 0.5, 0xD0u + seed}, {{4, 5, 6}, {3, 0, 0}, 1.5, 7}};
    return f;
}

// Every record the container holds, each with distinct values, written
// under the version: three bodies sharing visual properties with the
// container, two sets, the named-transform lists, line fonts, an object
// array, two textured planes and a cubical scene.
inline PartDocumentFields Rich(int version) {
    PartDocumentFields f;
    // The file version stays fixed while the display-list version varies, so trying the
    // display-list gates does not change how the save history is read.
    f.fileVersion = 8000;
    f.dlVersion = static_cast<std::uint32_t>(version);
    // ExpectRich counts on the shape of this part: three bodies of two faces, with six different
    // visual properties among the faces, none of them the container's own object 1.
    f.part = fixtures::SyntheticPart(3, 2, 2, 3, true, 10);
    f.modelVisual = 1;  // shared with the model's display state and bodies
    // The colour tells the objects apart: id 1 gets 0x010101, id 2 gets 0x020202, and so on up to
    // 0x131313 for id 19. ExpectRich recognises the container's own object by 0x010101.
    for (int id = 1; id < 20; ++id) f.visuals.push_back({id, fixtures::PlainVisual(0x010101u * id)});
    f.lists.box = fixtures::BoxAround({-1, -2, -3}, {4, 5, 6});
    // Three items here against two and four in the sets below, so the item count alone shows
    // whether the older list or the lists of the sets were restored.
    f.lists.oldItemList = fixtures::HeaderItemList({17, 20, 21});
    // The version is captured by value because the writer runs after this function has returned; a
    // reference to the parameter would dangle by then. The same holds for the plane and scene
    // writers below.
    f.lists.lineFontMgr = [version](ArchiveWriter& w) {
        fixtures::WriteLineFontMgrObject(w, version,
                                         {{u"Visible", fixtures::LineFontFields{u"SOLID", {}, 0}, 0},
                                          {u"Hidden", fixtures::LineFontFields{u"DASHED", {}, 0}, 0}});
    };
    f.lists.documentXform = Moved(7, 8, 9);
    f.lists.listA = {Named(1), Named(2)};
    f.lists.listB = {Named(3)};
    // The picture's numbers agree with each other: 3 pixels of 24 bits take 9 bytes, padded to 12
    // per row, and 4 rows make the 48 bytes filled in below. The largest byte is 47 * 5 = 235, so
    // no value wraps and all differ.
    f.lists.listB[0].width = 3;
    f.lists.listB[0].height = 4;
    f.lists.listB[0].bytesPerRow = 12;
    f.lists.listB[0].planes = 1;
    f.lists.listB[0].bitsPerPixel = 24;
    for (int i = 0; i < 48; ++i) f.lists.listB[0].pictureBytes.push_back(static_cast<std::uint8_t>(i * 5));
    f.lists.listC = {Named(4), Named(5), Named(6)};
    // The two sets differ in each value that the document keeps once. ExpectRich finds the second
    // set's transforms and its value 22, so an earlier set's values must be overwritten by a later
    // one's.
    SetRecordFields first;
    first.transform1 = Moved(1, 1, 1);
    first.setValue = 11;
    first.setFlag = 0;
    first.setObject = [](ArchiveWriter& w) { fixtures::WriteNodeNameObject(w, u"first set"); };
    first.itemList = fixtures::HeaderItemList({17, 17});
    SetRecordFields second;
    second.transform1 = Moved(2, 2, 2);
    second.transform2 = Moved(3, 3, 3);
    second.setValue = 22;
    // A non-zero flag other than 1: ExpectRich compares the restored flag with a truth value, so 5
    // has to come back as true or 1.
    second.setFlag = 5;
    // This set gets no object, and ExpectRich expects a null entry in its place, which keeps the
    // set objects in step with the sets.
    second.itemList = fixtures::HeaderItemList({16, 22, 27, 34});
    f.lists.sets = {first, second};
    f.lists.objectArray = [](ArchiveWriter& w) {
        // One object and one null reference. The restored array must still have size 2, so the
        // null counts as an element, unlike the null entry among the textured planes.
        w.count(2);
        fixtures::WriteNodeNameObject(w, u"array 1");
        w.null();
    };
    fixtures::SketchBitmapFields one = fixtures::PictureOf(u"Pixels_1", 2, 1);
    fixtures::SketchBitmapFields two = fixtures::PictureOf(u"Pixels_2", 1, 2);
    // The second picture carries a transform of its own, (-1, -1, -1), while its plane has (20, 0,
    // 0). ExpectRich expects the plane's, so a restore that left the picture's own in place would
    // be noticed.
    two.data.origin = {5, 5, 5};
    two.hasXform = 1;
    two.xform = Moved(-1, -1, -1);
    // The middle entry has no picture, and its transform holds 99, a translation no other plane
    // has. Only two pictures may come out, at x = 10 and x = 20.
    f.lists.planes = {
        {[version, one](ArchiveWriter& w) { fixtures::WriteSketchBitmapObject(w, version, one); }, Moved(10, 0, 0), 1},
        {fixtures::NullReference, Moved(0, 0, 99), 1},
        {[version, two](ArchiveWriter& w) { fixtures::WriteSketchBitmapObject(w, version, two); }, Moved(20, 0, 0), 1},
    };
    // The stream names must match the names given to the pictures above. The second stream holds
    // three of the six bytes its 1 x 2 picture takes, which brings out the zero padding that
    // ExpectRich looks for from index 3.
    f.pixelStreams = {{u"Pixels_1", fixtures::PixelStream({1, 2, 3, 4, 5, 6})},
                      {u"Pixels_2", fixtures::PixelStream({7, 8, 9})}};
    f.lists.sceneKind = 1;
    f.lists.scene = [version](ArchiveWriter& w) {
        fixtures::SceneValues scene = fixtures::distinctScene(3);
        // Replaces the box that came with the distinct scene, since ExpectRich looks for 10 as its
        // high x.
        scene.box = fixtures::BoxAround({-10, -10, -10}, {10, 10, 10});
        fixtures::encodeScene(w, scene, version);
    };
    f.history = fixtures::HistoryOf({6000, 8000});
    return f;
}

inline void ExpectTranslation(const mgXform_c& x, double tx, double ty, double tz) {
    EXPECT_DOUBLE_EQ(x.translation().x(), tx);
    EXPECT_DOUBLE_EQ(x.translation().y(), ty);
    EXPECT_DOUBLE_EQ(x.translation().z(), tz);
}

// The three lists share one record type but store different fields. A field is expected with its
// written value where the list's kind and the version have it stored, and with its default
// otherwise. Callers pass an empty vector for a list below its own gate, which then must be empty.
// A failed ASSERT leaves only this function, so the caller's later checks still run.
inline void ExpectNamed(const moNamedTransformList& list, const std::vector<NamedTransformFields>& fields,
                 moNamedTransformRecord::List kind, int version) {
    ASSERT_EQ(list.count, fields.size());
    // Checked apart from the stored count, because the loop indexes the records by the fixture's
    // size.
    ASSERT_EQ(list.records.size(), fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const moNamedTransformRecord& r = list.records[i];
        const NamedTransformFields& f = fields[i];
        EXPECT_EQ(r.name, CString(f.name.c_str()));
        ExpectTranslation(r.transform1, f.transform1.translation[0], 0, 0);
        ExpectTranslation(r.transform2, 0, f.transform2.translation[1], 0);
        EXPECT_EQ(r.text, CString(f.text.c_str()));
        const bool c = kind == moNamedTransformRecord::listC;
        // The default of value1 is -1, while the other numbers of a record fall back to 0.
        EXPECT_EQ(r.value1, c ? static_cast<int>(f.value1) : -1);
        EXPECT_EQ(r.value3, c ? static_cast<int>(f.value3) : 0);
        EXPECT_EQ(r.value4, c && version >= 7233 ? static_cast<int>(f.value4) : 0);
        EXPECT_EQ(r.tag2, c ? CString(f.tag2.c_str()) : CString());
        const bool b = kind == moNamedTransformRecord::listB;
        EXPECT_EQ(r.tag1, b && version >= 7235 ? CString(f.tag1.c_str()) : CString());
        // List B starts at 7191, its picture at 7199 and its first tag at 7235. At 7195 its
        // records therefore have neither, and at 7200 they have the picture but still an empty
        // tag.
        const bool picture = b && version >= 7199;
        EXPECT_EQ(r.width, picture ? f.width : 0);
        EXPECT_EQ(r.bytesPerRow, picture ? f.bytesPerRow : 0);
        EXPECT_EQ(r.bitsPerPixel, picture ? f.bitsPerPixel : 0);
        EXPECT_EQ(r.pictureBytes, picture ? f.pictureBytes : Bytes{});
        // Only list A can exist without points, from 7144 to 7156. Lists B and C begin at later
        // versions than 7157, so their records have points whenever they are present.
        const bool points = kind != moNamedTransformRecord::listA || version >= 7157;
        // Fatal because the loop below runs over the restored points and uses the same index into
        // the fixture's.
        ASSERT_EQ(r.points.size(), points ? f.points.size() : 0u);
        EXPECT_EQ(r.pointCount, points ? f.points.size() : 0u);
        for (std::size_t k = 0; k < r.points.size(); ++k) {
            EXPECT_EQ(r.points[k].point.x(), f.points[k].point[0]);
            // Stored as read: a direction of length 2 stays so.
            EXPECT_EQ(r.points[k].direction.y(), f.points[k].direction[1]);
            EXPECT_EQ(r.points[k].value, f.points[k].value);
            EXPECT_EQ(r.points[k].word, f.points[k].word);
        }
    }
}

// The elements of an array in its archive form.
template <class T>
std::vector<T> ElementsOf(const fixtures::DynArrayFields& a) {
    // Bytes at the end that do not fill a whole element are dropped. The copy goes through memcpy,
    // so T must be trivially copyable, and the byte array need not be aligned for it.
    std::vector<T> out(a.elements.size() / sizeof(T));
    // An empty vector may give a null pointer, which memcpy does not allow even for a length of
    // zero.
    if (!out.empty()) std::memcpy(out.data(), a.elements.data(), out.size() * sizeof(T));
    return out;
}

// A null pointer, a zero count and a negative count all give an empty vector, so an array that was
// not restored compares equal to an expected array without elements.
template <class T>
std::vector<T> Restored(const T* data, int count) {
    return data ? std::vector<T>(data, data + std::max(count, 0)) : std::vector<T>{};
}

// A restored face record against the fields written under the version:
// codes from 990 with each strip's stored type 2024 or 2016 turned into 1
// or 0, byte flags from 1332 with the first set below 1750, the face flag
// from 1254.
inline void ExpectFaceRecord(const uoFaceTessRecord_c& r, const fixtures::FaceRecordFields& f, int version) {
    const auto lengths = ElementsOf<std::int32_t>(f.stripLengths);
    EXPECT_EQ(r.getStripCount(), static_cast<int>(lengths.size()));
    EXPECT_EQ(Restored(r.getStripLengths(), r.getStripCount()), lengths);
    const auto vertices = ElementsOf<float>(f.vertices);
    EXPECT_EQ(r.getVertexCount() * 3, static_cast<int>(vertices.size()));
    EXPECT_EQ(Restored(r.getVertices(), r.getVertexFloatCount()), vertices);
    EXPECT_EQ(Restored(r.getNormals(), r.getVertexFloatCount()), ElementsOf<float>(f.normals));
    // Both stay empty below 990, which makes the comparisons further down require that no codes
    // were restored.
    std::vector<std::int32_t> codes, counts;
    if (version >= 990) {
        codes = ElementsOf<std::int32_t>(f.vertexCodes);
        counts = ElementsOf<std::int32_t>(f.codeCounts);
        std::size_t at = 0;
        // The position is the first code of the current strip and moves on by that strip's code
        // count. With counts {3, 4}, only codes 0 and 3 are converted: a 2024 becomes 1, a 2016
        // becomes 0, and the codes between stay as written. The bound on the position stops counts
        // that reach past the end.
        for (std::size_t s = 0; s < lengths.size() && s < counts.size() && at < codes.size(); ++s) {
            // The first strip that starts with another code ends the conversion, so the strips
            // after it are expected as stored even if they start with 2024 or 2016.
            if (codes[at] != 2024 && codes[at] != 2016) break;
            codes[at] = codes[at] == 2024 ? 1 : 0;
            at += static_cast<std::size_t>(counts[s]);
        }
    }
    EXPECT_EQ(Restored(r.getVertexCodes(), r.getVertexCodeCount()), codes);
    EXPECT_EQ(Restored(r.getCodeCounts(), r.getCodeCountCount()), counts);
    EXPECT_EQ(r.hasCodes(), counts.empty() ? 0 : 1);
    Bytes flags;
    if (version >= 1332) {
        flags = f.byteFlags.elements;
        // At 1700, written flags of {0, 2, 3} are expected back as {1, 2, 3}; from 1750 on they
        // come back as written.
        if (version < 1750 && !flags.empty()) flags[0] = 1;
    }
    EXPECT_EQ(Restored(r.getByteFlags(), r.getByteFlagCount()), flags);
    // Below the gate nothing is asked of the flag, not even a default.
    if (version >= 1254) {
        EXPECT_EQ(r.getFaceFlag(), f.faceFlag);
    }
    EXPECT_EQ(r.getBox().high().x(), f.box.high[0]);
}

// A restored history against the fields written: each state's stamp,
// version and date codes (a state of version 8000 gains the sentinel
// 9999999 after a smaller last code, which stays its current one), and the
// history's values under the gates of its last state's version.
inline void ExpectHistory(const moVersionHistory_c& h, const fixtures::VersionHistoryFields& f) {
    ASSERT_EQ(h.getNumStates(), static_cast<int>(f.states.size()));
    for (int i = 0; i < h.getNumStates(); ++i) {
        SCOPED_TRACE(testing::Message() << "state " << i);
        const moVersionState_c& s = *h.getState(i);
        const fixtures::VersionStateFields& w = f.states[static_cast<std::size_t>(i)];
        EXPECT_EQ(s.getVersion(), w.version);
        EXPECT_EQ(s.getStamp().getKind(), w.stamp.kind);
        EXPECT_EQ(s.getStamp().getValueA(), w.stamp.valueA);
        EXPECT_EQ(s.getStamp().getValueB(), w.stamp.valueB);
        EXPECT_EQ(s.getStamp().getTime().GetTime(), w.stamp.time);
        EXPECT_EQ(s.getStamp().getText(), CString(w.stamp.text.c_str()));
        // A copy, so that the sentinel can be added to the expected codes without changing the
        // fixture.
        std::vector<std::int32_t> codes = w.dateCodes.codes;
        ASSERT_FALSE(codes.empty());
        // The current date code is the low 24 bits of the last stored code: 0x05000064 would give
        // 100. It is taken before the sentinel is appended, which would otherwise become the last
        // code. The loop below compares the codes whole, upper bits included.
        const std::int32_t current = codes.back() & 0xFFFFFF;
        if (w.version == 8000 && current < 9999999) codes.push_back(9999999);
        ASSERT_NE(s.getDateCodes(), nullptr);
        ASSERT_EQ(s.getDateCodes()->getNumDateCodes(), static_cast<int>(codes.size()));
        for (int k = 0; k < s.getDateCodes()->getNumDateCodes(); ++k)
            EXPECT_EQ(s.getDateCodes()->getDateCodeState(k)->getValue(), codes[static_cast<std::size_t>(k)]);
        EXPECT_EQ(s.getCurrentDateCode(), current);
    }
    // A history without states counts as version 0, which closes every gate below: value 3 is then
    // expected as -1 and the others as 0.
    const std::int32_t last = f.states.empty() ? 0 : f.states.back().version;
    EXPECT_EQ(h.getCurrentVersion(), static_cast<DWORD>(last));
    EXPECT_EQ(h.getValue2(), last >= 793 ? f.value2 : 0u);
    EXPECT_EQ(h.getValue3(), last >= 793 ? f.value3 : -1);
    EXPECT_EQ(h.getHistoryCode(), last >= 1116 ? f.historyCode : 0u);
    EXPECT_EQ(h.getValue4(), last >= 1132 ? f.value4 : 0);
    EXPECT_EQ(h.getValue5(), last >= 1132 ? f.value5 : 0u);
    EXPECT_EQ(h.getValue6(), last >= 1132 ? f.value6 : 0u);
}

// The restored document against the fields Rich(version) wrote.
inline void ExpectRich(const CDispListsDoc& doc, const PartDocumentFields& f, int version) {
    const CPartDisplayLists* lists = doc.getPartDisplayLists();
    ASSERT_NE(lists, nullptr);
    EXPECT_EQ(doc.getDLVersion(), static_cast<DWORD>(version));
    EXPECT_EQ(lists->GetType(), CDisplayListsBase::PartDisplayList);
    EXPECT_EQ(lists->getDisplayListDoc(), &doc);
    EXPECT_EQ(lists->getBBox().low().x(), -1);
    EXPECT_EQ(lists->getBBox().high().z(), 6);

    // Sets, and the item lists: one before the sets below 773, one per set
    // from then on.
    ASSERT_EQ(lists->getSetObjects().GetSize(), 2);
    ASSERT_NE(lists->getSetObjects().GetAt(0), nullptr);
    EXPECT_STREQ(lists->getSetObjects().GetAt(0)->GetRuntimeClass()->m_lpszClassName, "moNodeName_c");
    EXPECT_EQ(lists->getSetObjects().GetAt(1), nullptr);
    // At 772 there is one list with the three items of the older record; at 773 there are two,
    // with the two and four items of the sets.
    const std::vector<int> itemCounts = version >= 773 ? std::vector<int>{2, 4} : std::vector<int>{3};
    ASSERT_EQ(lists->getNumDisplayItemLists(), static_cast<int>(itemCounts.size()));
    for (std::size_t i = 0; i < itemCounts.size(); ++i) {
        EXPECT_EQ(lists->getDisplayItemList(static_cast<int>(i))->GetCount(), itemCounts[i]);
        EXPECT_EQ(lists->getDisplayItemList(static_cast<int>(i))->GetBlockSize(), suDynList::kLargeBlockSize);
    }
    // Index 2 lies past the end on both sides of the gate and must answer null.
    EXPECT_EQ(lists->getDisplayItemList(2), nullptr);
    ExpectTranslation(lists->getXform1(), 2, 2, 2);
    ExpectTranslation(lists->getXform2(), 3, 3, 3);
    EXPECT_EQ(doc.getSetValue(), 22);
    EXPECT_EQ(doc.getSetFlag(), version >= 2375);

    // The document's records.
    if (version >= 3229) ExpectTranslation(doc.getXform(), 7, 8, 9);
    else ExpectTranslation(doc.getXform(), 0, 0, 0);
    using L = moNamedTransformRecord;
    // Below its gate a list is compared with an empty vector, so records that appear too early
    // fail as well as records that are missing.
    ExpectNamed(doc.getNamedTransforms(L::listA), version >= 7144 ? f.lists.listA : std::vector<NamedTransformFields>{},
                L::listA, version);
    ExpectNamed(doc.getNamedTransforms(L::listB), version >= 7191 ? f.lists.listB : std::vector<NamedTransformFields>{},
                L::listB, version);
    ExpectNamed(doc.getNamedTransforms(L::listC), version >= 7226 ? f.lists.listC : std::vector<NamedTransformFields>{},
                L::listC, version);
    EXPECT_EQ(lists->getLineFontMgr() != nullptr, version >= 767);
    if (lists->getLineFontMgr()) {
        // A lower bound, so the manager may hold further fonts besides the two written.
        EXPECT_GE(lists->getLineFontMgr()->getNumLineFonts(), 2);
        uiLFConfig_c font;
        // The lookup goes by the name the font was entered under, "Hidden", while the font found
        // calls itself "DASHED"; mixing up the two names fails here.
        ASSERT_EQ(lists->getLineFontMgr()->getLineFont(u"Hidden", &font), 1);
        EXPECT_EQ(font.getName(), CString(u"DASHED"));
    }

    // The model and its visual properties: the container's own object is
    // the one its model's display state and bodies name.
    ASSERT_NE(lists->getObjectArray(), nullptr);
    EXPECT_EQ(lists->getObjectArray()->GetSize(), 2);
    const uoTempPartTessData_c& model = lists->getPartTessData();
    ASSERT_EQ(model.getNumBodies(), 3);
    moVisualProperties_c* own = lists->getVisualProperties();
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->getColor(), 0x010101u);
    if (version >= 998) {
        // Compares addresses, not contents: an equal copy of the visual properties would fail,
        // because the model must refer to the very object the container holds.
        EXPECT_EQ(model.getModelVizProp(-1), own);
    }
    // Collects addresses over all bodies. Three bodies of two faces must give six different
    // objects, so two faces sharing one would leave the set smaller.
    std::set<const moVisualProperties_c*> faceVisuals;
    for (int b = 0; b < 3; ++b) {
        const uoTempBodyTessData_c* body = model.getBody(b);
        ASSERT_NE(body, nullptr);
        ASSERT_EQ(body->GetSize(), 2);
        if (version >= 2891) {
            EXPECT_EQ(body->getBodyVizProp(-1), own);
        }
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(testing::Message() << "body " << b << " face " << i);
            const uoFaceTessRecord_c& r = body->getFace(i)->getRecord();
            ExpectFaceRecord(r, f.part.bodies[static_cast<std::size_t>(b)].fields.faces[static_cast<std::size_t>(i)].fields.record,
                             version);
            // StripFace's vertices: seed (the face's index) + k * 0.001.
            EXPECT_FLOAT_EQ(r.getVertices()[4], static_cast<float>(i) + 4 * 0.001f);
            faceVisuals.insert(body->getFace(i)->getFaceVizProp(-1));
        }
    }
    if (version >= 998) {
        EXPECT_EQ(faceVisuals.size(), 6u);
        EXPECT_EQ(faceVisuals.count(own), 0u);
    }

    // Textured planes (from 1900): the null entry is skipped; each picture
    // takes its plane's transform and reads its pixels.
    const auto& pictures = doc.getSketchBitmaps();
    if (version < 1900) {
        EXPECT_TRUE(pictures.empty());
    } else {
        ASSERT_EQ(pictures.size(), 2u);
        // The pictures keep the order of their planes, with the null entry leaving no gap: index 1
        // is the third plane written.
        ExpectTranslation(*pictures[0]->iGetXform(), 10, 0, 0);
        ExpectTranslation(*pictures[1]->iGetXform(), 20, 0, 0);
        for (const moSketchBitmap_c* p : pictures) EXPECT_EQ(p->getTextureRenderMode(), 1);
        ASSERT_EQ(pictures[0]->iGetData()->getBitmapDataSize(), 6);
        EXPECT_EQ(pictures[0]->iGetData()->getBitmapData()[5], 6);
        // Three bytes for a 1 x 2 image: padded to six.
        ASSERT_EQ(pictures[1]->iGetData()->getBitmapDataSize(), 6);
        EXPECT_EQ(pictures[1]->iGetData()->getBitmapData()[2], 9);
        EXPECT_EQ(pictures[1]->iGetData()->getBitmapData()[3], 0);
    }

    // The scene (from 3935).
    EXPECT_EQ(lists->getScene() != nullptr, version >= 3935);
    // The pointer is null below the gate, so the scene's contents are looked at only when there is
    // one.
    if (const qmScene_c* scene = lists->getScene()) {
        EXPECT_EQ(scene->isCubical(), 1);
        EXPECT_EQ(scene->getBBox().high().x(), 10);
    }

    // The history is read under the file version.
    ASSERT_NE(doc.getVersionHistory(), nullptr);
    // Rich always sets the history; fields from elsewhere must have one before they reach this
    // line.
    ExpectHistory(*doc.getVersionHistory(), *f.history);
}

// Every version gate of the restore and of the part's holders and face
// records, each with the version before it.
inline std::vector<int> PartGateVersions() {
    // A gate used in the checks above has to be listed here for both of its sides to be run. The
    // numbers ascend, and so does the result.
    const int gates[] = {717,  731,  767,  773,  817,  990,  998,  1182, 1254, 1271, 1276, 1287, 1332,
                         1674, 1750, 1900, 2012, 2090, 2091, 2107, 2131, 2160, 2305, 2375, 2407, 2418,
                         2597, 2673, 2891, 2999, 3182, 3196, 3229, 3935, 4043, 4056, 4249, 4271, 4336,
                         4342, 4458, 4477, 4590, 4611, 4862, 5121, 7144, 7157, 7191, 7199, 7204, 7226,
                         7233, 7235};
    std::vector<int> versions{629};
    // Each gate adds the last version before it and the gate itself, as 767 adds 766 and 767.
    // Gates one apart overlap: 2090 and 2091 put 2090 in the result twice, so a caller that needs
    // distinct versions, for test names say, has to drop the repeat.
    for (const int g : gates) {
        versions.push_back(g - 1);
        versions.push_back(g);
    }
    // Above the highest gate, so every record is read; Rich uses the same number as its file
    // version.
    versions.push_back(8000);
    return versions;
}

}  // namespace qmdl::test
