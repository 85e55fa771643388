// The shader parameter block: its defaults, key packing and copies.
#include <gtest/gtest.h>

#include "appearance/advanced_material_properties.h"

namespace qmdl {
namespace {

// The index is printed with each failure, because the callers run this in a loop. A null triple
// ends this helper alone, and the caller's loop goes on.
void expectTriple(const float* t, float x, float y, float z, int i) {
    ASSERT_NE(t, nullptr) << i;
    EXPECT_EQ(t[0], x) << i;
    EXPECT_EQ(t[1], y) << i;
    EXPECT_EQ(t[2], z) << i;
}

TEST(AdvancedMaterialProperties, Defaults) {
    const uoAdvancedMaterialProperties a;
    // Selector 5 is the one selector that starts at 1, and it supplies the 0x10000 of the key.
    EXPECT_EQ(a.getShaderKey(), 0x10000u);
    const BYTE selectors[] = {0, 0, 0, 0, 0, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(a.getSelector(i), selectors[i]) << i;
    EXPECT_EQ(a.getMode(), 0);
    EXPECT_EQ(a.getInt1(), 0);
    EXPECT_EQ(a.getSpecularFactor(), 1.0f);
    EXPECT_EQ(a.getShininess(), 0.31f);
    EXPECT_EQ(a.getTextureName1(), "");
    EXPECT_EQ(a.getTextureName2(), "");
    const float floats[] = {0, 0, 1, 1, 0, 0.01f, 0, 0, 1, 0, 0, 0, 1, 1, 1};
    for (int i = 0; i < 15; ++i) EXPECT_EQ(a.getFloat(i), floats[i]) << "f" << i;
    const float triples[10][3] = {{0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1},
                                  {1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}};
    // triple3 has no start value of its own and is zero, not indeterminate.
    for (int i = 0; i < 10; ++i) expectTriple(a.getTriple(i), triples[i][0], triples[i][1], triples[i][2], i);
    // Valid indexes run from 0 to 9; the first one past the end gives null and reads no memory
    // behind the triples.
    EXPECT_EQ(a.getTriple(10), nullptr);
    EXPECT_EQ(a.getByte0(), 0);
}

TEST(AdvancedMaterialProperties, TextConstructorIsTheDefault) {
    const uoAdvancedMaterialProperties a(CString(u"ignored"));
    EXPECT_EQ(a.getShaderKey(), 0x10000u);
    EXPECT_EQ(a.getTextureName1(), "");
}

TEST(AdvancedMaterialProperties, FlatShaderRepacksTheKey) {
    uoAdvancedMaterialProperties a;
    a.initAsFlatShader();
    EXPECT_EQ(a.getSelector(0), 6);
    EXPECT_EQ(a.getSelector(3), 5);
    EXPECT_EQ(a.getMode(), 8);
    // The key must follow the changed selectors: 0x12806 is 0x10000 left from selector 5, plus
    // 0x2800, which equals 5 shifted left by 11, plus 6 from selector 0.
    EXPECT_EQ(a.getShaderKey(), 0x12806u);
    // A second call must give the same key, so the new values have to replace the old bits and not
    // be added to them.
    a.initAsFlatShader();
    EXPECT_EQ(a.getShaderKey(), 0x12806u);
}

TEST(AdvancedMaterialProperties, CopiesKeepKeyAndSelectors) {
    uoAdvancedMaterialProperties a;
    a.initAsFlatShader();
    const uoAdvancedMaterialProperties byReference(a);
    const uoAdvancedMaterialProperties byPointer(&a);
    // The cast selects the pointer constructor. Null is allowed there and gives a default block.
    const uoAdvancedMaterialProperties fromNull(static_cast<const uoAdvancedMaterialProperties*>(nullptr));
    for (const auto* c : {&byReference, &byPointer}) {
        EXPECT_EQ(c->getShaderKey(), 0x12806u);
        EXPECT_EQ(c->getSelector(0), 6);
        EXPECT_EQ(c->getSelector(3), 5);
        EXPECT_EQ(c->getMode(), 8);
    }
    EXPECT_EQ(fromNull.getShaderKey(), 0x10000u);
}

}  // namespace
}  // namespace qmdl
