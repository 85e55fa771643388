// Materials read from records built after the layout: the conversions of old
// versions, validation, the optional parts, user values, assignment and the
// comparisons.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <functional>

#include "appearance/legacy_converter.h"
#include "appearance/material_properties.h"
#include "appearance_records_compare.h"
#include "fixtures/appearance_records.h"
#include "record_reading.h"
#include "support/many_threads.h"

namespace qmdl {
namespace {

using fixtures::ArchiveWriter;
using fixtures::MaterialRecord;

// Reads the record into m; answers the bytes left unread.
std::size_t readInto(uoMaterialProperties& m, const MaterialRecord& r, int version) {
    // The caller's object is read into as it stands and is not cleared first, which is what lets a
    // test read twice into one material.
    ArchiveWriter w;
    fixtures::writeMaterial(w, r, version);
    return test::readAt(w.bytes(), version, [&](CArchive& ar) { m.restore(ar); });
}

// The names, factors, switches and parts of a default material, which a
// material with a negative factor is reset to.
void expectDefaultRecord(const uoMaterialProperties& m) {
    // Classification and user values are left out on purpose of the checks here, because a reset
    // material keeps the ones that its record stores behind the factors.
    EXPECT_EQ(m.getUserName(), "");
    EXPECT_EQ(m.getIdName(), "");
    const double factors[] = {m.getAmbient(), m.getDiffuse(), m.getSpecular(),
                              m.getShininess(), m.getTransparency(), m.getEmission()};
    // The default shininess is 5/16, which a double holds exactly, so the comparison needs no
    // tolerance.
    const double defaultFactors[] = {1.0, 1.0, 1.0, 0.3125, 0.0, 0.0};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(factors[k], defaultFactors[k]) << "factor " << k;
    const int switches[] = {m.getUseAdvancedGraphics(), m.getUseDefinedTexture(), m.getUseDefinedShader(),
                            m.getUseDefinedColor(),     m.getUseDefinedHatch(),   m.getUseNewShaders()};
    // The second switch, for the defined texture, is the one that is off by default.
    const int defaultSwitches[] = {1, 0, 1, 1, 1, 1};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(switches[k], defaultSwitches[k]) << "switch " << k;
    EXPECT_EQ(m.getTexture(), nullptr);
    EXPECT_EQ(m.getGMAppProps(), nullptr);
}

TEST(MaterialRecord, EveryFieldOnBothSidesOfEachGate) {
    const MaterialRecord r;
    for (int v : test::aroundGates({371, 372, 452, 2360, 2389, 2566, 3508, 3870, 4178, 4258, 4288, 4453, 4474,
                                    4511, 4525, 5142, 5154, 5219})) {
        SCOPED_TRACE(test::versionName(v));
        uoMaterialProperties m;
        // The same record is written at each version, and the version handed to expectMaterial
        // tells it which fields that version could store.
        EXPECT_EQ(readInto(m, r, v), 0u);
        test::expectMaterial(m, r, v);
    }
}

TEST(MaterialRecord, OldVersionsConvertTheirFactors) {
    // Two rules show in the table. Up to 371 a diffuse of 0.25, a specular of 0.75 and a shininess
    // of 0.75 become the defaults 1, 1 and 0.3125. Up to 451 an ambient of 0.5 and a zero in the
    // other three do so as well. At 372, {0.5, 0.25, 0.75, 0.75} thus changes in its ambient
    // alone, and from 452 the stored values stand. The last row turns -0.0 into 0.3125, since -0.0
    // equals 0.0.
    const struct {
        int version;
        double stored[4];  // ambient, diffuse, specular, shininess
        double held[4];
    } cases[] = {
        {300, {0.5, 0.25, 0.75, 0.75}, {1.0, 1.0, 1.0, 0.3125}},
        {300, {0.5, 0.0, 0.0, 0.0}, {1.0, 1.0, 1.0, 0.3125}},
        {371, {0.5, 0.25, 0.75, 0.75}, {1.0, 1.0, 1.0, 0.3125}},
        {372, {0.5, 0.25, 0.75, 0.75}, {1.0, 0.25, 0.75, 0.75}},
        {400, {0.5, 0.0, 0.0, 0.0}, {1.0, 1.0, 1.0, 0.3125}},
        {451, {0.5, 0.0, 0.5, 0.0}, {1.0, 1.0, 0.5, 0.3125}},
        {452, {0.5, 0.0, 0.0, 0.0}, {0.5, 0.0, 0.0, 0.0}},
        // Exact equality only.
        {300, {0.5, 0.2500001, 0.7499999, -0.0}, {1.0, 0.2500001, 0.7499999, 0.3125}},
    };
    for (const auto& c : cases) {
        MaterialRecord r;
        r.ambient = c.stored[0];
        r.diffuse = c.stored[1];
        r.specular = c.stored[2];
        r.shininess = c.stored[3];
        uoMaterialProperties m;
        EXPECT_EQ(readInto(m, r, c.version), 0u);
        const double held[4] = {m.getAmbient(), m.getDiffuse(), m.getSpecular(), m.getShininess()};
        for (int k = 0; k < 4; ++k) EXPECT_EQ(held[k], c.held[k]) << "version " << c.version << " factor " << k;
        // Below 371 the record has no transparency, so there is no stored value to compare with.
        if (c.version >= 371) {
            EXPECT_EQ(m.getTransparency(), r.transparency);
        }
    }
}

// One negative factor is enough to reset the whole material, the other five being valid. This
// holds for the transparency too, although its setter turns a negative value into 0 and leaves the
// rest alone.
TEST(MaterialRecord, NegativeFactorResetsTheMaterial) {
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        MaterialRecord r;
        double* factors[] = {&r.ambient, &r.diffuse, &r.specular, &r.shininess, &r.transparency, &r.emission};
        *factors[k] = -0.5;
        uoMaterialProperties m;
        // The reset must not end the reading: the remaining fields are still taken from the
        // stream, or whatever follows the material would be read from the wrong place.
        EXPECT_EQ(readInto(m, r, 8000), 0u);
        expectDefaultRecord(m);
        // The classification and the user values, read after, stay.
        EXPECT_EQ(m.getClassification(), CString(r.classification));
        test::expectUserValues(m, r.userValues);
    }
}

TEST(MaterialRecord, PresentFlagsDecideTheParts) {
    const struct {
        std::int32_t textureFlag, appearanceFlag;
    } cases[] = {{0, 0}, {1, 0}, {0, 1}, {-3, 7}};
    // The pair -3 and 7 shows that any value but zero means that the part follows, not 1 alone.
    for (const auto& c : cases) {
        MaterialRecord r;
        r.textureFlag = c.textureFlag;
        r.appearanceFlag = c.appearanceFlag;
        uoMaterialProperties m;
        EXPECT_EQ(readInto(m, r, 8000), 0u);
        test::expectMaterial(m, r, 8000);
    }
}

TEST(MaterialRecord, ReadingAgainReplacesTheParts) {
    MaterialRecord r;
    uoMaterialProperties m;
    readInto(m, r, 8000);
    // Needed just to show that the first reading made a texture. The second reading replaces that
    // part, so the pointer must not be followed afterwards.
    const uoMaterialTextureProperties* first = m.getTexture();
    ASSERT_NE(first, nullptr);
    // Only the angle changes between the two records, so finding 12 afterwards proves that the
    // texture comes from the second one.
    r.texture.angle = 12.0;
    readInto(m, r, 8000);
    ASSERT_NE(m.getTexture(), nullptr);
    EXPECT_EQ(m.getTexture()->getTextureAngle(), 12.0);
    // A second reading appends its user values to those held.
    EXPECT_EQ(m.getUserValueCount(), 2 * static_cast<int>(r.userValues.size()));
}

TEST(MaterialRecord, UserValuesOfEveryType) {
    const struct {
        std::vector<fixtures::UserValueRecord> values;
    } cases[] = {
        {{}},
        {{{0, 0x40490FDBu, {}}}},
        {{{1, 0x80000000u, {}}, {1, 0x7FFFFFFFu, {}}}},
        {{{2, 0, u""}, {2, 0, u"label"}}},
        // Other types hold only their type; the next record follows at once.
        {{{7, 0, {}}, {0xFFFFFFFFu, 0, {}}, {0, 5, {}}}},
    };
    // In the last row a type 0 with the number 5 comes after two values without any data. It is
    // read correctly only if the reader takes nothing but the type for those two.
    for (const auto& c : cases) {
        MaterialRecord r;
        r.userValues = c.values;
        uoMaterialProperties m;
        EXPECT_EQ(readInto(m, r, 8000), 0u);
        test::expectUserValues(m, r.userValues);
    }
}

TEST(MaterialRecord, NoUserValuesMakeNoList) {
    MaterialRecord r;
    r.userValues.clear();
    uoMaterialProperties m;
    readInto(m, r, 8000);
    // A count of zero leaves the pointer null and not an empty list, so callers have to test for
    // null before they walk the values.
    EXPECT_EQ(m.getUserValues(), nullptr);
}

TEST(MaterialProperties, Defaults) {
    const uoMaterialProperties m;
    expectDefaultRecord(m);
    EXPECT_EQ(m.getClassification(), "");
    EXPECT_EQ(m.getAdvancedMaterialProperties(), nullptr);
    EXPECT_EQ(m.IsSetByAPI(), 0);
    EXPECT_EQ(m.getUserValues(), nullptr);

    // Six different factors check the order of the constructor's arguments: ambient, diffuse,
    // specular, shininess, transparency, emission.
    const uoMaterialProperties named(u"user", u"id", 0.1, 0.2, 0.3, 0.4, 0.5, 0.6);
    EXPECT_EQ(named.getUserName(), "user");
    EXPECT_EQ(named.getIdName(), "id");
    EXPECT_EQ(named.getAmbient(), 0.1);
    EXPECT_EQ(named.getShininess(), 0.4);
    EXPECT_EQ(named.getTransparency(), 0.5);
    EXPECT_EQ(named.getEmission(), 0.6);
    EXPECT_EQ(named.getUseNewShaders(), 1);
}

TEST(MaterialProperties, TransparencyFloor) {
    // Below 0.00001 the setter holds 0, and the limit itself is kept: 0.000009 becomes 0 while
    // 0.00001 stays.
    const struct {
        double set, held;
    } cases[] = {{0.000009, 0.0}, {0.00001, 0.00001}, {-1.0, 0.0}, {0.5, 0.5}};
    for (const auto& c : cases) {
        uoMaterialProperties m;
        m.setTransparency(c.set);
        EXPECT_EQ(m.getTransparency(), c.held) << c.set;
    }
}

TEST(MaterialProperties, SoftwareTextureShaders) {
    // The whole user name is compared, without regard to case: "THREAD" matches, but "threads" and
    // "thread " with a trailing space do not.
    const struct {
        const char16_t* name;
        int answer;
    } cases[] = {{u"texture", 1}, {u"THREAD", 1}, {u"WeldMent", 1}, {u"threads", 0},
                 {u"thread ", 0}, {u"", 0},        {u"plastic", 0}};
    for (const auto& c : cases) {
        uoMaterialProperties m;
        m.setUserName(c.name);
        EXPECT_EQ(m.hasSoftwareTextureShader(), c.answer) << CString(c.name).ToUtf8();
    }
}

TEST(MaterialProperties, RemovingTheTexture) {
    // Removing a texture also clears the user name when that name is "texture". "plastic" loses
    // its texture and keeps its name, and without a texture to remove the name "Texture" stays.
    const struct {
        const char16_t* name;
        bool withTexture;
        const char16_t* after;
    } cases[] = {{u"texture", true, u""}, {u"Texture", false, u"Texture"}, {u"plastic", true, u"plastic"}};
    for (const auto& c : cases) {
        uoMaterialProperties m;
        m.setUserName(c.name);
        if (c.withTexture) m.setTexture(uoMaterialTextureProperties());
        m.removeTexture();
        EXPECT_EQ(m.getTexture(), nullptr);
        EXPECT_EQ(m.getUserName(), CString(c.after)) << CString(c.name).ToUtf8();
    }
}

TEST(MaterialProperties, SettersReplaceWhatIsHeld) {
    uoMaterialProperties m;
    uoMaterialTextureProperties t;
    t.setTextureAngle(1.0);
    m.setTexture(t);
    t.setTextureAngle(2.0);
    m.setTexture(t);
    EXPECT_EQ(m.getTexture()->getTextureAngle(), 2.0);
    // The setter kept a copy of its own.
    EXPECT_NE(m.getTexture(), &t);
    // Setting from the part held.
    m.setTexture(*m.getTexture());
    // The call above passed the material's own texture to the setter. A setter that frees the old
    // part before it copies the argument would copy from freed memory, so the copy has to come
    // first.
    EXPECT_EQ(m.getTexture()->getTextureAngle(), 2.0);

    uoGMAppearanceProperties a;
    a.setRQMaterialPropertyID(5);
    m.setGMAppProps(a);
    // The same case for the appearance, and below for the advanced properties: the argument is a
    // reference into the object being changed.
    m.setGMAppProps(*m.getGMAppProps());
    EXPECT_EQ(m.getGMAppProps()->getRQMaterialPropertyID(), 5u);
    m.removeGMAppProps();
    EXPECT_EQ(m.getGMAppProps(), nullptr);

    uoAdvancedMaterialProperties b;
    b.initAsFlatShader();
    m.setAdvancedMaterialProperties(b);
    m.setAdvancedMaterialProperties(*m.getAdvancedMaterialProperties());
    // The key set by initAsFlatShader is still there after two copies, the second one made from
    // the held part itself.
    EXPECT_EQ(m.getAdvancedMaterialProperties()->getShaderKey(), 0x12806u);
    m.removeAdvancedMaterialProperties();
    EXPECT_EQ(m.getAdvancedMaterialProperties(), nullptr);
}

TEST(MaterialProperties, IdNameParsing) {
    // The text is split at its bars into prefix, name and number. The number may have blanks and a
    // sign in front and ends at the first character that is no digit: " \t+7z" gives 7, and "-3|9"
    // gives -3. A missing number, or one that does not fit an int, gives -1.
    const struct {
        const char16_t* idName;
        const char16_t* name;
        const char16_t* prefix;
        int index;
    } cases[] = {
        {u"A|B|12", u"B", u"A", 12},
        {u"A|B", u"B", u"A", -1},
        {u"A|B|x12", u"B", u"A", -1},
        {u"A|B|", u"B", u"A", -1},
        {u"A|B| \t+7z", u"B", u"A", 7},
        {u"A|B|-3|9", u"B", u"A", -3},
        {u"|B|0", u"B", u"", 0},
        {u"A||5", u"", u"A", 5},
        {u"A|B|2147483647", u"B", u"A", INT_MAX},
        {u"A|B|-2147483648", u"B", u"A", INT_MIN},
        // Beyond int, however long: no value.
        {u"A|B|2147483648", u"B", u"A", -1},
        {u"A|B|-2147483649", u"B", u"A", -1},
        {u"A|B|99999999999999999999999999999999999999999999", u"B", u"A", -1},
        {u"A|B|-", u"B", u"A", -1},
        // No bar, or nothing: name and prefix as they were.
        {u"AB12", u"old name", u"old prefix", -1},
        {u"", u"old name", u"old prefix", -1},
    };
    for (const auto& c : cases) {
        // The outputs start with values of their own, so the rows without a bar can show that name
        // and prefix are left untouched.
        CString name(u"old name"), prefix(u"old prefix");
        // 99 is in no row of the table, so the index is seen to be written each time, even where
        // name and prefix are not.
        int index = 99;
        uoMaterialProperties::parseIDNameForMaterialInfo(CString(c.idName), name, prefix, index);
        EXPECT_EQ(name, CString(c.name)) << CString(c.idName).ToUtf8();
        EXPECT_EQ(prefix, CString(c.prefix)) << CString(c.idName).ToUtf8();
        EXPECT_EQ(index, c.index) << CString(c.idName).ToUtf8();
    }
}

TEST(MaterialProperties, AssignmentCopiesTheRecordAndKeepsTheRest) {
    uoMaterialProperties read;
    readInto(read, MaterialRecord(), 8000);
    uoAdvancedMaterialProperties flat;
    flat.initAsFlatShader();
    read.setAdvancedMaterialProperties(flat);
    // The source now has advanced properties, the API flag and user values, three things that an
    // assignment must leave behind.
    read.Set_PropertiesSetByAPI(1);

    uoMaterialProperties target;
    moUserValue_c mine;
    mine.type = moUserValue_c::kInteger;
    mine.number = 42;
    // The target's own user value must survive the assignment, while the texture set next must be
    // replaced.
    target.addUserValue(mine);
    target.setTexture(uoMaterialTextureProperties());
    target = read;
    EXPECT_TRUE(target.hasSameProperties(read));
    // Equality holds although the two still differ in advanced properties, API flag and user
    // values, so a == b does not mean that all their contents agree.
    EXPECT_TRUE(target == read);
    // The parts are equal but at different addresses: each material has its own copy, and changing
    // or removing one leaves the other as it was.
    EXPECT_NE(target.getTexture(), read.getTexture());
    EXPECT_NE(target.getGMAppProps(), read.getGMAppProps());
    EXPECT_EQ(target.getAdvancedMaterialProperties(), nullptr);
    EXPECT_EQ(target.IsSetByAPI(), 0);
    ASSERT_EQ(target.getUserValueCount(), 1);
    EXPECT_EQ(target.getUserValue(0).number, 42u);

    // From a material without parts: the parts go.
    target = uoMaterialProperties();
    EXPECT_EQ(target.getTexture(), nullptr);
    EXPECT_EQ(target.getGMAppProps(), nullptr);

    // The copy constructor follows the assignment's rule. A new object has no user values of its
    // own, so its list is null even though the source has some.
    const uoMaterialProperties copy(read);
    EXPECT_TRUE(copy == read);
    EXPECT_EQ(copy.getAdvancedMaterialProperties(), nullptr);
    EXPECT_EQ(copy.getUserValues(), nullptr);
}

TEST(MaterialProperties, SelfAssignmentKeepsEverything) {
    uoMaterialProperties m;
    readInto(m, MaterialRecord(), 8000);
    // The address must stay the same as well as the contents. An assignment without a check for
    // itself would drop the texture and then have nothing left to copy from.
    const uoMaterialTextureProperties* texture = m.getTexture();
    const uoMaterialProperties& self = m;
    m = self;
    EXPECT_EQ(m.getTexture(), texture);
    test::expectMaterial(m, MaterialRecord(), 8000);
}

using Change = std::function<void(uoMaterialProperties&)>;

uoMaterialProperties sampleMaterial() {
    // The values leave room on both sides for the ordering test: names that sort between "a" and
    // "z", factors of 0.5, and below an appearance id of 10 with 9 under it and 99 over it.
    uoMaterialProperties m(u"user", u"id", 0.5, 0.5, 0.5, 0.5, 0.5, 0.5);
    m.setClassification(u"c");
    m.setTexture(uoMaterialTextureProperties());
    uoGMAppearanceProperties a;
    a.setRQMaterialPropertyID(10);
    m.setGMAppProps(a);
    return m;
}

TEST(MaterialProperties, SamePropertiesAndEquality) {
    // hasSameProperties passes over the appearance id and == does not; that row is the single one
    // where the two answers differ. Both ignore shader parameters, the API flag and user values.
    // Factors compare exactly, so 0.5000000001 is not 0.5, and the case of a name counts.
    const struct {
        const char* what;
        Change change;
        bool same;
        bool equal;
    } cases[] = {
        {"nothing", [](auto&) {}, true, true},
        {"user name case", [](auto& m) { m.setUserName(u"User"); }, false, false},
        {"id name", [](auto& m) { m.setIdName(u"other"); }, false, false},
        {"ambient", [](auto& m) { m.setAmbient(0.5000000001); }, false, false},
        {"diffuse", [](auto& m) { m.setDiffuse(0.25); }, false, false},
        {"specular", [](auto& m) { m.setSpecular(0.25); }, false, false},
        {"shininess", [](auto& m) { m.setShininess(0.25); }, false, false},
        {"transparency", [](auto& m) { m.setTransparency(0.25); }, false, false},
        {"emission", [](auto& m) { m.setEmission(0.25); }, false, false},
        {"advanced graphics", [](auto& m) { m.setUseAdvancedGraphics(0); }, false, false},
        {"defined texture", [](auto& m) { m.setUseDefinedTexture(1); }, false, false},
        {"defined shader", [](auto& m) { m.setUseDefinedShader(0); }, false, false},
        {"defined colour", [](auto& m) { m.setUseDefinedColor(0); }, false, false},
        {"defined hatch", [](auto& m) { m.setUseDefinedHatch(0); }, false, false},
        {"classification", [](auto& m) { m.setClassification(u"d"); }, false, false},
        {"new shaders", [](auto& m) { m.setUseNewShaders(0); }, false, false},
        {"no texture", [](auto& m) { m.removeTexture(); }, false, false},
        {"other texture", [](auto& m) {
             uoMaterialTextureProperties t;
             t.setTextureAngle(3.0);
             m.setTexture(t);
         }, false, false},
        {"no appearance", [](auto& m) { m.removeGMAppProps(); }, false, false},
        {"other appearance", [](auto& m) {
             // The id stays at the sample's 10, so the colour mix is the one difference, and it
             // counts in both comparisons.
             uoGMAppearanceProperties a;
             a.setRQMaterialPropertyID(10);
             a.setColorMix(0.5f);
             m.setGMAppProps(a);
         }, false, false},
        {"appearance id", [](auto& m) {
             // The id is 11 against the sample's 10 and the appearance is otherwise the same: the
             // same properties, but not equal.
             uoGMAppearanceProperties a;
             a.setRQMaterialPropertyID(11);
             m.setGMAppProps(a);
         }, true, false},
        {"shader parameters", [](auto& m) { m.setAdvancedMaterialProperties(uoAdvancedMaterialProperties()); }, true, true},
        {"API flag", [](auto& m) { m.Set_PropertiesSetByAPI(1); }, true, true},
        {"user values", [](auto& m) { m.addUserValue(moUserValue_c()); }, true, true},
    };
    for (const auto& c : cases) {
        // Both materials are made anew for each row, so one change cannot carry over into the
        // next.
        const uoMaterialProperties a = sampleMaterial();
        uoMaterialProperties b = sampleMaterial();
        c.change(b);
        EXPECT_EQ(a.hasSameProperties(b), c.same) << c.what;
        EXPECT_EQ(a == b, c.equal) << c.what;
        EXPECT_EQ(a != b, !c.equal) << c.what;
    }
}

TEST(MaterialProperties, OrderByTheFirstDifference) {
    // Serves as the greater later field in the row for the new shaders: a first scale of 2.0 sorts
    // above the sample's default texture.
    const Change greaterTexture = [](uoMaterialProperties& m) {
        uoMaterialTextureProperties t;
        t.setTextureScale(0, 2.0);
        m.setTexture(t);
    };
    const Change greaterAppearance = [](uoMaterialProperties& m) {
        uoGMAppearanceProperties a;
        a.setRQMaterialPropertyID(99);
        m.setGMAppProps(a);
    };
    // Each row makes one field of a smaller and, in most rows, a field that is compared later
    // greater. a < b can then hold only if the earlier field decides before the later one is
    // looked at. For instance, a user name "a" against "user" wins over an id name "z" against
    // "id".
    const struct {
        const char* what;
        Change smallerFirst;
        Change greaterLater;
    } cases[] = {
        {"user name before id name", [](auto& m) { m.setUserName(u"a"); }, [](auto& m) { m.setIdName(u"z"); }},
        {"id name before factors", [](auto& m) { m.setIdName(u"a"); }, [](auto& m) { m.setAmbient(9); }},
        {"emission before switches", [](auto& m) { m.setEmission(0.25); }, [](auto& m) { m.setUseAdvancedGraphics(9); }},
        {"hatch before classification", [](auto& m) { m.setUseDefinedHatch(-1); }, [](auto& m) { m.setClassification(u"z"); }},
        {"classification before new shaders", [](auto& m) { m.setClassification(u"a"); }, [](auto& m) { m.setUseNewShaders(9); }},
        {"new shaders before texture", [](auto& m) { m.setUseNewShaders(-1); }, greaterTexture},
        {"no texture is less", [](auto& m) { m.removeTexture(); }, greaterAppearance},
        {"texture order", [](auto& m) {
             uoMaterialTextureProperties t;
             t.setTextureScale(0, 0.5);
             m.setTexture(t);
         }, greaterAppearance},
        {"appearance id", [](auto& m) {
             uoGMAppearanceProperties a;
             a.setRQMaterialPropertyID(9);
             // The greater colour mix pulls the other way: the id 9 against 10 must decide before
             // the appearance's other properties are compared.
             a.setColorMix(5.0f);
             m.setGMAppProps(a);
         }, [](auto&) {}},
        {"no appearance is less", [](auto& m) { m.removeGMAppProps(); }, [](auto&) {}},
    };
    for (const auto& c : cases) {
        uoMaterialProperties a = sampleMaterial();
        const uoMaterialProperties b = sampleMaterial();
        c.smallerFirst(a);
        c.greaterLater(a);
        EXPECT_TRUE(a < b) << c.what;
        // The reverse is checked too, since a comparison that is true both ways is no strict order
        // and would break sorting and ordered containers.
        EXPECT_FALSE(b < a) << c.what;
    }
    const uoMaterialProperties m = sampleMaterial();
    EXPECT_FALSE(m < m);
    // A null material is accepted and answers false, so nothing sorts before null.
    EXPECT_FALSE(m.isLessThan(nullptr, false));

    // Ignoring the appearance ids, the appearances' properties decide.
    uoMaterialProperties early = sampleMaterial(), late = sampleMaterial();
    // The two keys disagree: early has id 1 and colour mix 5, late has id 0 and colour mix 6. With
    // ids compared, 0 < 1 puts late first; with ids ignored, 5 < 6 puts early first.
    uoGMAppearanceProperties a;
    a.setRQMaterialPropertyID(1);
    a.setColorMix(5.0f);
    early.setGMAppProps(a);
    a.setRQMaterialPropertyID(0);
    a.setColorMix(6.0f);
    late.setGMAppProps(a);
    EXPECT_TRUE(late < early);
    EXPECT_TRUE(early.isLessThan(&late, true));
    EXPECT_FALSE(late.isLessThan(&early, true));
}

TEST(LegacyConverter, KnowsNoOldName) {
    moLegacyConverter converter;
    // The names include an empty one, the same word in two cases and one with a bar. For each of
    // them the answer is null, so callers must be ready for that.
    for (const char16_t* name : {u"", u"brass", u"BRASS", u"plastic|red"})
        EXPECT_EQ(converter.getFromLegacyName(CString(name)), nullptr);
    EXPECT_EQ(moLegacyConverter::instance().getFromLegacyName(CString(u"steel")), nullptr);
}

// The table is made by the first lookup, which readers on many threads may
// make at once.
TEST(LegacyConverterOnManyThreads, FirstLookupsAtOnce) {
    // A converter of its own makes sure that the first lookup happens in this test. The shared
    // instance may already have its table from an earlier one.
    moLegacyConverter converter;
    // The counter is atomic because the threads may add to it at the same time; a plain int would
    // be a data race in the test itself.
    std::atomic<int> found{0};
    test::RunTogether(test::kReaderThreads, [&](int) {
        // The first round meets the table while it may still be in the making, and the later
        // rounds read it once it is there.
        for (int i = 0; i < 50; ++i)
            if (converter.getFromLegacyName(CString(u"Brass"))) ++found;
    });
    EXPECT_EQ(found.load(), 0);
}

}  // namespace
}  // namespace qmdl
