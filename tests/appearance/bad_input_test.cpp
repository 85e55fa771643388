// Appearance records from bad input: cut short anywhere, wrong classes,
// negative and huge counts, strings longer than the stream. Every case ends
// in the archive's exception with nothing leaked.
#include <gtest/gtest.h>

#include <functional>

#include "appearance/appearance_properties.h"
#include "appearance/material_properties.h"
#include "appearance/material_texture_properties.h"
#include "fixtures/appearance_records.h"
#include "record_reading.h"

namespace qmdl {
namespace {

using fixtures::ArchiveWriter;
using fixtures::Bytes;

using Restore = std::function<void(CArchive&)>;

// Reads every proper prefix of the record's bytes: each must end in the
// archive's end-of-file exception.
void expectEveryCutFails(const Bytes& full, int version, const Restore& restore) {
    for (std::size_t n = 0; n < full.size(); ++n) {
        const Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        try {
            test::readAt(cut, version, restore);
            ADD_FAILURE() << "a record cut after " << n << " of " << full.size() << " bytes was read";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile) << "cut after " << n;
        }
    }
}

TEST(AppearanceBadInput, TextureCutAnywhere) {
    for (int v : {3869, 8000}) {
        ArchiveWriter w;
        fixtures::writeTexture(w, fixtures::TextureRecord(), v);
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
    for (int v : {300, 3869, 8000}) {
        ArchiveWriter w;
        fixtures::writeMaterial(w, fixtures::MaterialRecord(), v);
        expectEveryCutFails(w.bytes(), v, [](CArchive& ar) { uoMaterialProperties().restore(ar); });
    }
}

void expectGenericFailure(const Bytes& bytes, const Restore& restore) {
    try {
        test::readAt(bytes, 8000, restore);
        ADD_FAILURE() << "read";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::genericException);
    }
}

TEST(AppearanceBadInput, NegativeUserValueCount) {
    for (std::uint32_t count : {0x80000000u, 0xFFFFFFFFu}) {
        ArchiveWriter w;
        w.u32(count).u32(0).u32(1);
        expectGenericFailure(w.bytes(), [](CArchive& ar) { moUserProperty_c().restoreUserValues(ar); });
        // The same at the end of a material.
        fixtures::MaterialRecord r;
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
    w.u32(0x7FFFFFFFu);
    w.u32(0).u32(1).u32(2).wstr(u"s").u32(9);
    try {
        test::readAt(w.bytes(), 8000, [](CArchive& ar) { moUserProperty_c().restoreUserValues(ar); });
        ADD_FAILURE() << "read";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
}

TEST(AppearanceBadInput, StringLongerThanTheStream) {
    // A texture whose file name claims 0x7FFFFFF0 wide characters.
    ArchiveWriter w;
    for (int k = 0; k < 13; ++k) w.f64(0.0);  // scales, ranges, directions, angle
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
