/*
 * Checks that the archive collections and the restore helpers rebuild what was stored and that
 * each object read is freed exactly once. The reading tests build bytes with an ArchiveWriter,
 * wrap them in a Loader and hand its archive to the container under test. THolder is the common
 * element; its static live counter is shared by the tests, so an object left behind by one makes
 * later checks for 0 fail too. Who frees an element depends on how it was taken: a container that
 * only shares its elements leaves that to the test.
 */
#include "framework/collections.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fixtures/archive_writer.h"
#include "foundation/archive_containers.h"
#include "foundation/dword_array.h"
#include "foundation/object_array.h"
#include "support/failing_allocation.h"

namespace qmdl::test {
using namespace fixtures;
namespace {

// Counts itself alive from constructor to destructor, which is how the tests see leaks and double
// deletes. In a stream it takes one DWORD, so each object("THolder") is followed by one u32.
class THolder : public CObject {
    DECLARE_SERIAL(THolder)

public:
    static inline int live = 0;
    THolder() { ++live; }
    ~THolder() override {
        --live;
        alive = false;
    }
    void Serialize(CArchive& ar) override {
        if (ar.IsLoading()) ar >> id;
    }
    DWORD id = 0;
    bool alive = true;
    int prefetched = 0;
};
IMPLEMENT_SERIAL(THolder, CObject, VERSIONABLE_SCHEMA | 1)

struct Loader {
    explicit Loader(Bytes bytes) : data(std::move(bytes)), file(data.data(), data.size()), ar(&file, CArchive::load) {}
    // The order of these members matters: file is built over data and ar over file, and
    // destruction runs the other way, so the archive goes while its file and bytes still exist.
    Bytes data;
    CMemFile file;
    CArchive ar;
};

TEST(Collections, ObjectArrayAndListReadCountAndReferences) {
    ArchiveWriter w;
    w.count(3);
    const auto first = w.object("THolder");
    w.u32(11);
    w.null();
    w.ref(first);
    Loader l(w.bytes());
    CObArray array;
    array.Load(l.ar, CArchive::Take::shared);
    ASSERT_EQ(array.GetSize(), 3);
    EXPECT_EQ(static_cast<THolder*>(array[0])->id, 11u);
    EXPECT_EQ(array[1], nullptr);
    EXPECT_EQ(array[2], array[0]);
    // The back reference made entries 0 and 2 one object, so one delete covers both. With
    // Take::shared the array does not answer for its elements, and they are the test's to free.
    delete array[0];

    ArchiveWriter lw;
    lw.count(2);
    lw.object("THolder");
    lw.u32(1);
    lw.object("THolder");
    lw.u32(2);
    Loader ll(lw.bytes());
    CObList list;
    list.Serialize(ll.ar);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(static_cast<THolder*>(list.GetHead())->id, 1u) << "appended in read order";
    EXPECT_EQ(static_cast<THolder*>(list.GetTail())->id, 2u);
    while (!list.IsEmpty()) delete list.RemoveHead();
    EXPECT_EQ(THolder::live, 0);
}

// Elements follow the fate of their array. With Take::none it stays with the archive, and both it
// and its holders go when the Loader does; taken by the caller, it frees them when it is deleted.
TEST(Collections, ElementsAreTakenTheWayTheArrayIs) {
    ArchiveWriter w;
    w.object("CObArray", 0);
    w.count(2);
    w.object("THolder");
    w.u32(1);
    w.object("THolder");
    w.u32(2);
    {
        Loader l(w.bytes());
        CObject* dropped = l.ar.ReadObject(nullptr, CArchive::Take::none);
        ASSERT_NE(dropped, nullptr);
        EXPECT_EQ(THolder::live, 2);
    }
    EXPECT_EQ(THolder::live, 0) << "an array nobody took is freed with its elements";
    {
        Loader l(w.bytes());
        std::unique_ptr<CObject> owned(l.ar.ReadObject(RUNTIME_CLASS(CObArray)));
        auto* array = static_cast<CObArray*>(owned.get());
        ASSERT_EQ(array->GetSize(), 2);
        EXPECT_EQ(THolder::live, 2);
    }
    EXPECT_EQ(THolder::live, 0) << "an array that was taken is freed with its elements";
}

TEST(Collections, DwordArrayFormsAndHostileCounts) {
    {
        ArchiveWriter w;
        w.object("su_CDWordArray", 1);
        w.count(3).u32(1).u32(0xFFFFFFFF).u32(3);
        Loader l(w.bytes());
        std::unique_ptr<CObject> p(l.ar.ReadObject(RUNTIME_CLASS(su_CDWordArray)));
        auto* array = static_cast<su_CDWordArray*>(p.get());
        ASSERT_EQ(array->GetSize(), 3);
        EXPECT_EQ(array->GetAt(1), 0xFFFFFFFFu);
    }
    // A count of 2^31 over eight bytes ends at the data.
    ArchiveWriter w;
    w.count(0x80000000u).u32(1).u32(2);
    Loader l(w.bytes());
    CDWordArray array;
    try {
        array.Serialize(l.ar);
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
    // Round trip of the byte and DWORD arrays.
    CMemFile file;
    {
        // Nothing closes this archive by hand, so it must go out of scope before the rewind below
        // for its last buffered bytes to reach the file.
        CArchive ar(&file, CArchive::store);
        CByteArray bytes;
        bytes.Add(1);
        bytes.Add(255);
        bytes.Serialize(ar);
        CDWordArray dwords;
        // 70000 does not fit in 16 bits, so the count itself has to survive in a wider form.
        for (DWORD k = 0; k < 70000; ++k) dwords.Add(k);
        dwords.Serialize(ar);
    }
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    CByteArray bytes;
    CDWordArray dwords;
    bytes.Serialize(ar);
    dwords.Serialize(ar);
    EXPECT_EQ(bytes.GetSize(), 2);
    EXPECT_EQ(bytes[1], 255);
    ASSERT_EQ(dwords.GetSize(), 70000);
    EXPECT_EQ(dwords[69999], 69999u);
}

TEST(Collections, LibraryObjectArray) {
    suObArray array;
    auto* a = new THolder;
    auto* b = new THolder;
    EXPECT_TRUE(array.isArrayEmpty());
    // The null takes index 0, which is why a and b land at 1 and 2.
    array.Add(nullptr);
    EXPECT_TRUE(array.isArrayEmpty()) << "only null elements";
    EXPECT_EQ(array.AddUnique(a), 1);
    EXPECT_EQ(array.AddUnique(b), 2);
    EXPECT_EQ(array.AddUnique(a), 1) << "a pointer already present keeps its first index";
    EXPECT_EQ(array.GetSize(), 3);
    array.Add(a);       // held twice
    array.Add(&array);  // holds itself
    // Appending the array to itself adds nothing, since each entry is already present: three
    // entries plus the two added above stay five.
    array.AppendUnique(array);
    EXPECT_EQ(array.GetSize(), 5);
    // Must delete a once though it is held at 1 and 3, and must pass over the null and the array
    // itself, which lives on the stack.
    array.DeleteAll();
    EXPECT_EQ(array.GetSize(), 0);
    EXPECT_EQ(THolder::live, 0) << "each distinct element deleted once";

    EXPECT_EQ(RUNTIME_CLASS(suObArray)->m_wSchema, 1u);
    EXPECT_EQ(CRuntimeClass::FromName("suObArray"), RUNTIME_CLASS(suObArray));
}

TEST(Collections, LibraryObjectArrayDeletesEachElementOnceAtAnySize) {
    // Up to 2048 elements are filtered by a bitmap and looked back for, more
    // go through a table. The look-ahead sees each distinct element once,
    // while it is alive, whether its repeats come close behind or far.
    static int lookedAtWrongly = 0;
    static int calls = 0;
    for (const bool withPrefetch : {false, true}) {
        // With the repeats, the null and the array itself these come to 5, 9, 4669 and 11669
        // entries, two on each side of 2048. For 2000 that is the holders twice, 667 repeats from
        // the k % 3 line, and 2 more.
        for (const int distinct : {1, 3, 2000, 5000}) {
            SCOPED_TRACE(testing::Message() << distinct << (withPrefetch ? " looking ahead" : ""));
            suObArray array;
            std::vector<THolder*> holders;
            for (int k = 0; k < distinct; ++k) holders.push_back(new THolder);
            for (std::size_t k = 0; k < holders.size(); ++k) {
                array.Add(holders[k]);
                // The distance back grows with k: at 9 it repeats holder 4, at 1998 holder 999.
                if (k % 3 == 0) array.Add(holders[k / 2]);  // repeats just behind
            }
            array.Add(nullptr);
            array.Add(&array);
            // Backwards, so the last holder repeats almost at once and the first one at the very
            // end, the farthest apart.
            for (auto it = holders.rbegin(); it != holders.rend(); ++it) array.Add(*it);
            // The objects are gone afterwards: what the callback saw is
            // checked as it sees it (and by the sanitizers).
            lookedAtWrongly = 0;
            calls = 0;
            if (withPrefetch) {
                array.DeleteAll([](const CObject* p) {
                    auto* h = const_cast<THolder*>(static_cast<const THolder*>(p));
                    if (!h->alive || h->prefetched > 0) ++lookedAtWrongly;
                    ++h->prefetched;
                    ++calls;
                });
            } else {
                array.DeleteAll();
            }
            EXPECT_EQ(array.GetSize(), 0);
            EXPECT_EQ(THolder::live, 0);
            EXPECT_EQ(lookedAtWrongly, 0) << "an element looked at twice or after it went";
            EXPECT_EQ(calls, withPrefetch ? distinct : 0);
        }
    }
}

TEST(Collections, LoadObjectArrayByFlag) {
    {
        ArchiveWriter w;
        w.u32(0).u32(77);
        Loader l(w.bytes());
        // Starts as an impossible pointer so that the check sees the loader write null, and not
        // just leave null in place.
        suObArray* out = reinterpret_cast<suObArray*>(1);
        suObArray::su_loadObArray(l.ar, out);
        EXPECT_EQ(out, nullptr);
        DWORD next;
        l.ar >> next;
        EXPECT_EQ(next, 77u) << "a zero flag reads four bytes only";
    }
    {
        ArchiveWriter w;
        w.u32(1).count(2);
        w.object("THolder");
        w.u32(5);
        w.object("THolder");
        w.u32(6);
        Loader l(w.bytes());
        suObArray* out = nullptr;
        suObArray::su_loadObArray(l.ar, out);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->GetSize(), 2);
        out->DeleteAll();
        delete out;
    }
    {
        // An array cut short frees what it read.
        ArchiveWriter w;
        // Promises three elements and stores one. The loader throws, so out must stay null: the
        // caller gets nothing that it would have to free.
        w.u32(1).count(3);
        w.object("THolder");
        w.u32(5);
        Loader l(w.bytes());
        suObArray* out = nullptr;
        EXPECT_THROW(suObArray::su_loadObArray(l.ar, out), CArchiveException);
        EXPECT_EQ(out, nullptr);
    }
    EXPECT_EQ(THolder::live, 0);
}

// The flag works the other way round from the object array's: 0 means a set follows, non-zero
// means none. Wide and narrow strings meet in one set, where the repeated b is kept once.
TEST(ArchiveContainers, OptionalStringSet) {
    {
        ArchiveWriter w;
        w.u32(1).u32(123);
        Loader l(w.bytes());
        std::unique_ptr<std::set<CString>> set;
        su_restoreOptionalStringSet(l.ar, set);
        EXPECT_EQ(set, nullptr) << "a non-zero flag leaves the set absent";
        DWORD next;
        l.ar >> next;
        EXPECT_EQ(next, 123u) << "and reads four bytes only";
    }
    ArchiveWriter w;
    w.u32(0).u32(3).wstr(u"b").nstr("a").wstr(u"b");
    Loader l(w.bytes());
    std::unique_ptr<std::set<CString>> set;
    su_restoreOptionalStringSet(l.ar, set);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->size(), 2u);
    EXPECT_EQ(*set->begin(), CString(u"a"));
}

// For a repeated key the first entry wins: key 4 keeps holder 40, and holder 41 must be freed by
// the restore itself, since the map holds no pointer to it. The live check after deleting just the
// map's values shows that.
TEST(ArchiveContainers, MapsAndPairsKeepTheFirstKeyAndLeakNothing) {
    {
        ArchiveWriter w;
        w.u32(3);
        w.u32(4);
        w.object("THolder");
        w.u32(40);
        w.u32(4);  // duplicate key: its object is dropped
        w.object("THolder");
        w.u32(41);
        w.u32(-1);
        w.object("THolder");
        w.u32(42);
        Loader l(w.bytes());
        std::map<int, THolder*> map;
        su_restoreIntHolderMap(l.ar, map);
        ASSERT_EQ(map.size(), 2u);
        EXPECT_EQ(map[4]->id, 40u);
        EXPECT_EQ(map[-1]->id, 42u);
        for (auto& [k, v] : map) delete v;
    }
    EXPECT_EQ(THolder::live, 0);
    {
        ArchiveWriter w;
        // Two pairs, each a holder and then an array; the second pair's array is null and is kept
        // as such.
        w.u32(2);
        w.object("THolder");
        w.u32(1);
        w.object("su_CDWordArray", 1);
        w.count(1).u32(9);
        w.object("THolder");
        w.u32(2);
        w.null();
        Loader l(w.bytes());
        std::vector<std::pair<THolder*, su_CDWordArray*>> pairs;
        su_restoreHolderArrayPairs(l.ar, pairs);
        ASSERT_EQ(pairs.size(), 2u);
        EXPECT_EQ(pairs[0].second->GetAt(0), 9u);
        EXPECT_EQ(pairs[1].second, nullptr);
        for (auto& [h, a] : pairs) {
            delete h;
            delete a;
        }
    }
    ArchiveWriter w;
    // Plain integers follow the same rule: key 1 keeps 10 and drops 20.
    w.u32(2).u32(1).u32(10).u32(1).u32(20);
    Loader l(w.bytes());
    std::map<int, int> ints;
    su_restoreIntIntMap(l.ar, ints);
    EXPECT_EQ(ints.size(), 1u);
    EXPECT_EQ(ints[1], 10);
}

// Whichever allocation fails, every object the archive handed over is held
// by the container (which its owner frees) or freed by the archive.
TEST(ArchiveContainers, AFailedAllocationLeavesNoObjectToNobody) {
    auto holder = [](ArchiveWriter& w, DWORD id) {
        w.object("THolder");
        w.u32(id);
    };
    ArchiveWriter arrayBytes;
    arrayBytes.count(3);
    for (DWORD id : {1u, 2u, 3u}) holder(arrayBytes, id);
    ArchiveWriter mapBytes;
    mapBytes.u32(3);
    for (DWORD id : {1u, 2u, 3u}) holder(mapBytes.u32(id), id);
    ArchiveWriter pairBytes;
    pairBytes.u32(2);
    for (DWORD id : {1u, 2u}) {
        holder(pairBytes, id);
        pairBytes.object("su_CDWordArray", 1);
        pairBytes.count(1).u32(id);
    }
    const struct {
        const char* name;
        const ArchiveWriter& bytes;
        std::function<int(CArchive&)> read;  // answers the objects it holds
    } cases[] = {
        {"object array", arrayBytes,
         [](CArchive& ar) {
             CObArray array;  // owns what it took
             array.Load(ar, CArchive::Take::owned);
             return array.GetSize();
         }},
        {"object list", arrayBytes,
         [](CArchive& ar) {
             CObList list;
             list.Load(ar, CArchive::Take::owned);
             return static_cast<int>(list.GetCount());
         }},
        {"holder map", mapBytes,
         [](CArchive& ar) {
             std::map<int, THolder*> map;
             // A map of plain pointers frees nothing by itself. This guard exists before the
             // restore starts, so what the map already holds is freed when an exception unwinds.
             struct Frees {
                 std::map<int, THolder*>& m;
                 ~Frees() {
                     for (auto& [k, v] : m) delete v;
                 }
             } frees{map};
             su_restoreIntHolderMap(ar, map);
             return static_cast<int>(map.size());
         }},
        {"holder pairs", pairBytes,
         [](CArchive& ar) {
             std::vector<std::pair<THolder*, su_CDWordArray*>> pairs;
             struct Frees {
                 std::vector<std::pair<THolder*, su_CDWordArray*>>& v;
                 ~Frees() {
                     for (auto& [h, a] : v) {
                         delete h;
                         delete a;
                     }
                 }
             } frees{pairs};
             su_restoreHolderArrayPairs(ar, pairs);
             return static_cast<int>(pairs.size());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int failures = forEachFailingAllocation(
            [&] {
                // A new Loader for each attempt, so no half-read archive carries over, and it is
                // gone before the live check, along with what the archive still owned.
                Loader l(c.bytes.bytes());
                EXPECT_EQ(c.read(l.ar), c.name == std::string("holder pairs") ? 2 : 3);
            },
            [&](bool threw) {
                EXPECT_TRUE(threw);
                EXPECT_EQ(THolder::live, 0) << "an object handed over was held by nobody";
            });
        // Guards against an empty proof: had too few allocations failed, the checks above would
        // hardly have run.
        EXPECT_GT(failures, 3);
        EXPECT_EQ(THolder::live, 0);
    }
}

}  // namespace
}  // namespace qmdl::test
