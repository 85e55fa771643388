// Face texture coordinates through the reader API: each projection against
// coordinates worked out here another way (Eigen frames, inverses and
// atan2 angles), the texture transform, the stored coordinates and their
// fall-backs.
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <random>

#include "api/body_tessellation.h"
#include "api/face_tessellation.h"
#include "api/part_tessellation.h"
#include "api/visual_properties.h"
#include "appearance/appearance_properties.h"
#include "appearance/material_properties.h"
#include "appearance/material_texture_properties.h"
#include "display/tessellation/face_tess_record.h"
#include "appearance/visual_properties.h"
#include "host_properties.h"
#include "restored_part.h"

namespace qmdl {
namespace {

using Eigen::Vector3d;
using test::Copy;
using test::FaceRecord;
using test::RestoredPart;

constexpr double kTwoPi = 2.0 * M_PI;

struct Mapping {
    int mode;
    Vector3d u, v, centre;
    float width;
};

struct Vertex {
    Vector3d p, n;
};

// ---- The oracle --------------------------------------------------------

// The coordinates of p in the frame of rows r1, r2 (and r1 x r2) placed at
// c: the inverse of the placement, as Eigen computes it.
Eigen::Vector2d InFrame(const Vector3d& p, const Vector3d& c, const Vector3d& r1, const Vector3d& r2) {
    Eigen::Matrix3d columns;
    columns << r1, r2, r1.cross(r2);
    Eigen::Affine3d placement = Eigen::Translation3d(c) * Eigen::Affine3d(Eigen::Matrix3d(columns));
    return (placement.inverse() * p).head<2>();
}

// The angle from e to u turning right-handedly about axis, in [0, 2 pi).
double TurnAbout(const Vector3d& e, const Vector3d& u, const Vector3d& axis) {
    double phi = std::acos(std::clamp(e.normalized().dot(u.normalized()), -1.0, 1.0));
    if (axis.dot(e.cross(u)) < 0) phi = kTwoPi - phi;
    return phi;
}

Eigen::Vector2d Expected(const Mapping& m, const Vertex& x) {
    const Vector3d U0 = m.u.normalized(), V0 = m.v.normalized();
    const double w = m.width == 0.0f ? 1.0 : m.width;
    const Vector3d d = x.p - m.centre;
    switch (m.mode) {
        case 3: {
            const Vector3d dirs[6] = {Vector3d::UnitX(), Vector3d::UnitY(), Vector3d::UnitZ(),
                                      -Vector3d::UnitX(), -Vector3d::UnitY(), -Vector3d::UnitZ()};
            const Vector3d r1s[6] = {Vector3d::UnitY(), -Vector3d::UnitX(), Vector3d::UnitX(),
                                     -Vector3d::UnitY(), Vector3d::UnitX(), Vector3d::UnitX()};
            const Vector3d r2s[6] = {Vector3d::UnitZ(), Vector3d::UnitZ(), Vector3d::UnitY(),
                                     Vector3d::UnitZ(), Vector3d::UnitZ(), -Vector3d::UnitY()};
            int best = 0;
            for (int k = 1; k < 6; ++k)
                if (x.n.dot(dirs[k]) > x.n.dot(dirs[best])) best = k;
            return InFrame(x.p, m.centre, r1s[best], r2s[best]);
        }
        case 4: {
            const Vector3d N = U0.cross(V0).normalized();
            return InFrame(x.p, m.centre, U0, N.cross(U0).normalized());
        }
        case 5: {
            const Vector3d V = U0.cross(V0).normalized().cross(U0).normalized();
            if (d.norm() <= 1e-8) return {0, 0};
            const double alpha = std::atan2(d.cross(V).norm(), d.dot(V));
            // Round the axis from U to d's direction across it.
            const Vector3d across = d - d.dot(V) * V;
            double turn = kTwoPi;
            if (alpha > 0.0001 && alpha < 3.1414926535898) {
                turn = std::atan2(U0.cross(across).dot(V), U0.dot(across));
                if (turn <= 0) turn += kTwoPi;
            }
            return {turn * w / kTwoPi, d.dot(V)};
        }
        case 6: {
            if (d.norm() <= 1e-8) return {0, 0};
            const double theta = std::acos(std::clamp(d.normalized().dot(V0), -1.0, 1.0));
            double phi = 0;
            if (theta > 0.0001 && theta < 3.1414926535898) phi = TurnAbout(d - d.dot(V0) * V0, U0, V0);
            return {phi * w / kTwoPi, theta * w / M_PI};
        }
    }
    return {0, 0};
}

// ---- Fixtures ----------------------------------------------------------

std::unique_ptr<moVisualProperties_c> Properties(const Mapping& m, bool withTexture = true,
                                                 const uoMaterialTextureProperties& texture = {}) {
    auto* material = new uoMaterialProperties(CString(u"mapped"), CString(u""), 0.5, 0.5, 0.5, 0.5, 0, 0);
    uoGMAppearanceProperties appearance;
    appearance.setTextureMappingMode(m.mode);
    appearance.setUDir(float(m.u.x()), float(m.u.y()), float(m.u.z()));
    appearance.setVDir(float(m.v.x()), float(m.v.y()), float(m.v.z()));
    appearance.setCenter(float(m.centre.x()), float(m.centre.y()), float(m.centre.z()));
    appearance.setFaceWidth(m.width);
    material->setGMAppProps(appearance);
    if (withTexture) material->setTexture(texture);
    return std::make_unique<moVisualProperties_c>(0, 0, 0, material);
}

uoMaterialTextureProperties TextureOf(double angle, double scaleU, double scaleV, double transX, double transY) {
    uoMaterialTextureProperties texture;
    texture.setTextureAngle(angle);
    texture.setTextureScale(0, scaleU);
    texture.setTextureScale(1, scaleV);
    texture.setTextureTransX(transX);
    texture.setTextureTransY(transY);
    return texture;
}

// Vertices and normals as floats, and the vertices as the face holds them.
struct FaceData {
    std::vector<Vertex> vertices;
    std::vector<float> xyz, normals;
};

FaceData Data(std::vector<Vertex> vertices) {
    FaceData f;
    for (Vertex& x : vertices) {
        x.p = x.p.cast<float>().cast<double>();
        x.n = x.n.cast<float>().cast<double>();
        for (int i = 0; i < 3; ++i) {
            f.xyz.push_back(float(x.p[i]));
            f.normals.push_back(float(x.n[i]));
        }
    }
    f.vertices = std::move(vertices);
    return f;
}

// Points around the centre that stay clear of the seam, the axis and the
// pole, where a rounding could throw a coordinate across.
std::vector<Vertex> Scatter(const Mapping& m, int count) {
    std::mt19937 gen(4242);
    std::uniform_real_distribution<double> coord(-3.0, 3.0);
    std::vector<Vertex> out;
    const Vector3d U0 = m.u.normalized(), V0 = m.v.normalized();
    const Vector3d Vc = U0.cross(V0).normalized().cross(U0).normalized();
    while (static_cast<int>(out.size()) < count) {
        Vertex x{m.centre + Vector3d(coord(gen), coord(gen), coord(gen)),
                 Vector3d(coord(gen), coord(gen), coord(gen)).normalized()};
        const Vector3d d = x.p - m.centre;
        const Vector3d axis = m.mode == 5 ? Vc : V0;
        const Vector3d across = d - d.dot(axis) * axis;
        if (across.norm() < 0.05 * d.norm()) continue;
        if (std::fabs(std::atan2(U0.cross(across).dot(axis), U0.dot(across))) < 1e-3) continue;
        out.push_back(x);
    }
    return out;
}

class TextureTest : public ::testing::Test {
protected:
    // A one-face part over the vertices, with stored coordinates when given.
    // used: the vertices the strip uses, all when negative.
    QMXIDLFaceTessellation* Face(const FaceData& data, const std::vector<float>& stored = {}, std::int32_t used = -1) {
        fixtures::FaceRecordFields record = FaceRecord(
            {used < 0 ? static_cast<std::int32_t>(data.vertices.size()) : used}, data.xyz, data.normals);
        if (!stored.empty()) record.textureCoords = fixtures::FloatArray(stored);
        fixtures::PartFields fields;
        fields.bodies = {test::BodyElement({test::FaceElement(record)})};
        m_parts.push_back(std::make_unique<RestoredPart>(fields));
        return m_parts.back()->part->GetTessellation()->GetBody(0)->GetFace(0);
    }

