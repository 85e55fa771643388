/*
 * Checks the table of known stream names, which is shared by the whole process and filled when a
 * suFileStorage is constructed. Lookups go either through the static functions of suStreamsMgr_c
 * or through a storage, which reads the same table and puts its own prefix before the description.
 * A storage must therefore exist before a lookup can be expected to find a row. The last test
 * starts several constructors together with a reader that made no storage, and accepts an empty or
 * a complete table but nothing in between.
 */
#include "storage/streams_manager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "storage/file_storage.h"

namespace qmdl {
namespace {

TEST(KnownStreamTable, HoldsEveryDistinctNameOnceAndKeepsTheFirstRow) {
    suFileStorage storage(CString(u"doc.kvtprt"), nullptr);
    EXPECT_EQ(suStreamsMgr_c::rowCount(), 68);
    // The second "ZKRTXmlContents" row is ignored.
    EXPECT_EQ(suStreamsMgr_c::description(CString(u"ZKRTXmlContents")),
              CString(u"Configuration publisher, hold the xml rules"));
    // A second storage must not add rows to the shared table.
    suFileStorage second(CString(u"other.kvtasm"), nullptr);
    EXPECT_EQ(suStreamsMgr_c::rowCount(), 68);
}

// One name with the answers expected for it. The three answers are independent: "History" is known
// although it has the text of an unknown stream, and "config-0" is known and critical with an
// empty description.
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
    // Made first so that the table has its rows before the default-constructed storage is asked.
    suFileStorage filled(CString(u"doc.kvtprt"), nullptr);
    suFileStorage bare;
    EXPECT_EQ(bare.IsCriticalStream(CString(u"Definition")), 1);
    EXPECT_EQ(bare.GetStreamDescription(CString(u"OleItems")), CString(u"\nError description: Embedded OLE Items"));
}

// Storages created on several threads at once, the first ones of the
// process: one fills the table, none sees it half filled, and a lookup on a
// thread that made no storage answers as for the empty or the whole table.
TEST(KnownStreamTable, IsFilledOnceWhenThreadsMakeTheFirstStoragesAtOnce) {
    constexpr int kThreads = 8;
    // Holds the threads in a spin until all of them exist, so that their constructors overlap as
    // much as possible.
    std::atomic<bool> go{false};
    std::atomic<int> whole{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            while (!go.load()) std::this_thread::yield();
            suFileStorage storage(CString(u"doc.kvtprt"), nullptr);
            // Checked right after the thread's own constructor: one that returned while another
            // thread was still filling the table would leave the count below 8.
            if (suStreamsMgr_c::rowCount() == 68 && suStreamsMgr_c::isCritical(CString(u"config-0")) == 1) ++whole;
        });
    }
    std::thread looker([&] {
        while (!go.load()) std::this_thread::yield();
        for (int i = 0; i < 1000; ++i) {
            const int rows = suStreamsMgr_c::rowCount();
            EXPECT_TRUE(rows == 0 || rows == 68) << rows;
            // Either 0 or 1 is right here, depending on whether the table has been filled yet, so
            // only the upper bound is checked.
            EXPECT_LE(suStreamsMgr_c::isKnown(CString(u"History")), 1);
        }
    });
    go = true;
    for (std::thread& thread : threads) thread.join();
    looker.join();
    EXPECT_EQ(whole.load(), kThreads);
}

}  // namespace
}  // namespace qmdl
