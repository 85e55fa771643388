// Appearance records from bad input: cut short anywhere, wrong classes,
// negative and huge counts, strings longer than the stream. Every case ends
// in the archive's exception with nothing leaked.
#include <gtest/gtest.h>

#include <functional>

#include "appearance/appearance_properties.h"
#include "appearance/decal_properties.h"
#include "appearance/material_properties.h"
#include "appearance/material_texture_properties.h"
#include "appearance/visual_properties.h"
#include "fixtures/appearance_records.h"
#include "foundation/dword_array.h"
#include "record_reading.h"

namespace qmdl {
namespace {

using fixtures::ArchiveWriter;
using fixtures::Bytes;

using Restore = std::function<void(CArchive&)>;

// Reads every proper prefix of the record's bytes: each must end in the
// archive's end-of-file exception.
void expectEveryCutFails(const Bytes& full, int version, const Restore& restore) {
    // The loop starts with an empty stream and stops one byte short of the full record, because
    // the full record is valid and would be read without an exception.
    for (std::size_t n = 0; n < full.size(); ++n) {
        const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        try {
            test::readAt(cut, version, restore);
            ADD_FAILURE() << "a record cut after " << n << " of " << full.size() << " bytes was read";
        } catch (const CArchiveException& e) {
            // The cause is checked as well as the type, so a cut that makes the reader take a
            // wrong count or class, and fail for that reason, is reported with its position.
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile) << "cut after " << n;
        }
    }
}

TEST(AppearanceBadInput, TextureCutAnywhere) {
    for (int v : {3869, 8000}) {
        ArchiveWriter w;
        fixtures::writeTexture(w, fixtures::TextureRecord(), v);
        // Every cut is restored into a new object, so nothing kept from a shorter cut can
        // influence the next one.
        expectEveryCutFails(w.bytes(), v, [](CArchive& ar) { uoMaterialTextureProperties().restore(ar); });
    }
}

TEST(AppearanceBadInput, AppearanceCutAnywhere) {
    for (int v : {4177, 8000}) {
        ArchiveWriter w;
        fixtures::writeAppearance(w, fixtures::AppearanceRecord(), v);
        expectEveryCutFails(w.bytes(), v, [](CArchive& ar) { uoGMAppearanceProperties().restore(ar); });
    }
}

TEST(AppearanceBadInput, MaterialCutAnywhere) {
    // The three versions differ in shape: 300 has four factors and no flags, 3869 has the flags
    // but an embedded texture without its translation, and 8000 has the translation too.
    for (int v : {300, 3869, 8000}) {
        ArchiveWriter w;
        fixtures::writeMaterial(w, fixtures::MaterialRecord(), v);
        expectEveryCutFails(w.bytes(), v, [](CArchive& ar) { uoMaterialProperties().restore(ar); });
    }
}

// Expects the record to be refused for its content. An end-of-file cause would mean that the
// reader had accepted the count and simply run out of data, so the two must not be mixed.
void expectGenericFailure(const Bytes& bytes, const Restore& restore) {
    try {
        test::readAt(bytes, 8000, restore);
        ADD_FAILURE() << "read";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::genericException);
    }
}

TEST(AppearanceBadInput, NegativeUserValueCount) {
    // As signed 32-bit numbers these are the lowest int and -1, the two ends of the negative
    // range.
    for (std::uint32_t count : {0x80000000u, 0xFFFFFFFFu}) {
        ArchiveWriter w;
        // One value, type 0 with the number 1, follows the count, so there is data to read if the
        // count is accepted by mistake.
        w.u32(count).u32(0).u32(1);
        expectGenericFailure(w.bytes(), [](CArchive& ar) { moUserProperty_c().restoreUserValues(ar); });
        // The same at the end of a material.
        fixtures::MaterialRecord r;
        // Without user values the record ends in a count of zero, four bytes long. Those bytes are
        // cut off below and the bad count is put in their place, which works as long as the count
        // is the last field.
        r.userValues.clear();
        ArchiveWriter m;
        fixtures::writeMaterial(m, r, 8000);
        Bytes bytes = m.bytes();
        bytes.resize(bytes.size() - 4);
        ArchiveWriter tail;
        tail.u32(count);
        bytes.insert(bytes.end(), tail.bytes().begin(), tail.bytes().end());
        expectGenericFailure(bytes, [](CArchive& ar) { uoMaterialProperties().restore(ar); });
    }
}

