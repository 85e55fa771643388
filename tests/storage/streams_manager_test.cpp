#include "storage/streams_manager.h"

#include <gtest/gtest.h>

#include "storage/file_storage.h"

namespace qmdl {
namespace {

TEST(KnownStreamTable, HoldsEveryDistinctNameOnceAndKeepsTheFirstRow) {
    suFileStorage storage(CString(u"doc.kvtprt"), nullptr);
    EXPECT_EQ(suStreamsMgr_c::rowCount(), 68);
    // The second "ZKRTXmlContents" row is ignored.
    EXPECT_EQ(suStreamsMgr_c::description(CString(u"ZKRTXmlContents")),
              CString(u"Configuration publisher, hold the xml rules"));
    suFileStorage second(CString(u"other.kvtasm"), nullptr);
    EXPECT_EQ(suStreamsMgr_c::rowCount(), 68);
}

struct Lookup {
    const char16_t* name;
    const char16_t* description;
    int known;
    int critical;
};

TEST(KnownStreamTable, AnswersThroughTheStorage) {
    suFileStorage storage(CString(u"doc.kvtprt"), nullptr);
    const Lookup cases[] = {
        {u"DisplayLists", u"View Only Display Data", 1, 0},
        {u"DisplayLists__ZLB", u"View Only Display Data", 1, 0},
        {u"config-0", u"", 1, 1},
        {u"Config-0", u"Unknown Varnok Data Stream", 0, 0},  // keys are case-sensitive
        {u"Config-XXX-Partition", u"Geometry", 1, 1},
        {u"Config-7-Partition", u"Unknown Varnok Data Stream", 0, 0},  // "XXX" is literal
        {u"QmXmlBackwardComptInfo", u"Assembly will have the Backward Comptaible node information)", 1, 1},
        {u"History", u"Unknown Varnok Data Stream", 1, 0},
        {u"no such stream", u"Unknown Varnok Data Stream", 0, 0},
        {u"", u"Unknown Varnok Data Stream", 0, 0},
    };
    for (const Lookup& c : cases) {
        SCOPED_TRACE(CString(c.name).ToUtf8());
        EXPECT_EQ(storage.GetStreamDescription(c.name), CString(u"\nError description: ") + c.description);
        EXPECT_EQ(storage.IsStreamFoundInDataBase(c.name), c.known);
        EXPECT_EQ(storage.IsCriticalStream(c.name), c.critical);
    }
}

TEST(KnownStreamTable, ADefaultConstructedStorageReadsTheSameTable) {
    suFileStorage filled(CString(u"doc.kvtprt"), nullptr);
    suFileStorage bare;
    EXPECT_EQ(bare.IsCriticalStream(CString(u"Definition")), 1);
    EXPECT_EQ(bare.GetStreamDescription(CString(u"OleItems")), CString(u"\nError description: Embedded OLE Items"));
}

}  // namespace
}  // namespace qmdl
