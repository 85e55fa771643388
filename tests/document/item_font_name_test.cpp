// Font items of the display lists take the host's stand-in font name for an
// empty stored name.
#include <gtest/gtest.h>

#include "display/items/dyn_list.h"
#include "display/items/font_item.h"
#include "document/host_callbacks.h"
#include "fixtures/display_item_encoder.h"
#include "fixtures/versioned_archive.h"

namespace qmdl {
namespace {

using namespace fixtures;

// Keeps only the pointer, so the name must outlive the object; the string literals used below do.
class FontName : public QMDL_Callbacks {
public:
    explicit FontName(const wchar_t* name) : m_name(name) {}
    const wchar_t* GetJapaneseFontName() override { return m_name; }

private:
    const wchar_t* m_name;
};

// Writes the same font under two item types, 10 and 14, reads both back and returns their common
// name, so each caller checks both types at once.
CString fontNameRead(const std::u16string& stored) {
    ItemValues font;
    font.set("height", 0.01).set("name", stored);
    fixtures::VersionedArchive a(ItemListBytes(8000, {{10, font}, {14, font}}), 8000);
    suDynList list;
    list.Serialize(a.ar());
    EXPECT_EQ(list.GetCount(), 2);
    const auto* second = (++list.begin())->record<uoDisplayFont_c>();
    const auto* first = list.begin()->record<uoDisplayFont_c>();
    EXPECT_EQ(first->getName(), second->getName());
    // The count includes the terminator: 6 for "Arial", 1 for an empty name.
    EXPECT_EQ(first->charCount, first->getName().GetLength() + 1);
    return first->getName();
}

TEST(ItemFontName, AnEmptyNameTakesTheHostsFontName) {
    EXPECT_EQ(fontNameRead(u""), CString(u"Century Gothic"));
    EXPECT_EQ(fontNameRead(u"Arial"), CString(u"Arial"));
    FontName host(L"MS Gothic");
    SetQMDL_Callbacks(&host);
    EXPECT_EQ(fontNameRead(u""), CString(u"MS Gothic"));
    // A host that returns null leaves the name empty; the default font name does not step in.
    FontName none(nullptr);
    SetQMDL_Callbacks(&none);
    EXPECT_EQ(fontNameRead(u""), CString());
    // Callbacks are process-wide, so the local hosts are removed before they are destroyed.
    SetQMDL_Callbacks(nullptr);
    EXPECT_EQ(fontNameRead(u""), CString(u"Century Gothic"));
}

}  // namespace
}  // namespace qmdl