TEST(AppearanceBadInput, HugeUserValueCountEndsWithTheData) {
    // Two billion values claimed, three present: the list holds what
    // arrived until the data ends.
    ArchiveWriter w;
    // 0x7FFFFFFF is the greatest positive int, so a test for a negative count lets it through and
    // the reading has to stop at the end of the data.
    w.u32(0x7FFFFFFFu);
    // The three values are type 0 with the number 1, type 2 with the text "s", and type 9, which
    // has nothing after its type. The type of the fourth is where the data ends.
    w.u32(0).u32(1).u32(2).wstr(u"s").u32(9);
    try {
        test::readAt(w.bytes(), 8000, [](CArchive& ar) { moUserProperty_c().restoreUserValues(ar); });
        ADD_FAILURE() << "read";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
}

TEST(AppearanceBadInput, VisualPropertiesCutAnywhere) {
    for (int v : {144, 3700, 8000}) {
        ArchiveWriter fields;
        fixtures::writeVisual(fields, fixtures::VisualRecord(), v);
        // Serialize reads the bare fields without an object tag, so here each cut, even at zero
        // bytes, is an end of file.
        expectEveryCutFails(fields.bytes(), v, [](CArchive& ar) { moVisualProperties_c().Serialize(ar); });

        // Through the object tag a cut inside the class name is a bad class.
        ArchiveWriter object;
        fixtures::writeVisualObject(object, fixtures::VisualRecord(), v);
        const Bytes& full = object.bytes();
        for (std::size_t n = 0; n < full.size(); ++n) {
            const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
            try {
                test::readAt(cut, v, [](CArchive& ar) {
                    moVisualProperties_c* p = nullptr;
                    // When the read throws, the delete below is not reached and the test has no
                    // pointer to free, so the half-read object must be released on the archive's
                    // side.
                    ar >> p;
                    delete p;
                });
                ADD_FAILURE() << "cut after " << n << " was read";
            } catch (const CArchiveException& e) {
                // The tag, schema and length take two bytes each and the name 20. A cut at 5 falls
                // in the length and is an end of file; cuts from 6 to 25 fall in the name; at 26
                // the name is complete and the first field is missing, an end of file again.
                const bool inName = n >= 6 && n < 6 + 20;  // tag, schema, length, then the name
                EXPECT_EQ(e.m_cause, inName ? CArchiveException::badClass : CArchiveException::endOfFile) << n;
            }
        }
    }
}

void expectVisualReadFails(const Bytes& bytes, int cause) {
    try {
        test::readAt(bytes, 8000, [](CArchive& ar) {
            moVisualProperties_c* p = nullptr;
            ar >> p;
            delete p;
        });
        ADD_FAILURE() << "read";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, cause);
    }
}