    QMXDLVisualProperties* Wrap(std::unique_ptr<moVisualProperties_c> p) {
        m_props.push_back(std::move(p));
        m_wrapped.push_back(std::make_unique<QMXDLVisualProperties>(m_props.back().get()));
        return m_wrapped.back().get();
    }

    static void ExpectCoordinates(const float* uv, const std::vector<Eigen::Vector2d>& expected) {
        ASSERT_NE(uv, nullptr);
        for (std::size_t k = 0; k < expected.size(); ++k) {
            const double tol = 4e-6 * std::max(1.0, expected[k].cwiseAbs().maxCoeff());
            EXPECT_NEAR(uv[2 * k], expected[k].x(), tol) << "u of vertex " << k;
            EXPECT_NEAR(uv[2 * k + 1], expected[k].y(), tol) << "v of vertex " << k;
        }
    }

    std::vector<std::unique_ptr<RestoredPart>> m_parts;
    std::vector<std::unique_ptr<moVisualProperties_c>> m_props;
    std::vector<std::unique_ptr<QMXDLVisualProperties>> m_wrapped;
};

// ---- Tests -------------------------------------------------------------

TEST_F(TextureTest, EachProjectionAgainstTheOracle) {
    const Mapping mappings[] = {
        {3, {1, 0, 0}, {0, 1, 0}, {0.5, -0.25, 2}, 1.0f},
        {4, {2, 0, 0}, {0, 1, 0}, {1, 2, 0}, 1.0f},
        {4, {1, 1, 0}, {0, 0.3, 1}, {0.1, 0.2, 0.3}, 1.0f},
        {5, {1, 0, 0}, {0, 0, 3}, {0, 0, 0}, 2.5f},
        {5, {0.3, 1, -0.2}, {1, 0.5, 2}, {-1, 0.5, 0.25}, 0.75f},
        {6, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}, 2.0f},
        // A pole not square to U: used as given.
        {6, {0, 1, 0}, {0.4, 0.2, 1}, {0.5, 0.5, -0.5}, 1.5f},
        // A face width of 0 counts as 1.
        {5, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, 0.0f},
        {6, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, 0.0f},
    };
    for (const Mapping& m : mappings) {
        SCOPED_TRACE(testing::Message() << "mode " << m.mode << " width " << m.width);
        const FaceData data = Data(Scatter(m, 64));
        std::vector<Eigen::Vector2d> expected;
        for (const Vertex& x : data.vertices) expected.push_back(Expected(m, x));
        QMXIDLFaceTessellation* face = Face(data);
        ExpectCoordinates(face->GetTextureCoordinates(Wrap(Properties(m)), false), expected);
    }
}

TEST_F(TextureTest, DocumentedPoints) {
    struct Case {
        const char* name;
        Mapping mapping;
        Vertex vertex;
        Eigen::Vector2d uv;
    } cases[] = {
        {"box: a normal along -z takes the -z frame", {3, {1, 0, 0}, {0, 1, 0}, {1, 2, 3}, 1}, {{4, 7, 9}, {0, 0, -1}}, {3, -5}},
        {"box: ties keep the first direction", {3, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, 1}, {{4, 7, 9}, {1, 1, 0}}, {7, 9}},
        {"planar", {4, {1, 0, 0}, {0, 1, 0}, {1, 2, 0}, 1}, {{3, 5, 7}, {0, 0, 1}}, {2, 3}},
        {"cylindrical: the centre", {5, {1, 0, 0}, {0, 0, 1}, {1, 1, 1}, 2}, {{1, 1, 1}, {0, 0, 1}}, {0, 0}},
        {"cylindrical: along +U", {5, {1, 0, 0}, {0, 0, 1}, {1, 1, 1}, 2}, {{4, 1, 1}, {0, 0, 1}}, {2, 0}},
        {"cylindrical: on the axis", {5, {1, 0, 0}, {0, 0, 1}, {1, 1, 1}, 2}, {{1, 1, 3}, {0, 0, 1}}, {2, 2}},
        {"cylindrical: a quarter turn", {5, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}, 4}, {{0, 1, 0.5}, {0, 0, 1}}, {1, 0.5}},
        {"spherical: the pole", {6, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}, 2}, {{0, 0, 5}, {0, 0, 1}}, {0, 0}},
        {"spherical: the equator a quarter back", {6, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}, 4}, {{0, -1, 0}, {0, 0, 1}}, {1, 2}},
        // The bounds: a vertex within 1e-8 of the centre, or within 0.0001
        // of the axis, or within 3.1414926535898 of it on the far side,
        // takes no turn.
        {"cylindrical: just off the centre", {5, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}, 4}, {{2e-8, 0, 0}, {0, 0, 1}}, {4, 0}},
        {"cylindrical: nearer the centre than 1e-8", {5, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}, 4}, {{5e-9, 0, 0}, {0, 0, 1}}, {0, 0}},
        {"cylindrical: 5e-4 off the axis turns", {5, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}, 4}, {{0, 5e-4, 1}, {0, 0, 1}}, {1, 1}},
        {"cylindrical: 5e-5 off the axis does not", {5, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}, 4}, {{0, 5e-5, 1}, {0, 0, 1}}, {4, 1}},
        {"cylindrical: 5e-4 off the far axis turns", {5, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}, 4}, {{0, 5e-4, -1}, {0, 0, 1}}, {1, -1}},
        {"cylindrical: 5e-5 off the far axis does not", {5, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}, 4}, {{0, 5e-5, -1}, {0, 0, 1}}, {4, -1}},
        {"spherical: 5e-5 off the far pole does not turn", {6, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}, 4}, {{0, 5e-5, -1}, {0, 0, 1}}, {0, 4 * 3.1415426535898 / 3.1415926535898}},
        // The turn taken back from the full turn is the single-precision
        // 6.2831855: a thousandth of a radian past U on the turned side
        // gives u = (2 pi - (6.2831855 - 0.001)) w / 2 pi, worked out in
        // Python from the vertex as floats.
        {"cylindrical: the single-precision full turn", {5, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}, 1000}, {{0.9999995231628418, 0.0009999998146668077, 0}, {0, 0, 1}}, {0.15912710890162232, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QMXIDLFaceTessellation* face = Face(Data({c.vertex}));
        ExpectCoordinates(face->GetTextureCoordinates(Wrap(Properties(c.mapping)), false), {c.uv});
    }
}

