// The typed user values of materials and lights.
#include <gtest/gtest.h>

#include <cstring>

#include "appearance/user_property.h"

namespace qmdl {
namespace {

// Sets the number whatever the type is, so tests can also build records of types such as 7 or -1.
moUserValue_c numberValue(int type, DWORD number) {
    moUserValue_c v;
    v.type = type;
    v.number = number;
    return v;
}

// The string is allocated here and the tests don't delete it: the property that the value is added
// to takes it over. Pass the result to one property only, or two would hold the same string.
moUserValue_c textValue(const char16_t* text) {
    moUserValue_c v;
    v.type = moUserValue_c::kString;
    v.text = new CString(text);
    return v;
}

TEST(UserValues, NewRecord) {
    const moUserValue_c v;
    EXPECT_EQ(v.type, -1);
    float f;
    // Copies the bits of the number into a float, since reading them through a cast pointer would
    // break the aliasing rules.
    std::memcpy(&f, &v.number, 4);
    EXPECT_EQ(f, 0.0f);
}

TEST(UserValues, AddAndClear) {
    moUserProperty_c p;
    EXPECT_EQ(p.getUserValues(), nullptr);
    // The answer is the count after adding, so the new value's index is one less: the first value
    // gives 1 and sits at index 0.
    EXPECT_EQ(p.addUserValue(numberValue(0, 1)), 1);
    EXPECT_EQ(p.addUserValue(textValue(u"a")), 2);
    EXPECT_EQ(p.addUserValue(numberValue(1, 3)), 3);
    p.clearUserValues();
    ASSERT_NE(p.getUserValues(), nullptr);
    EXPECT_EQ(p.getUserValueCount(), 0);

    moUserProperty_c fresh;
    // Clearing a property that never held a list gives it an empty one, so afterwards the pointer
    // is non-null and only the count tells that there are no values.
    fresh.clearUserValues();
    EXPECT_NE(fresh.getUserValues(), nullptr);
    EXPECT_EQ(fresh.getUserValueCount(), 0);
}

TEST(UserValues, ManyValuesInOrder) {
    moUserProperty_c p;
    for (DWORD k = 0; k < 5000; ++k) ASSERT_EQ(p.addUserValue(numberValue(1, k)), static_cast<int>(k) + 1);
    for (int k = 0; k < 5000; ++k) ASSERT_EQ(p.getUserValue(k).number, static_cast<DWORD>(k));
}

TEST(UserValues, CopyOfEachType) {
    // Types 0 and 1 keep all 32 bits of the number. The other two keep their type but lose the
    // number: type 7 with 0x12345678 is copied as type 7 with 0.
    const struct {
        int type;
        DWORD number;
        DWORD copied;
    } numbers[] = {{0, 0x3F800000u, 0x3F800000u}, {1, 0xFFFFFFFFu, 0xFFFFFFFFu}, {7, 0x12345678u, 0}, {-1, 5, 0}};
    for (const auto& c : numbers) {
        const moUserValue_c copy = moUserProperty_c::copyUserValue(numberValue(c.type, c.number));
        EXPECT_EQ(copy.type, c.type);
        EXPECT_EQ(copy.number, c.copied) << c.type;
    }
    moUserProperty_c owner;
    owner.addUserValue(textValue(u"text"));
    const moUserValue_c copy = moUserProperty_c::copyUserValue(owner.getUserValue(0));
    ASSERT_NE(copy.text, nullptr);
    EXPECT_NE(copy.text, owner.getUserValue(0).text);
    EXPECT_EQ(*copy.text, "text");
    // The static copy belongs to no property, so its string has to be deleted here, while the
    // owner keeps its own.
    delete copy.text;
}

TEST(UserValues, CopyingAListReplacesTheHeldOne) {
    moUserProperty_c from;
    from.addUserValue(numberValue(0, 9));
    from.addUserValue(textValue(u"one"));
    from.addUserValue(numberValue(3, 0));

    moUserProperty_c to;
    to.addUserValue(textValue(u"held before"));
    to.copyUserValuesFrom(from);
    ASSERT_EQ(to.getUserValueCount(), 3);
    EXPECT_EQ(to.getUserValue(0).number, 9u);
    ASSERT_EQ(to.getUserValue(1).type, moUserValue_c::kString);
    EXPECT_NE(to.getUserValue(1).text, from.getUserValue(1).text);
    EXPECT_EQ(*to.getUserValue(1).text, "one");
    EXPECT_EQ(to.getUserValue(2).type, 3);

    // Copying a list onto itself must keep the three values; freeing the held list before reading
    // the source would lose them.
    to.copyUserValuesFrom(to);
    EXPECT_EQ(to.getUserValueCount(), 3);

    const moUserProperty_c none;
    to.copyUserValuesFrom(none);
    // A source without a list leaves the target without one too, unlike clearing, which leaves an
    // empty list.
    EXPECT_EQ(to.getUserValues(), nullptr);
}

}  // namespace
}  // namespace qmdl
