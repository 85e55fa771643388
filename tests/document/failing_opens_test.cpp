// A thousand failing opens in one process: a table of damaged documents,
// opened over and over, leaves no open files, threads or memory behind.
#include <gtest/gtest.h>

#include <dirent.h>
#include <malloc.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "document/disp_lists_doc.h"
#include "fixtures/part_document.h"

namespace qmdl {
namespace {

using fixtures::ArchiveWriter;
using fixtures::Bytes;
using fixtures::PartDocumentFields;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMeasureHeap = false;  // the sanitizer's allocator keeps its own books
#else
constexpr bool kMeasureHeap = true;
#endif

// Entries are counted raw, so "." and ".." are included, and for /proc/self/fd so is the
// descriptor that opendir itself holds during the scan. The extra is the same on each call, so
// results are only good for comparing with each other. A folder that can't be opened counts as 0.
std::size_t EntriesOf(const char* folder) {
    std::size_t n = 0;
    if (DIR* d = opendir(folder)) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

// Bytes in allocated blocks as glibc reports them, or 0 where the heap isn't measured.
std::size_t HeapInUse() { return kMeasureHeap ? mallinfo2().uordblks : 0; }

struct Damaged {
    const char* name;
    std::string path;
    QMXDLReader_FileLoadResult result;
};

TEST(FailingOpens, AThousandLeaveNothingBehind) {
    fixtures::TempDir dir;
    std::vector<Damaged> table;
    // Writes one document to the temporary folder and records the result its open must give. The
    // extension matters too, since the reader judges the document kind by it.
    auto add = [&](const char* name, const fixtures::DocumentBuilder& doc, QMXDLReader_FileLoadResult result,
                   bool compound = false, const char* extension = ".kvtprt") {
        const std::string path = dir.file(std::string(name) + extension);
        if (compound) doc.writeCompoundFile(path);
        else doc.writeZipContainer(path, fixtures::LibraryZipFormat());
        table.push_back({name, path, result});
    };
    const PartDocumentFields good = fixtures::SamplePart();
    const Bytes stream = fixtures::PartDisplayListsStream(8000, good);
    // Builds the sample part with its display lists replaced by the given bytes. The stream's name
    // and its data must change together, because the "__ZLB" name is what marks the data as
    // compressed.
    auto withLists = [&](const Bytes& lists, fixtures::StreamForm form) {
        PartDocumentFields f = good;
        auto doc = fixtures::PartDocument(f);
        for (fixtures::DocStream& s : doc.root().storage(u"Contents").streams)
            if (s.name == u"DisplayLists" || s.name == u"DisplayLists__ZLB") {
                s.name = form == fixtures::StreamForm::zlb ? u"DisplayLists__ZLB" : u"DisplayLists";
                // Compression comes after any cut made by the caller, so the compressed data is
                // intact and the shortage shows only once it is unpacked.
                s.data = form == fixtures::StreamForm::zlb ? fixtures::ZlbStream(lists) : lists;
            }
        return doc;
    };
    for (const std::size_t cut : {std::size_t{0}, stream.size() / 3, stream.size() / 2, stream.size() - 1}) {
        add("cut", withLists(Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut)),
                             fixtures::StreamForm::zlb),
            QMXDLReader_FileLoad_ReadError);
        add("cut plain", withLists(Bytes(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut)),
                                   fixtures::StreamForm::plain),
            QMXDLReader_FileLoad_ReadError, true);
    }
    {
        auto doc = withLists(stream, fixtures::StreamForm::zlb);
        for (fixtures::DocStream& s : doc.root().storage(u"Contents").streams)
            if (s.name == u"DisplayLists__ZLB") s.data[s.data.size() / 2] ^= 0x5A;
        add("damaged block", doc, QMXDLReader_FileLoad_ReadError);
    }
    {
        PartDocumentFields f = good;
        f.lists.sets[0].setObject = [](ArchiveWriter& w) { w.object("uiViewBucket_c"); };
        add("unknown class", fixtures::PartDocument(f), QMXDLReader_FileLoad_ReadError);
    }
    {
        // The object array: arrays of arrays of DWORD arrays, the last one
        // cut short by an object of no known class.
        PartDocumentFields f = good;
        f.lists.objectArray = [](ArchiveWriter& w) {
            w.count(20);
            for (int i = 0; i < 20; ++i) {
                w.object("CObArray", 0);
                w.count(20);
                // 20 x 20 gives 400 lists, of which 399 end in a null and the last in the unknown
                // class. The failure thus comes when nearly the whole tree has been built, and all
                // of it has to be released.
                for (int j = 0; j < 20; ++j) {
                    w.object("CObList", 0);
                    w.count(2);
                    w.object("su_CDWordArray", 1);
                    w.count(4).u32(1).u32(2).u32(3).u32(4);
                    if (i == 19 && j == 19) w.object("qmdlNoSuchClass");
                    else w.null();
                }
            }
        };
        add("nested arrays cut", fixtures::PartDocument(f), QMXDLReader_FileLoad_ReadError);
    }
    {
        PartDocumentFields f = good;
        // Both sets own the view environment read and dropped before them.
        f.lists.sets.push_back(fixtures::SetRecordFields{});
        // One set may take the dropped object; it is the second claim on the same index that fails
        // the read.
        f.lists.sets[0].setObject = [](ArchiveWriter& w) { w.ref(2); };
        f.lists.sets[1].setObject = [](ArchiveWriter& w) { w.ref(2); };
        add("taken twice", fixtures::PartDocument(f), QMXDLReader_FileLoad_ReadError);
    }
    {
        PartDocumentFields f = good;
        // The picture's record still states its full size, so three bytes are too few for it.
        f.pixelStreams[0].second.resize(3);
        add("short pixels", fixtures::PartDocument(f), QMXDLReader_FileLoad_ReadError);
    }
    {
        PartDocumentFields f = good;
        // The history claims far more states than it holds, but a failed history does not end the
        // read. The result comes from the display lists, whose present flag is 0.
        f.history->storedCount = 1000000;
        f.lists.present = 0;
        add("empty, history cut", fixtures::PartDocument(f), QMXDLReader_FileLoad_EmptyDocument);
    }
    add("no display lists", fixtures::DocumentBuilder::Standard(8000, 8000), QMXDLReader_FileLoad_NoDisplayLists);
    {
        PartDocumentFields f = good;
        f.dlVersion = 628;
        add("too old", fixtures::PartDocument(f), QMXDLReader_FileLoad_VersionTooOld);
    }
    {
        PartDocumentFields f = good;
        // Refused because no host callbacks are installed here, and the default answer to opening
        // a newer version is no.
        f.fileVersion = f.dlVersion = 8001;
        add("future", fixtures::PartDocument(f), QMXDLReader_FileLoad_FutureVersionRefused);
    }
    // The document itself is good; only the ".txt" extension makes the open fail.
    add("unknown kind", fixtures::PartDocument(good), QMXDLReader_FileLoad_UnknownDocumentType, false, ".txt");
    {
        const std::string path = dir.file("not a document.kvtprt");
        // The bytes match neither the compound-file nor the zip signature, so the open fails
        // before any stream is looked for.
        ASSERT_TRUE(fixtures::WriteFileBytes(path, Bytes(4096, 0xCD)));
        table.push_back({"garbage", path, QMXDLReader_FileLoad_CannotOpenStorage});
    }

