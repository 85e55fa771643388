// Lights of every kind, read through their class tags at versions on both
// sides of each gate (the pre-1064 common layout among them), their kinds,
// the sun light's dates and the object it reads and drops.
#include "scene/light.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <tuple>

#include "fixtures/archive_writer.h"
#include "fixtures/light_records.h"
#include "fixtures/local_time.h"
#include "fixtures/scene_data_records.h"
#include "framework/exceptions.h"
#include "scene/color.h"
#include "scene_test_archive.h"

namespace qmdl {
namespace {

using fixtures::ArchiveWriter;
using fixtures::LightKind;
using fixtures::LightValues;
using scene_test::readAt;
using scene_test::u16;

// Compares exactly, without a tolerance. The label tells which vector differed, since the three
// checks look alike for each caller.
void expectTriple(const mgVector_c& v, const fixtures::Triple& t, const char* what) {
    EXPECT_EQ(v.x(), t[0]) << what;
    EXPECT_EQ(v.y(), t[1]) << what;
    EXPECT_EQ(v.z(), t[2]) << what;
}

// The local date a time value stands for, through the C library.
void expectLocalDate(const CTime& t, const std::uint16_t (&date)[8]) {
    // The eight numbers are year, month, weekday, day, hour, minute, second and a fraction of a
    // second. Weekday (index 2) and fraction (index 7) are not compared; a CTime counts whole
    // seconds.
    std::tm tm{};
    const std::time_t tt = static_cast<std::time_t>(t.GetTime());
    // The assertion leaves this helper only; the calling test goes on after it.
    ASSERT_NE(localtime_r(&tt, &tm), nullptr);
    // The C library counts years from 1900 and months from 0: June 2013 is held as 113 and 5,
    // which gives 2013 and 6 here.
    EXPECT_EQ(tm.tm_year + 1900, date[0]);
    EXPECT_EQ(tm.tm_mon + 1, date[1]);
    EXPECT_EQ(tm.tm_mday, date[3]);
    EXPECT_EQ(tm.tm_hour, date[4]);
    EXPECT_EQ(tm.tm_min, date[5]);
    EXPECT_EQ(tm.tm_sec, date[6]);
}

// Checks the fields common to the lights first, then those of the given kind. The values passed in
// must be those expected after the read, which for a written record are the ones encodeLight
// returns.
void expectLight(const moLight_c& l, LightKind kind, const LightValues& v) {
    // Slot 0 is a filler, so that index i stands for the member numbered i; the loops start at 1
    // for the same reason.
    const double reals[25] = {0,         l.real1,  l.real2,  l.real3,  l.real4,  l.real5,  l.real6,
                              l.real7,   l.real8,  l.real9,  l.real10, l.real11, l.real12, l.real13,
                              l.real14,  l.real15, l.real16, l.real17, l.real18, l.real19, l.real20,
                              l.real21,  l.real22, l.real23, l.real24};
    for (int i = 1; i <= 24; ++i) EXPECT_EQ(reals[i], v.real[i]) << "real" << i;
    const int ints[12] = {0, l.int1, l.int2, l.int3, l.int4, l.int5, l.int6, l.int7, l.int8, l.int9, l.int10, l.int11};
    for (int i = 1; i <= 11; ++i) EXPECT_EQ(ints[i], v.ints[i]) << "int" << i;
    EXPECT_EQ(l.lightColor, v.lightColor);
    EXPECT_EQ(u16(l.getIdName()), v.idName);
    // This name is expected to be "UnNamed" whatever values were written, unlike the id name
    // above, which comes from them.
    EXPECT_EQ(u16(l.name2), u"UnNamed");
    // Fatal, because the loop below indexes the expected list by the light's own count. A mismatch
    // also skips the checks of the kind that follow.
    ASSERT_EQ(l.getUserValueCount(), static_cast<int>(v.userValues.size()));
    for (int i = 0; i < l.getUserValueCount(); ++i) {
        const moUserValue_c& u = l.getUserValue(i);
        EXPECT_EQ(u.type, static_cast<int>(v.userValues[static_cast<std::size_t>(i)].type));
        // The text pointer is followed only for a string value; for the other types the number is
        // what counts.
        if (u.type == moUserValue_c::kString) {
            EXPECT_EQ(u16(*u.text), v.userValues[static_cast<std::size_t>(i)].text);
        } else {
            EXPECT_EQ(u.number, v.userValues[static_cast<std::size_t>(i)].number);
        }
    }
    // The casts below are static and check nothing, so kind must be the real class of the light.
    switch (kind) {
    case LightKind::direction:
        expectTriple(static_cast<const moDirectionLight_c&>(l).direction, v.direction, "direction");
        break;
    case LightKind::spot: {
        const auto& s = static_cast<const moSpotLight_c&>(l);
        expectTriple(s.position, v.position, "position");
        expectTriple(s.target, v.target, "target");
        EXPECT_EQ(s.spotReal1, v.spotReal1);
        EXPECT_EQ(s.spotReal2, v.spotReal2);
        break;
    }
    case LightKind::point:
        expectTriple(static_cast<const moPointLight_c&>(l).position, v.position, "position");
        break;
    case LightKind::eye: {
        const auto& e = static_cast<const moEyeLight_c&>(l);
        expectTriple(e.position, v.position, "position");
        expectTriple(e.target, v.target, "target");
        EXPECT_EQ(e.eyeReal1, v.eyeReal[0]);
        EXPECT_EQ(e.eyeReal2, v.eyeReal[1]);
        EXPECT_EQ(e.eyeReal3, v.eyeReal[2]);
        break;
    }
    case LightKind::sun: {
        const auto& s = static_cast<const moSunLight_c&>(l);
        expectTriple(s.sunDirection, v.sunDirection, "sunDirection");
        const double sunReals[9] = {0,          s.sunReal1, s.sunReal2, s.sunReal3, s.sunReal4,
                                    s.sunReal5, s.sunReal6, s.sunReal7, s.sunReal8};
        for (int i = 1; i <= 8; ++i) EXPECT_EQ(sunReals[i], v.sunReal[i]) << "sunReal" << i;
        EXPECT_EQ(s.sunValue, v.sunValue);
        // The time is checked in up to two ways: as a plain time value when the fixture gives one,
        // and as a calendar date in the zone of the run when the record holds a local date.
        if (v.dateTime) {
            EXPECT_EQ(s.dateTime.GetTime(), *v.dateTime);
        }
        if (v.holdsLocalDate) expectLocalDate(s.dateTime, v.sunDate);
        break;
    }
    // The base and ambient lights have nothing to check beyond the common fields.
    default:
        break;
    }
}

constexpr LightKind kKinds[] = {LightKind::base, LightKind::ambient, LightKind::direction, LightKind::spot,
                                LightKind::point, LightKind::eye,     LightKind::sun};

std::string KindName(LightKind k) { return fixtures::LightClassName(k); }

// One test for each pair of light kind and archive version: 7 kinds by 35 versions make 245 tests.
class LightVersions : public ::testing::TestWithParam<std::tuple<LightKind, int>> {};

TEST_P(LightVersions, ReadsEveryFieldOfTheVersion) {
    const auto [kind, version] = GetParam();
    ArchiveWriter w;
    w.object(fixtures::LightClassName(kind));
    // The encoder returns the values a reader should end up with at this version, and these are
    // compared, not the ones put in: an older layout may lack a field or keep it in another form.
    const LightValues expected = fixtures::encodeLight(w, kind, fixtures::distinctLight(1), version);
    moLight_c* light = nullptr;
    // The read asks for the base class and the tag in the archive picks the class that is made, so
    // one call serves the seven kinds. The pointer is captured by reference to outlive the
    // archive.
    EXPECT_EQ(readAt(w.bytes(), version,
                     [&](CArchive& ar) { light = static_cast<moLight_c*>(ar.ReadObject(RUNTIME_CLASS(moLight_c))); }),
              0u);
    ASSERT_NE(light, nullptr);
    EXPECT_STREQ(light->GetRuntimeClass()->m_lpszClassName, fixtures::LightClassName(kind));
    expectLight(*light, kind, expected);
    // Deleting through the base pointer is right because CObject has a virtual destructor.
    delete light;
}

INSTANTIATE_TEST_SUITE_P(Gates, LightVersions,
                         ::testing::Combine(::testing::ValuesIn(kKinds),
                                            ::testing::Values(300, 380, 381, 1000, 1030, 1031, 1063, 1064, 1086, 1087,
                                                              1105, 1106, 1107, 1108, 3264, 3265, 3329, 3330, 4501,
                                                              4502, 4515, 4516, 4597, 4598, 6108, 6109, 6132, 6133,
                                                              6215, 6216, 6223, 6224, 7182, 7183, 8000)),
                         [](const auto& info) {
                             // Names a test after class and version, such as moSpotLight_c_1063.
                             // GoogleTest needs names that are unique and made of letters, digits
                             // and underscores.
                             return KindName(std::get<0>(info.param)) + "_" + std::to_string(std::get<1>(info.param));
                         });

// The pre-1064 values land where each kind keeps them.
TEST(Light, OldLayoutSpreadsOverEachKind) {
    // With d1 = 2, a along x and b along y, the spot's position comes out as 2a = (2, 0, 0) and
    // its target as 2a + 2b = (2, 2, 0). Distinct axes show which value landed where.
    LightValues in = fixtures::distinctLight(2);
    in.d1 = 2.0;
    in.a = {1.0, 0.0, 0.0};
    in.b = {0.0, 1.0, 0.0};
    ArchiveWriter w;
    w.object("moSpotLight_c");
    fixtures::encodeLight(w, LightKind::spot, in, 1000);
    moSpotLight_c* spot = nullptr;
    readAt(w.bytes(), 1000, [&](CArchive& ar) { ar >> spot; });
    ASSERT_NE(spot, nullptr);
    expectTriple(spot->position, {2.0, 0.0, 0.0}, "position");
    expectTriple(spot->target, {2.0, 2.0, 0.0}, "target");
    EXPECT_EQ(spot->int4, 1);
    delete spot;

    ArchiveWriter p;
    p.object("moPointLight_c");
    fixtures::encodeLight(p, LightKind::point, in, 1000);
    moPointLight_c* point = nullptr;
    readAt(p.bytes(), 1000, [&](CArchive& ar) { ar >> point; });
    ASSERT_NE(point, nullptr);
    // The same old values give a point light the origin: neither d1 nor the two vectors reach its
    // position, though int4 is 1 as for the spot.
    expectTriple(point->position, {0.0, 0.0, 0.0}, "position");
    EXPECT_EQ(point->int4, 1);
    delete point;
}

TEST(Light, KindOfEachClass) {
    const moLight_c base;
    const moAmbientLight_c ambient;
    const moDirectionLight_c direction;
    const moSpotLight_c spot;
    const moPointLight_c point;
    const moEyeLight_c eye;
    const moSunLight_c sun;
    const struct {
        // A reference keeps the real class of each light; a copy would be cut down to the base and
        // lose its kind. The lights above must therefore outlive the table.
        const moLight_c& light;
        LIGHT_TYPE type;
    } cases[] = {{base, kBaseLight},       {ambient, kAmbientLight}, {direction, kDirectionLight},
                 {spot, kSpotLight},       {point, kPointLight},     {eye, kEyeLight},
                 {sun, kSunLight}};
    for (const auto& c : cases) EXPECT_EQ(c.light.getLightType(), c.type) << c.light.GetRuntimeClass()->m_lpszClassName;
    // Pins the numbers themselves: reordering the enumerators would leave the table above passing
    // but fail here.
    EXPECT_EQ(kAmbientLight, 1);
    EXPECT_EQ(kSpotLight, 2);
    EXPECT_EQ(kPointLight, 3);
    EXPECT_EQ(kDirectionLight, 4);
    EXPECT_EQ(kEyeLight, 5);
    EXPECT_EQ(kSunLight, 6);
}

TEST(Light, DefaultsOfTheConstructors) {
    const moSunLight_c sun;
    LightValues defaults;
    // A newly made light has no user values and the name "UnNamed", so the fixture's values are
    // adjusted before the comparison.
    defaults.userValues.clear();
    defaults.idName = u"UnNamed";
    expectLight(sun, LightKind::sun, defaults);
    // Checked directly, since expectLight compares the time only if the fixture supplies one.
    EXPECT_EQ(sun.dateTime.GetTime(), 0);
    const moSpotLight_c spot;
    expectLight(spot, LightKind::spot, defaults);
}

// The object of 6133 on is made and dropped: nobody took it, so a later
// owner may take it, intact.
TEST(Light, SunLightObjectIsReadAndDropped) {
    ArchiveWriter w;
    w.object("moSunLight_c");
    LightValues in = fixtures::distinctLight(3);
    std::uint32_t index = 0;
    // Runs while the light is being encoded, at the place of the dropped object, and keeps the
    // object's number for the reference written after the light.
    in.sunObject = [&](ArchiveWriter& a) {
        index = a.object("color");
        fixtures::encodeColor(a, {0.5, 0.25, 0.125});
    };
    fixtures::encodeLight(w, LightKind::sun, in, 6133);
    // Must follow encodeLight, which runs the callback; until then the index is still 0. The
    // reference makes the second read below return the object already made, not a new one.
    w.ref(index);
    std::unique_ptr<moSunLight_c> sun;
    std::unique_ptr<color> c;
    EXPECT_EQ(readAt(w.bytes(), 6133,
                     [&](CArchive& ar) {
                         moSunLight_c* light = nullptr;
                         ar >> light;
                         // Takes ownership before the next read, which may throw.
                         sun.reset(light);
                         c.reset(static_cast<color*>(ar.ReadObject(RUNTIME_CLASS(color))));
                     }),
              0u);
    ASSERT_NE(c, nullptr);
    // Checks the contents as well as the pointer: 0.25 is the second of the three components
    // written above.
    EXPECT_EQ(c->green, 0.25);
}

TEST(Light, WrongClassTagIsRefused) {
    ArchiveWriter w;
    w.object("color");
    // The colour is complete, so the refusal comes from its class, which is not derived from
    // moLight_c, and not from a short record.
    fixtures::encodeColor(w, {});
    try {
        readAt(w.bytes(), 8000, [&](CArchive& ar) { ar.ReadObject(RUNTIME_CLASS(moLight_c)); });
        // Reached only if the read did not throw. An exception of another type is not caught below
        // and fails the test too.
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badClass);
    }
}

TEST(Light, EveryTruncationFailsWithoutLeaks) {
    // Version 1000 has the old common layout and 8000 the later one, so both reading paths are cut
    // short for each kind.
    for (LightKind kind : kKinds)
        for (int version : {1000, 8000}) {
            SCOPED_TRACE(KindName(kind) + " " + std::to_string(version));
            ArchiveWriter w;
            w.object(fixtures::LightClassName(kind));
            fixtures::encodeLight(w, kind, fixtures::distinctLight(4), version);
            scene_test::expectEveryTruncationFails(
                w.bytes(), version, [](CArchive& ar) { delete ar.ReadObject(RUNTIME_CLASS(moLight_c)); },
                {{0, std::string(fixtures::LightClassName(kind)).size()}});
        }
}

// The local date of 6224 on gives the time value of that local time in the
// zone of the run (the tests run under UTC and a zone with daylight saving).
TEST(LocalTimeSunLight, DateIsTheLocalTime) {
    const std::uint16_t dates[][8] = {
        {2013, 6, 5, 21, 12, 0, 0, 0},    // summer
        {2013, 12, 6, 21, 12, 30, 15, 500},
        {1990, 1, 1, 1, 0, 0, 0, 0},
    };
    for (const auto& date : dates) {
        // Labels a failure with the date as one number: 21 June 2013 gives 2013 * 10000 + 6 * 100
        // + 21 = 20130621.
        SCOPED_TRACE(date[0] * 10000 + date[1] * 100 + date[3]);
        LightValues in = fixtures::distinctLight(5);
        // Replaces the fixture's own date, all eight numbers of it; an array cannot be assigned.
        std::copy(std::begin(date), std::end(date), in.sunDate);
        ArchiveWriter w;
        w.object("moSunLight_c");
        const LightValues expected = fixtures::encodeLight(w, LightKind::sun, in, 6224);
        moSunLight_c* sun = nullptr;
        readAt(w.bytes(), 6224, [&](CArchive& ar) { ar >> sun; });
        ASSERT_NE(sun, nullptr);
        // The fixture may give no time value to compare; the check through the C library below
        // runs in either case.
        if (expected.dateTime) {
            EXPECT_EQ(sun->dateTime.GetTime(), *expected.dateTime);
        }
        expectLocalDate(sun->dateTime, date);
        delete sun;
    }
}

TEST(LocalTimeSunLight, DateOutOfRangeFailsWithTheFrameworkException) {
    // Each row puts one field just past its range: month 13 or 0, day 32 or 0, hour 24, minute 60,
    // second 60, and the last day of 1899 for the year. The other fields are valid, so each limit
    // is tested by itself.
    const std::uint16_t refused[][8] = {
        {2013, 13, 0, 1, 0, 0, 0, 0}, {1899, 12, 0, 31, 0, 0, 0, 0}, {2013, 1, 0, 32, 0, 0, 0, 0},
        {2013, 1, 0, 1, 24, 0, 0, 0}, {2013, 1, 0, 1, 0, 60, 0, 0},  {2013, 1, 0, 1, 0, 0, 60, 0},
        {2013, 0, 0, 1, 0, 0, 0, 0},  {2013, 1, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& date : refused) {
        LightValues in = fixtures::distinctLight(6);
        std::copy(std::begin(date), std::end(date), in.sunDate);
        ArchiveWriter w;
        w.object("moSunLight_c");
        fixtures::encodeLight(w, LightKind::sun, in, 8000);
        moSunLight_c* sun = nullptr;
        EXPECT_THROW(readAt(w.bytes(), 8000, [&](CArchive& ar) { ar >> sun; }), CInvalidArgException)
            << date[0] << "-" << date[1] << "-" << date[3];
        // The pointer is still null after the exception, so no unfinished light reaches the caller
        // and there is nothing to delete here.
        EXPECT_EQ(sun, nullptr);
    }
}

}  // namespace
}  // namespace qmdl
