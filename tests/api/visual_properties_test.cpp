// The colour and material terms of visual properties through the reader
// API, and their order.
#include "api/visual_properties.h"

#include <gtest/gtest.h>

#include <memory>

#include "appearance/appearance_properties.h"
#include "appearance/material_properties.h"
#include "appearance/visual_properties.h"
#include "host_properties.h"

namespace qmdl {
namespace {

// The material is handed over as a raw pointer, and the tests do not delete it themselves. Null
// stands for visual properties without a material.
std::unique_ptr<moVisualProperties_c> Visual(COLORREF color, uoMaterialProperties* material) {
    return std::make_unique<moVisualProperties_c>(color, 0, 0, material);
}

// The numbers after the names are ambient, diffuse, specular, shininess, transparency and
// emission. They differ from one another, so a getter that returns the wrong factor is noticed.
uoMaterialProperties* Material(const char* name, double ambient = 0.5) {
    return new uoMaterialProperties(CString(name), CString(u""), ambient, 0.6, 0.7, 0.8, 0.25, 0.125);
}

using test::HostProperties;

TEST(VisualProperties, FactorsAndColourOfAMaterial) {
    auto props = Visual(0x00302010, Material("Oak"));
    QMXDLVisualProperties api(props.get());
    EXPECT_EQ(api.GetTransparency(), 0.25f);
    EXPECT_EQ(api.GetAmbient(), 0.5f);
    // The material holds doubles and the API returns floats. 0.6 has no exact binary form, so the
    // expected value must be narrowed the same way; 0.25, 0.5 and 0.125 are exact and need no
    // cast.
    EXPECT_EQ(api.GetDiffuse(), static_cast<float>(0.6));
    EXPECT_EQ(api.GetSpecular(), static_cast<float>(0.7));
    EXPECT_EQ(api.GetShininess(), static_cast<float>(0.8));
    EXPECT_EQ(api.GetEmission(), 0.125f);
    // Red is the low byte of the packed colour, so 0x00302010 splits into 0x10, 0x20 and 0x30.
    const QMXDLAPIColor c = api.GetColor();
    EXPECT_EQ(c.red, 0x10);
    EXPECT_EQ(c.green, 0x20);
    EXPECT_EQ(c.blue, 0x30);
}

TEST(VisualProperties, WithoutMaterialFactorsAreZero) {
    auto props = Visual(0xFF0000FF, nullptr);
    QMXDLVisualProperties api(props.get());
    for (float f : {api.GetTransparency(), api.GetAmbient(), api.GetDiffuse(), api.GetSpecular(),
                    api.GetShininess(), api.GetEmission()})
        EXPECT_EQ(f, 0.0f);
    // The top byte of the packed colour is ignored.
    const QMXDLAPIColor c = api.GetColor();
    EXPECT_EQ(c.red, 255);
    EXPECT_EQ(c.green, 0);
    EXPECT_EQ(c.blue, 0);
}

TEST(VisualProperties, AppearanceColourWins) {
    uoMaterialProperties* material = Material("Steel");
    uoGMAppearanceProperties appearance;
    appearance.setMaterialColor2(0x00ABCDEF);
    material->setGMAppProps(appearance);
    // The visual colour differs from the appearance colour in each byte, so the result shows which
    // of the two was used.
    auto props = Visual(0x00010203, material);
    const QMXDLAPIColor c = QMXDLVisualProperties(props.get()).GetColor();
    EXPECT_EQ(c.red, 0xEF);
    EXPECT_EQ(c.green, 0xCD);
    EXPECT_EQ(c.blue, 0xAB);
}

TEST(VisualProperties, Order) {
    // The two materials differ in name alone, so the name decides their order.
    auto ash = Visual(0, Material("Ash"));
    auto birch = Visual(0, Material("Birch"));
    // Equal but for the appearance's id, which the order compares.
    uoMaterialProperties* first = Material("Elm");
    uoMaterialProperties* second = Material("Elm");
    uoGMAppearanceProperties looks;
    looks.setRQMaterialPropertyID(1);
    first->setGMAppProps(looks);
    // The same local object is changed and reused. The first material must have copied it, or both
    // would carry id 2 and neither would be less than the other.
    looks.setRQMaterialPropertyID(2);
    second->setGMAppProps(looks);
    auto elm1 = Visual(0, first);
    auto elm2 = Visual(0, second);
    QMXDLVisualProperties e1(elm1.get()), e2(elm2.get());
    auto none = Visual(0, nullptr);
    auto none2 = Visual(0, nullptr);
    QMXDLVisualProperties a(ash.get()), b(birch.get()), n(none.get()), n2(none2.get());
    // Implements the same interface without being a QMXDLVisualProperties, so it has no inner
    // object to compare.
    HostProperties host;
    struct Case {
        QMXIDLVisualProperties* left;
        QMXIDLVisualProperties* right;
        bool less;
    } cases[] = {
        {&a, &b, true},
        {&b, &a, false},
        {&e1, &e2, true},
        {&e2, &e1, false},
        {&a, &a, false},
        // Without a material: after all others, never less than anything.
        {&a, &n, true},
        {&n, &a, false},
        {&n, &n2, false},
        {&n2, &n, false},
        {&a, nullptr, true},
        {&n, nullptr, false},
        // An object of another implementation counts as null.
        {&a, &host, true},
        {&n, &host, false},
    };
    // Most pairs are listed in both directions, since a strict order may not call both sides less.
    // Comparing a with itself must give false for the same reason.
    for (const Case& c : cases) EXPECT_EQ(c.left->IsLessThan(c.right), c.less);
}

TEST(VisualProperties, Unwrap) {
    auto props = Visual(0, nullptr);
    QMXDLVisualProperties api(props.get());
    HostProperties host;
    // The wrapper gives back the very pointer it was built from; a foreign object and null both
    // give null.
    EXPECT_EQ(QMXDLVisualProperties::unwrap(&api), props.get());
    EXPECT_EQ(QMXDLVisualProperties::unwrap(&host), nullptr);
    EXPECT_EQ(QMXDLVisualProperties::unwrap(nullptr), nullptr);
}

}  // namespace
}  // namespace qmdl
