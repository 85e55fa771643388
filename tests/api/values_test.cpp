/*
 * Checks the value classes of the reader API, namely text, packed colours, points and the camera,
 * and then the application object. The text tests build one word in several encodings and read it
 * back through the cast operators, so construction, storage and conversion are exercised together.
 * The colour and camera tests compare fields and getters with exact numbers. Each test builds its
 * own values; the one object that outlives a test is the application returned by theApp().
 */
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <memory>
#include <string>

#include "api/api_string.h"
#include "api/api_values.h"
#include "api/reader_app.h"

namespace qmdl {
namespace {

// Copies up to the terminating zero, so the result stays usable after a temporary argument is
// gone. The cast goes through unsigned short because that is the type the class converts to.
std::u16string Units(const QMXDLAPIString& s) {
    return reinterpret_cast<const char16_t*>(static_cast<const unsigned short*>(s));
}

TEST(APIString, EveryFormReadsToItsZeroAndConvertsToTheOthers) {
    const unsigned short units[] = {u'p', 0x00E4, u'r', u't', 0};
    const QMXDLAPIString forms[] = {QMXDLAPIString("p\xC3\xA4rt"), QMXDLAPIString(units),
                                    QMXDLAPIString(L"p\u00E4rt"), QMXDLAPIString(EString("p\xC3\xA4rt"))};
    for (const QMXDLAPIString& s : forms) {
        EXPECT_STREQ(static_cast<const char*>(s), "p\xC3\xA4rt");
        EXPECT_EQ(Units(s), u"p\u00E4rt");
        EXPECT_STREQ(static_cast<const wchar_t*>(s), L"p\u00E4rt");
        // The length counts units of the form that is held: four wide units, but five bytes in
        // UTF-8, where the second letter takes two.
        EXPECT_EQ(static_cast<const EString&>(s).GetLength(), static_cast<const EString&>(s).IsWide() ? 4 : 5);
    }
    const QMXDLAPIString empty;
    EXPECT_STREQ(static_cast<const char*>(empty), "");
    EXPECT_STREQ(static_cast<const char*>(QMXDLAPIString(static_cast<const char*>(nullptr))), "");
    EXPECT_EQ(Units(QMXDLAPIString(static_cast<const unsigned short*>(nullptr))), u"");
}

TEST(APIString, CopiesAreDeepAndAssignmentKeepsTheTextObject) {
    QMXDLAPIString a("alpha");
    QMXDLAPIString b(a);
    // Remembers where b keeps its text. Assignment has to write into this same object, so a
    // reference taken earlier still refers to b's text.
    const EString* bText = &static_cast<const EString&>(b);
    EXPECT_NE(&static_cast<const EString&>(a), bText);
    a = QMXDLAPIString("beta");
    EXPECT_STREQ(static_cast<const char*>(b), "alpha");
    b = a;
    EXPECT_EQ(&static_cast<const EString&>(b), bText);
    EXPECT_STREQ(static_cast<const char*>(b), "beta");
    // Assigning through a reference makes this a self-assignment, which must not clear the text
    // before copying it.
    QMXDLAPIString& self = b;
    b = self;
    EXPECT_STREQ(static_cast<const char*>(b), "beta");
}

TEST(APIString, ClassAllocation) {
    std::unique_ptr<QMXDLAPIString> s(new QMXDLAPIString(L"x"));
    EXPECT_STREQ(static_cast<const char*>(*s), "x");
    QMXDLAPIString* none = nullptr;
    delete none;
}

TEST(APIValues, ColourFromPackedValue) {
    const QMXDLAPIColor red(255);
    EXPECT_EQ(red.red, 255);
    EXPECT_EQ(red.green, 0);
    EXPECT_EQ(red.blue, 0);
    const QMXDLAPIColor green(65280);
    EXPECT_EQ(green.red, 0);
    EXPECT_EQ(green.green, 255);
    EXPECT_EQ(green.blue, 0);
    // Red sits in the lowest byte: 0x123456 gives red 0x56, green 0x34 and blue 0x12.
    const QMXDLAPIColor packed(static_cast<int>(0xFF123456u));  // top byte ignored
    EXPECT_EQ(packed.red, 0x56);
    EXPECT_EQ(packed.green, 0x34);
    EXPECT_EQ(packed.blue, 0x12);
    const QMXDLAPIColor raw(300, -1, 7);  // stored unchanged
    EXPECT_EQ(raw.red, 300);
    EXPECT_EQ(raw.green, -1);
    EXPECT_EQ(raw.blue, 7);
}

TEST(APIValues, DefaultCameraAndAccessors) {
    QMXDLAPICamera camera;
    EXPECT_EQ(camera.GetPosition().z, 0.0);
    EXPECT_EQ(camera.GetTarget().z, 1.0);
    EXPECT_EQ(camera.GetUpVec().y, 1.0);
    EXPECT_EQ(camera.GetUpVec().x, 0.0);
    EXPECT_EQ(camera.GetWidth(), 1.0f);
    EXPECT_EQ(camera.GetHeight(), 1.0f);
    camera.SetPosition(QMXDLAPIPoint3(1, 2, 3));
    camera.SetWidth(4.5f);
    QMXDLAPICamera copy;
    copy = camera;
    EXPECT_EQ(copy.GetPosition().y, 2.0);
    EXPECT_EQ(copy.GetWidth(), 4.5f);
    EXPECT_EQ(sizeof(QMXDLAPICamera), 80u);
    const QMXDLAPIPoint3 origin;
    EXPECT_EQ(origin.x + origin.y + origin.z, 0.0);
}

TEST(ReaderApp, IsTheInitialisedApplicationObjectWithAnEmptyMessageMap) {
    EXPECT_EQ(AfxGetApp(), &theApp());
    const AFX_MSGMAP* map = theApp().GetMessageMap();
    ASSERT_NE(map, nullptr);
    // A message map ends with an empty entry, so a null handler in the first one means that the
    // class adds no handlers.
    EXPECT_EQ(map->lpEntries[0].pfn, nullptr);
    EXPECT_EQ(map->pfnGetBaseMap(), CWinApp::GetThisMessageMap());
}

}  // namespace
}  // namespace qmdl