    auto openAll = [&](int rounds) {
        int opens = 0;
        for (int r = 0; r < rounds; ++r)
            for (const Damaged& d : table) {
                // A new document for each open, destroyed at the end of the pass, so the release
                // after a failed read is part of what is measured.
                CDispListsDoc doc;
                DWORD version = 0;
                EXPECT_EQ(doc.ReadFile(CString(d.path.c_str()), version), d.result) << d.name;
                ++opens;
            }
        return opens;
    };
    // A first round starts what lives for the process (the decompression
    // pool's worker, the managers' tables).
    openAll(1);
    // Trimmed before the baseline as well as before the final reading, so that both are taken in
    // the same state.
    malloc_trim(0);
    const std::size_t files = EntriesOf("/proc/self/fd");
    const std::size_t threads = EntriesOf("/proc/self/task");
    const std::size_t heap = HeapInUse();
    // Rounded up so that at least 1000 opens are made: with 19 entries, (1000 + 18) / 19 = 53
    // rounds, which is 1007 opens.
    const int rounds = static_cast<int>((1000 + table.size() - 1) / table.size());
    EXPECT_GE(openAll(rounds), 1000);
    malloc_trim(0);
    EXPECT_EQ(EntriesOf("/proc/self/fd"), files);
    EXPECT_EQ(EntriesOf("/proc/self/task"), threads);
    // A few kilobytes of slack for the allocator's own bookkeeping. The pool's
    // worker may still be freeing the buffers of the last compressed read's
    // job for a moment after the read has returned.
    if (kMeasureHeap) {
        // Spread over about 1007 opens, 64 KiB is some 65 bytes each, so even a small block lost
        // on every open goes over the limit.
        const std::size_t limit = heap + 64 * 1024;
        // Waits at most 200 x 10 ms, about two seconds, and stops as soon as the heap is within
        // the limit. A real leak does not shrink and still fails below.
        for (int i = 0; i < 200 && HeapInUse() > limit; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_LE(HeapInUse(), limit) << "heap in use grew from " << heap;
    }
}

}  // namespace
}  // namespace qmdl
