// Appearances read from records built after the layout, their switches,
// derived numbers and comparisons.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <limits>

#include "appearance/appearance_properties.h"
#include "appearance/system_texture_name.h"
#include "appearance_records_compare.h"
#include "fixtures/appearance_records.h"
#include "record_reading.h"

namespace qmdl {
namespace {

using fixtures::AppearanceRecord;
using fixtures::ArchiveWriter;

// Writes the record in the layout of the given version and restores it under the same version.
// Both sides must agree on it, because the fields present depend on the version and a mismatch
// would shift each later field. The check inside is a non-fatal one, since a function that returns
// a value cannot use the fatal form.
uoGMAppearanceProperties readAppearance(const AppearanceRecord& r, int version) {
    ArchiveWriter w;
    fixtures::writeAppearance(w, r, version);
    uoGMAppearanceProperties a;
    EXPECT_EQ(test::readAt(w.bytes(), version, [&](CArchive& ar) { a.restore(ar); }), 0u);
    return a;
}

TEST(AppearanceRecord, EveryFieldOnBothSidesOfEachGate) {
    const AppearanceRecord r;
    // These are the versions at which expectAppearance starts to expect further stored fields. A
    // new gate in the layout needs an entry here as well as a condition there, or its boundary
    // goes untested.
    for (int v : test::aroundGates({4178, 4258, 4288, 4453, 4474, 4511, 4525, 5142, 5154, 5219})) {
        SCOPED_TRACE(test::versionName(v));
        test::expectAppearance(readAppearance(r, v), r, v);
    }
}

// Before version 4178 a record holds no reflectivity, so it is derived: 0 for the shader name
// texture in any letter case, otherwise 0.7. The whole name has to match, which is why textured
// keeps 0.7.
TEST(AppearanceRecord, ReflectivityBeforeTheColourFormFollowsTheShaderName) {
    const struct {
        const char16_t* shader;
        float reflectivity;
    } cases[] = {{u"texture", 0.0f}, {u"TEXTURE", 0.0f}, {u"TexTure", 0.0f},
                 {u"textured", 0.7f}, {u"", 0.7f},       {u"plastic", 0.7f}};
    for (const auto& c : cases) {
        AppearanceRecord r;
        r.gmShaderName = c.shader;
        // 4177 is the last version without the colour form and the reflectivity, so the sample's
        // stored values for both must not show up.
        const uoGMAppearanceProperties a = readAppearance(r, 4177);
        EXPECT_EQ(a.getReflectivity(), c.reflectivity) << CString(c.shader).ToUtf8();
        EXPECT_EQ(a.getColorForm(), -1);
    }
}

TEST(AppearanceRecord, OldRecordsHaveOnlyConvert2AppearanceSet) {
    // 4452 is the last version without stored flags. Reading then sets 0x80 itself, although a
    // newly constructed object has no flag set.
    const uoGMAppearanceProperties a = readAppearance(AppearanceRecord(), 4452);
    EXPECT_EQ(a.getFlags(), 0x80u);
    // This getter answers 1 and not the bit 0x80, unlike the mirror switches, which answer with
    // their bit.
    EXPECT_EQ(a.getConvert2Appearance(), 1);
    EXPECT_EQ(a.getMirrorVertical(), 0);
}

TEST(AppearanceRecord, NamesUnderTheDataFolderAreStoredRelocatable) {
    // The text up to and including the data folder is replaced by a placeholder, and the rest
    // keeps its spelling. The search ignores case, so DATA followed by Graphics matches for the
    // file name. The file name looks for the graphics folder below data and the bump name for the
    // images folder; the second row swaps them, and both names stay as they were.
    const struct {
        const char16_t* fileName;
        const char16_t* bumpName;
        const char16_t* storedFile;
        const char16_t* storedBump;
    } cases[] = {
        // Only the folder of its own kind relocates each name.
        {u"C:\\Prog\\V\\DATA\\Graphics\\Materials\\oak.png", u"C:\\Prog\\V\\data\\images\\b.png",
         u"<SystemTexture>\\Graphics\\Materials\\oak.png", u"<SystemTexture>\\images\\b.png"},
        {u"C:\\Prog\\V\\data\\images\\a.png", u"C:\\Prog\\V\\data\\graphics\\b.png",
         u"C:\\Prog\\V\\data\\images\\a.png", u"C:\\Prog\\V\\data\\graphics\\b.png"},
        // The first occurrence counts.
        {u"\\data\\graphics\\x\\data\\graphics\\y.png", u"", u"<SystemTexture>\\graphics\\x\\data\\graphics\\y.png",
         u""},
        // Forward slashes are not the folder.
        {u"C:/V/data/graphics/a.png", u"rel\\b.png", u"C:/V/data/graphics/a.png", u"rel\\b.png"},
    };
    for (const auto& c : cases) {
        AppearanceRecord r;
        r.fileName = c.fileName;
        r.bumpTextureFileName = c.bumpName;
        const uoGMAppearanceProperties a = readAppearance(r, 8000);
        // The getter returns the resolved name. The expected text goes through the same resolver,
        // so the test does not depend on the folder that the placeholder stands for on this
        // machine.
        EXPECT_EQ(a.getFilename(), resolveTextureName(CString(c.storedFile))) << CString(c.fileName).ToUtf8();
        EXPECT_EQ(a.getBumpTextureFilename(), resolveTextureName(CString(c.storedBump)))
            << CString(c.bumpName).ToUtf8();
    }
}

TEST(AppearanceRecord, SaveWritesTheLeadingPart) {
    const AppearanceRecord r;
    // Reads a record of a late version, so the object holds values for the later fields too. The
    // comparison below then proves that save leaves those out.
    const uoGMAppearanceProperties a = readAppearance(r, 8000);
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        a.save(ar);
        // Closing flushes the archive's buffer into the memory file; without it the bytes compared
        // below could be incomplete.
        ar.Close();
    }
    // The record of the first version with a reflectivity ends there.
    ArchiveWriter expected;
    // Version 4178 adds the colour form and the reflectivity, while the next field, the colour
    // mix, starts at 4258. A record of 4178 therefore has exactly the part that save writes.
    fixtures::writeAppearance(expected, r, 4178);
    EXPECT_EQ(fixtures::ToHex(fixtures::Bytes(file.Data(), file.Data() + file.Size())), fixtures::ToHex(expected.bytes()));
}

// These numbers matter for reading as well: a field that an old record lacks mostly keeps its
// constructor value, and expectAppearance repeats those values as its fallbacks. Change both
// together.
TEST(AppearanceProperties, Defaults) {
    const uoGMAppearanceProperties a;
    EXPECT_EQ(a.getRQMaterialPropertyID(), 0u);
    EXPECT_EQ(a.getTextureMappingMode(), 2);
    EXPECT_EQ(a.getMaterialColor2(), 255u);
    EXPECT_EQ(a.getColorForm(), -1);
    EXPECT_EQ(a.getReflectivity(), 0.7f);
    EXPECT_EQ(a.getSpecularColor(), 0xFFFFFFu);
    EXPECT_EQ(a.getIndexOfRefraction(), 1.0f);
    EXPECT_EQ(a.getBumpStrength(), 0.02f);
    EXPECT_EQ(a.getDisplacementDistance(), 0.005f);
    // A new object has no switch set. The 0x80 that old records show comes from reading them, not
    // from the constructor.
    EXPECT_EQ(a.getFlags(), 0u);
    EXPECT_EQ(a.getKnurlHeightCap(), 1.0f);
    EXPECT_EQ(a.getKnurlAngle(), 90.0f);
    EXPECT_EQ(a.getDimpleSize(), 1.0f);
    EXPECT_EQ(a.getDefaultWidth(), -1.0f);
    EXPECT_EQ(a.getDefaultHeight(), -1.0f);
    EXPECT_EQ(a.getFaceWidth(), 1.0f);
    EXPECT_EQ(a.getUDir()[0], 1.0f);
    EXPECT_EQ(a.getVDir()[1], 1.0f);
    EXPECT_EQ(a.getAppearanceUDir()[0], 1.0f);
    EXPECT_EQ(a.getAppearanceVDir()[1], 1.0f);
}

TEST(AppearanceProperties, MappingModeIsKeptInEightBits) {
    uoGMAppearanceProperties a;
    // 0x105 loses its upper part and leaves 0x05.
    a.setTextureMappingMode(0x105);
    EXPECT_EQ(a.getTextureMappingMode(), 5);
}

TEST(AppearanceProperties, Switches) {
    using A = uoGMAppearanceProperties;
    // Pairs each setter with its getter, its bit in the flags and the answer expected when it is
    // on. The first seven getters return the masked bit itself, the other six return 1, so callers
    // may test for nonzero but not compare each of them with 1.
    const struct {
        const char* name;
        void (A::*set)(int);
        int (A::*get)() const;
        DWORD bit;
        int answer;
    } cases[] = {
        {"MirrorVertical", &A::setMirrorVertical, &A::getMirrorVertical, 0x1, 0x1},
        {"MirrorHorizontal", &A::setMirrorHorizontal, &A::getMirrorHorizontal, 0x2, 0x2},
        {"FixedAspectRatio", &A::setFixedAspectRatio, &A::getFixedAspectRatio, 0x4, 0x4},
        {"FitWidth", &A::setFitWidth, &A::getFitWidth, 0x8, 0x8},
        {"FitHeight", &A::setFitHeight, &A::getFitHeight, 0x10, 0x10},
        {"BlurryReflections", &A::setBlurryReflections, &A::getBlurryReflections, 0x20, 0x20},
        {"DoubleSided", &A::setDoubleSided, &A::getDoubleSided, 0x40, 0x40},
        {"Convert2Appearance", &A::setConvert2Appearance, &A::getConvert2Appearance, 0x80, 1},
        {"IgnoreBumpMapInHX", &A::setIgnoreBumpMapInHX, &A::getIgnoreBumpMapInHX, 0x200, 1},
        {"HaveDisplacementMap", &A::setHaveDisplacementMap, &A::getHaveDisplacementMap, 0x400, 1},
        {"UseRawLXP", &A::setUseRawLXP, &A::getUseRawLXP, 0x800, 1},
        {"ApplyReflectionColor", &A::setApplyReflectionColor, &A::getApplyReflectionColor, 0x1000, 1},
        {"CustomBumpIsStencilMap", &A::setCustomBumpIsStencilMap, &A::getCustomBumpIsStencilMap, 0x4000, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        A a;
        (a.*c.set)(5);
        // The setter received 5, not 1. Any nonzero value must turn on the one bit; storing the
        // argument unmasked would also touch the bits of other switches.
        EXPECT_EQ((a.*c.get)(), c.answer);
        EXPECT_EQ(a.getFlags(), c.bit);
        // Every other switch on, then this one off: only its bit goes.
        for (const auto& other : cases) (a.*other.set)(1);
        (a.*c.set)(0);
        EXPECT_EQ((a.*c.get)(), 0);
        // 0x5EFF is the union of the bits in the table; 0x100 and 0x2000 are missing from it
        // because no row uses them. Turning off FitWidth, for example, must leave 0x5EF7.
        EXPECT_EQ(a.getFlags(), 0x5EFFu & ~c.bit);
    }
}

TEST(AppearanceProperties, DerivedFileNumbers) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The expected numbers agree with scaling and cutting towards zero. A dimple size of 0.249
    // gives 4.98 at a factor of 20, so 4, and 6.225 at 25, so 6; -0.5 gives -12.5 at 25, so -12.
    // The knurl number agrees with a factor of 10 plus one half: -0.2 gives -1.5, so -1. Values
    // beyond the int range stop at its limits, and a NaN gives 0.
    const struct {
        float dimple, knurl;
        int dimpleNumber, holeNumber, knurlNumber;
    } cases[] = {
        {0.249f, 1.0f, 4, 6, 10},
        {1.0f, 0.0f, 20, 25, 0},
        {-0.5f, -0.2f, -10, -12, -1},
        // From a file any float may come: no undefined conversion.
        {nan, nan, 0, 0, 0},
        {1e30f, inf, INT_MAX, INT_MAX, INT_MAX},
        {-1e30f, -inf, INT_MIN, INT_MIN, INT_MIN},
    };
    for (const auto& c : cases) {
        uoGMAppearanceProperties a;
        a.setDimpleSize(c.dimple);
        a.setKnurlHeightCap(c.knurl);
        EXPECT_EQ(a.getDimpleFileNumber(), c.dimpleNumber) << c.dimple;
        EXPECT_EQ(a.getHoleSizeFileNumber(), c.holeNumber) << c.dimple;
        EXPECT_EQ(a.getKnurlFileNumber(), c.knurlNumber) << c.knurl;
    }
}

using Change = std::function<void(uoGMAppearanceProperties&)>;

// Each row changes one property of b and says whether the two still count as the same. Roughness
// has a tolerance, so 0.000000005 still equals 0, whereas the fillet radius is compared exactly
// and 0.000000001 already differs. A property added to the comparison needs a row here.
TEST(AppearanceProperties, SamePropertiesLeaveOutTheIdAndTheMappingMode) {
    const struct {
        const char* what;
        Change change;
        bool same;
    } cases[] = {
        {"mapping mode", [](auto& a) { a.setTextureMappingMode(6); }, true},
        {"id", [](auto& a) { a.setRQMaterialPropertyID(77); }, true},
        {"float within 1e-8", [](auto& a) { a.setRoughness(0.000000005f); }, true},
        {"shader name case", [](auto& a) { a.setGMShaderName(u"Plastic"); }, false},
        {"second colour", [](auto& a) { a.setMaterialColor2(1); }, false},
        {"colour form", [](auto& a) { a.setColorForm(2); }, false},
        {"illumination", [](auto& a) { a.setIllumShaderType(2); }, false},
        {"file name", [](auto& a) { a.setFilename(u"x"); }, false},
        {"specular colour", [](auto& a) { a.setSpecularColor(0); }, false},
        {"bump name", [](auto& a) { a.setBumpTextureFilename(u"x"); }, false},
        {"finish", [](auto& a) { a.setSurfaceFinishShaderType(uoGMAppearanceProperties::GMSurfaceFinishShaderTypes_e(3)); }, false},
        {"default height", [](auto& a) { a.setDefaultHeight(2.0f); }, false},
        {"default width", [](auto& a) { a.setDefaultWidth(2.0f); }, false},
        {"switch", [](auto& a) { a.setDoubleSided(1); }, false},
        {"lxp name", [](auto& a) { a.setLXPFilename(u"x"); }, false},
        {"fillet radius", [](auto& a) { a.setDecorativeFilletRadius(0.000000001f); }, false},
        {"face width", [](auto& a) { a.setFaceWidth(2.0f); }, false},
        {"reflectivity", [](auto& a) { a.setReflectivity(0.5f); }, false},
        {"colour mix", [](auto& a) { a.setColorMix(0.5f); }, false},
        {"original ambient", [](auto& a) { a.setOrigAmbient(0.5f); }, false},
        {"original diffuse", [](auto& a) { a.setOrigDiffuse(0.5f); }, false},
        {"original specular", [](auto& a) { a.setOrigSpecular(0.5f); }, false},
        {"axis 1", [](auto& a) { a.setAxisDirection1(0.5f); }, false},
        {"axis 2", [](auto& a) { a.setAxisDirection2(0.5f); }, false},
        {"refraction index", [](auto& a) { a.setIndexOfRefraction(1.5f); }, false},
        {"bump strength", [](auto& a) { a.setBumpStrength(0.5f); }, false},
        {"displacement", [](auto& a) { a.setDisplacementDistance(0.5f); }, false},
        {"refraction roughness", [](auto& a) { a.setRefractionRoughness(0.5f); }, false},
        {"translation x", [](auto& a) { a.setAppearanceTransX(0.5f); }, false},
        {"translation y", [](auto& a) { a.setAppearanceTransY(0.5f); }, false},
        {"luminous", [](auto& a) { a.setLuminousIntensity(0.5f); }, false},
        {"knurl height", [](auto& a) { a.setKnurlHeightCap(0.5f); }, false},
        {"knurl angle", [](auto& a) { a.setKnurlAngle(0.5f); }, false},
        {"dimple", [](auto& a) { a.setDimpleSize(0.5f); }, false},
        {"uDir", [](auto& a) { a.setUDir(1, 0, 0.5f); }, false},
        {"vDir", [](auto& a) { a.setVDir(0.5f, 1, 0); }, false},
        {"center", [](auto& a) { a.setCenter(0, 0.5f, 0); }, false},
        {"appearance uDir", [](auto& a) { a.setAppearanceUDir(1, 0.5f, 0); }, false},
        {"appearance vDir", [](auto& a) { a.setAppearanceVDir(0, 1, 0.5f); }, false},
    };
    for (const auto& c : cases) {
        uoGMAppearanceProperties a, b;
        // Both start from the same lower-case name, so the row that sets Plastic differs in letter
        // case alone.
        a.setGMShaderName(u"plastic");
        b.setGMShaderName(u"plastic");
        c.change(b);
        EXPECT_EQ(a.hasSameProperties(b), c.same) << c.what;
        // Asked from both sides, because the answer must not depend on which object is the left
        // one.
        EXPECT_EQ(b.hasSameProperties(a), c.same) << c.what;
        // Equality also compares the id. The id row therefore has the same properties but is not
        // equal, while the mapping mode row is equal in spite of different modes.
        EXPECT_EQ(a == b, c.same && a.getRQMaterialPropertyID() == b.getRQMaterialPropertyID()) << c.what;
    }
}

TEST(AppearanceProperties, OrderByIdThenByTheFirstPropertyThatDiffers) {
    uoGMAppearanceProperties one, two;
    one.setRQMaterialPropertyID(1);
    two.setRQMaterialPropertyID(2);
    // By name alone, one would come after two, whose name is empty. The smaller id has to win
    // before the name is looked at.
    one.setGMShaderName(u"zzz");
    EXPECT_TRUE(one < two);
    EXPECT_FALSE(two < one);
    // With true as second argument the order is reversed: two now comes before one.
    EXPECT_TRUE(two.isLessThan(&one, true));
    EXPECT_FALSE(one.isLessThan(&two, true));
    // The id counts unsigned.
    uoGMAppearanceProperties high;
    // Read as a signed number this id would be negative and sort before 2; as an unsigned one it
    // is larger.
    high.setRQMaterialPropertyID(0x8000000000000000ull);
    EXPECT_TRUE(two < high);
    // Strict order: an object is not less than itself, and against null the answer is false.
    EXPECT_FALSE(one.isLessThan(&one, false));
    EXPECT_FALSE(one.isLessThan(nullptr, false));

    // In each row, a is smaller in an earlier property and greater in a later one, so a is less
    // than b only if the earlier one decides. Directions are compared component by component
    // across the vectors: the x of the appearance vDir comes before the y of uDir, so -1 against 0
    // wins over 9 against 0.
    const struct {
        const char* what;
        Change smallerFirst;
        Change greaterLater;
    } cases[] = {
        {"shader before colour", [](auto& a) { a.setGMShaderName(u"a"); }, [](auto& a) { a.setMaterialColor2(999); }},
        {"colour form signed", [](auto& a) { a.setColorForm(-5); }, [](auto& a) { a.setFilename(u"zzz"); }},
        {"lxp name before fillet radius", [](auto& a) { a.setLXPFilename(u""); }, [](auto& a) { a.setDecorativeFilletRadius(9); }},
        {"flags before face width", [](auto& a) { a.setMirrorVertical(0); }, [](auto& a) { a.setFaceWidth(9); }},
        {"original specular before illumination", [](auto& a) { a.setOrigSpecular(-1); }, [](auto& a) { a.setIllumShaderType(9); }},
        {"displacement before finish", [](auto& a) { a.setDisplacementDistance(-1); }, [](auto& a) { a.setSurfaceFinishShaderType(uoGMAppearanceProperties::GMSurfaceFinishShaderTypes_e(9)); }},
        {"dimple before directions", [](auto& a) { a.setDimpleSize(-1); }, [](auto& a) { a.setUDir(9, 9, 9); }},
        {"appearance vDir x before uDir y", [](auto& a) { a.setAppearanceVDir(-1, 1, 0); }, [](auto& a) { a.setUDir(1, 9, 0); }},
        {"directions before default size", [](auto& a) { a.setCenter(0, 0, -1); }, [](auto& a) { a.setDefaultWidth(9); }},
        {"default width before height", [](auto& a) { a.setDefaultWidth(-2); }, [](auto& a) { a.setDefaultHeight(9); }},
    };
    for (const auto& c : cases) {
        uoGMAppearanceProperties a, b;
        // The common start leaves room for a smaller value: a sorts before m, an empty lxp name
        // before l, and a cleared mirror flag before a set one.
        a.setGMShaderName(u"m");
        b.setGMShaderName(u"m");
        a.setLXPFilename(u"l");
        b.setLXPFilename(u"l");
        a.setMirrorVertical(1);
        b.setMirrorVertical(1);
        c.smallerFirst(a);
        c.greaterLater(a);
        EXPECT_TRUE(a < b) << c.what;
        // Checked in reverse too, since an order that called both sides less would break sorting
        // and sorted containers.
        EXPECT_FALSE(b < a) << c.what;
    }
}

}  // namespace
}  // namespace qmdl