TEST(AppearanceBadInput, WrongClassWhereVisualPropertiesStand) {
    {
        // A registered class of another kind: refused before its fields.
        ArchiveWriter w;
        // The object is well formed, with one element of value 5, so its class is the sole reason
        // to refuse it.
        w.object("su_CDWordArray", 1);
        w.count(1).u32(5);
        expectVisualReadFails(w.bytes(), CArchiveException::badClass);
    }
    // One name lacks letters, one differs in case and one has a space at its end. Valid fields
    // follow each of them, so a lookup that is not exact would read the object without complaint.
    for (const char* name : {"moVisualProperty_c", "movisualproperties_c", "moVisualProperties_c "}) {
        ArchiveWriter w;
        w.object(name, 1);
        fixtures::writeVisual(w, fixtures::VisualRecord(), 8000);
        expectVisualReadFails(w.bytes(), CArchiveException::badClass);
    }
    {
        ArchiveWriter w;
        // A name of 64 characters with no fields behind it: the cause must be the class, not the
        // end of the data.
        w.object(std::string(64, 'm'), 1);
        expectVisualReadFails(w.bytes(), CArchiveException::badClass);
    }
    {
        // A back-reference to an object not read yet.
        ArchiveWriter w;
        // This is the first item in the stream, so no class or object has taken index 1 yet.
        w.ref(1);
        expectVisualReadFails(w.bytes(), CArchiveException::badIndex);
    }
    {
        // A back-reference to visual properties where another class is required.
        ArchiveWriter w;
        const std::uint32_t index = fixtures::writeVisualObject(w, fixtures::VisualRecord(), 8000);
        // The index comes from the writer, so the reference is a valid one. Its object has the
        // wrong class for the second ReadObject below, which makes the cause badClass and not
        // badIndex.
        w.ref(index);
        try {
            test::readAt(w.bytes(), 8000, [](CArchive& ar) {
                ar.ReadObject(RUNTIME_CLASS(moVisualProperties_c), CArchive::Take::none);
                ar.ReadObject(RUNTIME_CLASS(su_CDWordArray), CArchive::Take::none);
            });
            ADD_FAILURE() << "read";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::badClass);
        }
    }
}

TEST(AppearanceBadInput, DecalCutAnywhere) {
    for (int v : {4503, 8000}) {
        ArchiveWriter w;
        fixtures::writeDecal(w, fixtures::DecalRecord(), v);
        expectEveryCutFails(w.bytes(), v, [](CArchive& ar) { uoDecalProperties().restore(ar); });
    }
}

// A decal up to its colour count.
void decalHead(ArchiveWriter& w) {
    w.u8(2);
    // Ten floats: three each for u, v and the centre, and one for the face width.
    for (int k = 0; k < 10; ++k) w.f32(0.0f);
    // An empty mask name, the mask type in one byte and the invert flag in four.
    w.wstr(u"").u8(0).i32(0);
}

TEST(AppearanceBadInput, NegativeDecalCounts) {
    for (std::int32_t count : {-1, INT32_MIN}) {
        ArchiveWriter colours;
        decalHead(colours);
        // A colour follows the bad count, so the reader is not simply out of data.
        colours.i32(count).u32(0xFF);
        expectGenericFailure(colours.bytes(), [](CArchive& ar) { uoDecalProperties().restore(ar); });

        ArchiveWriter faces;
        decalHead(faces);
        // To reach the face count the reader must get through everything before it, so the colour
        // count is zero and a complete texture and material follow.
        faces.i32(0);
        fixtures::writeTexture(faces, fixtures::TextureRecord(), 8000);
        fixtures::writeMaterial(faces, fixtures::MaterialRecord(), 8000);
        faces.i32(count).u32(1);
        expectGenericFailure(faces.bytes(), [](CArchive& ar) { uoDecalProperties().restore(ar); });
    }
}

TEST(AppearanceBadInput, HugeDecalCountsEndWithTheData) {
    ArchiveWriter w;
    decalHead(w);
    // The count passes as positive and two colours are present, so the reading ends at the third.
    w.i32(0x7FFFFFFF).u32(1).u32(2);
    try {
        test::readAt(w.bytes(), 8000, [](CArchive& ar) { uoDecalProperties().restore(ar); });
        ADD_FAILURE() << "read";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
}

TEST(AppearanceBadInput, StringLongerThanTheStream) {
    // A texture whose file name claims 0x7FFFFFF0 wide characters.
    ArchiveWriter w;
    for (int k = 0; k < 13; ++k) w.f64(0.0);  // scales, ranges, directions, angle
    // The length is widened step by step: a byte FF says that a word follows, a word FFFF that a
    // dword follows, and the dword holds 0x7FFFFFF0. One character, 0x41, is all that comes after
    // it.
    w.u8(0xFF).u16(0xFFFE).u8(0xFF).u16(0xFFFF).u32(0x7FFFFFF0u).u16(0x41);
    try {
        test::readAt(w.bytes(), 8000, [](CArchive& ar) { uoMaterialTextureProperties().restore(ar); });
        ADD_FAILURE() << "read";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
}

}  // namespace
}  // namespace qmdl