TEST_F(TextureTest, TextureTransform) {
    struct Case {
        double angle, scaleU, scaleV, transX, transY;
    } cases[] = {{90, 1, 1, 0, 0}, {0, 2, 0.5, 0, 0}, {30, 1.5, 3, 0.25, -0.5}, {-135, 0.75, 1.25, 2, 1}};
    const Mapping planar{4, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, 1};
    const FaceData data = Data({{{1, 0, 0}, {0, 0, 1}}, {{0.5, -2, 3}, {0, 0, 1}}, {{-1.5, 0.25, 0}, {0, 0, 1}}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        const uoMaterialTextureProperties texture = TextureOf(c.angle, c.scaleU, c.scaleV, c.transX, c.transY);
        std::vector<Eigen::Vector2d> expected;
        for (const Vertex& x : data.vertices) {
            const Eigen::Vector2d st(x.p.x() + c.transX, x.p.y() + c.transY);
            const Eigen::Vector2d turned = Eigen::Rotation2Dd(c.angle * M_PI / 180.0) * st;
            expected.push_back(turned.cwiseProduct(Eigen::Vector2d(c.scaleU, c.scaleV)));
        }
        QMXIDLFaceTessellation* face = Face(data);
        ExpectCoordinates(face->GetTextureCoordinates(Wrap(Properties(planar, true, texture)), true), expected);
    }
    // Angle 90, unit scales, no translation: (1, 0) becomes (0, 1).
    uoMaterialTextureProperties quarter;
    quarter.setTextureAngle(90);
    quarter.setTextureTransX(0);
    quarter.setTextureTransY(0);
    const float* uv = Face(data)->GetTextureCoordinates(Wrap(Properties(planar, true, quarter)), true);
    EXPECT_NEAR(uv[0], 0.0f, 1e-7);
    EXPECT_FLOAT_EQ(uv[1], 1.0f);
}

// The translated pair is narrowed to floats before it is turned: at 2^24 a
// tenth is lost, so a turn by 45 degrees of (0.1 + 2^24, 2^24) gives a u of
// about 0 rather than 0.0707 (worked out in Python).
TEST_F(TextureTest, TranslatedPairIsNarrowedBeforeItIsTurned) {
    const uoMaterialTextureProperties texture = TextureOf(45, 1, 1, 16777216.0, 16777216.0);
    const Mapping planar{4, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, 1};
    const float* uv = Face(Data({{{0.1, 0, 0}, {0, 0, 1}}}))->GetTextureCoordinates(Wrap(Properties(planar, true, texture)), true);
    ASSERT_NE(uv, nullptr);
    EXPECT_NEAR(uv[0], 0.0, 1e-6);
    EXPECT_EQ(uv[1], 23726566.0f);
}

// The transform is applied only when asked for, and the flag is part of
// what the held coordinates were made for.
TEST_F(TextureTest, TransformOnlyWhenAskedFor) {
    const uoMaterialTextureProperties quarter = TextureOf(90, 2, 3, 0, 0);
    const Mapping planar{4, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, 1};
    QMXIDLFaceTessellation* face = Face(Data({{{1, 0, 0}, {0, 0, 1}}}));
    QMXDLVisualProperties* props = Wrap(Properties(planar, true, quarter));
    const auto at = [&](bool transform) { return Copy(face->GetTextureCoordinates(props, transform), 2); };
    EXPECT_EQ(at(false), (std::vector<float>{1, 0}));
    const std::vector<float> turned = at(true);
    EXPECT_NEAR(turned[0], 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(turned[1], 3.0f);
    EXPECT_EQ(at(false), (std::vector<float>{1, 0}));
}

// The stored coordinates handed out directly are the record's own array;
// when a padded copy of them was handed out in between, the next ask with
// properties computes again.
TEST_F(TextureTest, StoredArrayIsTheRecordsOwn) {
    const FaceData data = Data({{{1, 2, 3}, {0, 0, 1}}, {{4, 5, 6}, {0, 0, 1}}});
    QMXIDLFaceTessellation* whole = Face(data, {0.5f, 0.25f, 1.5f, 1.25f});
    EXPECT_EQ(whole->GetTextureCoordinates(nullptr, false),
              dynamic_cast<QMXDLFaceTessellation*>(whole)->getRecord().getTextureCoords());

    QMXIDLFaceTessellation* shortStored = Face(data, {0.5f, 0.25f, 1.5f});
    QMXDLVisualProperties* planar = Wrap(Properties({4, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, 1}));
    const std::vector<float> projected = {1, 2, 4, 5};
    EXPECT_EQ(Copy(shortStored->GetTextureCoordinates(planar, false), 4), projected);
    EXPECT_EQ(Copy(shortStored->GetTextureCoordinates(nullptr, false), 4), (std::vector<float>{0.5f, 0.25f, 1.5f, 0}));
    EXPECT_EQ(Copy(shortStored->GetTextureCoordinates(planar, false), 4), projected);
}

// Coordinates are made for every whole vertex of the array, also those the
// strips do not use.
TEST_F(TextureTest, EveryVertexOfTheArray) {
    const FaceData data = Data({{{1, 2, 3}, {0, 0, 1}}, {{4, 5, 6}, {0, 0, 1}}, {{7, 8, 9}, {0, 0, 1}}});
    QMXIDLFaceTessellation* face = Face(data, {}, 1);
    EXPECT_EQ(face->GetVertexCount(), 1);
    QMXDLVisualProperties* planar = Wrap(Properties({4, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, 1}));
    EXPECT_EQ(Copy(face->GetTextureCoordinates(planar, false), 6), (std::vector<float>{1, 2, 4, 5, 7, 8}));
}

TEST_F(TextureTest, StoredCoordinatesAndFallBacks) {
    const FaceData data = Data({{{1, 2, 3}, {0, 0, 1}}, {{4, 5, 6}, {0, 0, 1}}, {{7, 8, 9}, {0, 0, 1}}});
    const std::vector<float> stored = {0.5f, 0.25f, 1.5f, 1.25f, 2.5f, 2.25f};
    QMXIDLFaceTessellation* face = Face(data, stored);

    // No properties, no transform: the stored array as it lies.
    const float* direct = face->GetTextureCoordinates(nullptr, false);
    EXPECT_EQ(Copy(direct, 6), stored);
    EXPECT_EQ(face->GetTextureCoordinates(nullptr, false), direct);
    // No properties with a transform: nothing.
    EXPECT_EQ(face->GetTextureCoordinates(nullptr, true), nullptr);

    // Modes that do not project fall back to the stored coordinates.
    for (int mode : {0, 1, 2, 7, 200}) {
        SCOPED_TRACE(mode);
        QMXDLVisualProperties* props = Wrap(Properties({mode, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, 1}));
        EXPECT_EQ(Copy(face->GetTextureCoordinates(props, false), 6), stored);
    }
    // No texture part, or no appearance: nothing.
    EXPECT_EQ(face->GetTextureCoordinates(Wrap(Properties({4, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, 1}, false)), false),
              nullptr);
    auto* bare = new uoMaterialProperties();
    bare->setTexture(uoMaterialTextureProperties());
    EXPECT_EQ(face->GetTextureCoordinates(Wrap(std::make_unique<moVisualProperties_c>(0, 0, 0, bare)), false),
              nullptr);
    EXPECT_EQ(face->GetTextureCoordinates(Wrap(std::make_unique<moVisualProperties_c>(0, 0, 0, nullptr)), false),
              nullptr);

    // Without stored coordinates a mode that does not project gives nothing.
    QMXIDLFaceTessellation* plain = Face(data);
    EXPECT_EQ(plain->GetTextureCoordinates(nullptr, false), nullptr);
    EXPECT_EQ(plain->GetTextureCoordinates(Wrap(Properties({1, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, 1})), false),
              nullptr);
}

TEST_F(TextureTest, ShortStoredCoordinatesArePadded) {
    const FaceData data = Data({{{1, 2, 3}, {0, 0, 1}}, {{4, 5, 6}, {0, 0, 1}}, {{7, 8, 9}, {0, 0, 1}}});
    const std::vector<float> stored = {0.5f, 0.25f, 1.5f};
    const std::vector<float> padded = {0.5f, 0.25f, 1.5f, 0.0f, 0.0f, 0.0f};
    QMXIDLFaceTessellation* face = Face(data, stored);
    EXPECT_EQ(Copy(face->GetTextureCoordinates(nullptr, false), 6), padded);
    QMXDLVisualProperties* props = Wrap(Properties({0, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, 1}));
    EXPECT_EQ(Copy(face->GetTextureCoordinates(props, false), 6), padded);
}

TEST_F(TextureTest, HeldUntilTheArgumentsChange) {
    const Mapping planar{4, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, 1};
    const FaceData data = Data({{{0.001, 0.002, 0}, {0, 0, 1}}});
    QMXIDLFaceTessellation* face = Face(data);
    QMXDLVisualProperties* props = Wrap(Properties(planar));
    const float* first = face->GetTextureCoordinates(props, false);
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first[0], 0.001f);
    // Scaling afterwards is not seen while the pair is the same.
    face->ScaleToMillimetres();
    const float* again = face->GetTextureCoordinates(props, false);
    EXPECT_EQ(again, first);
    EXPECT_FLOAT_EQ(again[0], 0.001f);
    // Another pair computes again, from the scaled vertices.
    QMXDLVisualProperties* other = Wrap(Properties(planar));
    EXPECT_FLOAT_EQ(face->GetTextureCoordinates(other, false)[0], 1.0f);
    EXPECT_FLOAT_EQ(face->GetTextureCoordinates(props, false)[0], 1.0f);
}

TEST_F(TextureTest, ForeignPropertiesCountAsNone) {
    test::HostProperties host;
    const FaceData data = Data({{{1, 2, 3}, {0, 0, 1}}});
    const std::vector<float> stored = {0.5f, 0.25f};
    QMXIDLFaceTessellation* face = Face(data, stored);
    EXPECT_EQ(Copy(face->GetTextureCoordinates(&host, false), 2), stored);
    EXPECT_EQ(face->GetTextureCoordinates(&host, true), nullptr);
}

}  // namespace
}  // namespace qmdl
