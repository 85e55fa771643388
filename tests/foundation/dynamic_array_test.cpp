/*
 * Checks the untyped growable array whose handle is the address of element 0, with a 24-byte
 * header in front, then its typed owner, the memory block chain and the array's archive form.
 * Calls that may move the block return the handle to use from then on, or null when they refuse,
 * and then the old handle stays good. The header's self field names the handle of a live heap
 * block; freeing goes by it, so an array in the caller's room, with self 0, is left alone. The
 * archive tests go through Load, which varies source and steps.
 */
#include "foundation/dynamic_array.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "fixtures/archive_writer.h"
#include "fixtures/stream_file.h"
#include "framework/archive.h"

namespace qmdl {
namespace {

using fixtures::ArchiveWriter;

// The header as laid out in front of element 0, read field by field.
struct RawHeader {
    std::uint32_t count, capacity;
    std::int16_t elementSize, step, mode;
    // Starts at offset 16 while mode ends at 14; the 2 bytes between them are not looked at.
    std::uintptr_t self;
};
// Fields are copied out by fixed offsets, so the test depends on the bytes in front of element 0
// and not on how the compiler lays out RawHeader.
RawHeader ReadHeader(const void* array) {
    const auto* p = static_cast<const unsigned char*>(array) - 24;
    RawHeader h{};
    std::memcpy(&h.count, p + 0, 4);
    std::memcpy(&h.capacity, p + 4, 4);
    std::memcpy(&h.elementSize, p + 8, 2);
    std::memcpy(&h.step, p + 10, 2);
    std::memcpy(&h.mode, p + 12, 2);
    std::memcpy(&h.self, p + 16, sizeof(std::uintptr_t));
    return h;
}
std::uint32_t Capacity(const void* array) { return ReadHeader(array).capacity; }

// An int array holding 0 .. n-1.
void* Ints(int n, int step = 16, int mode = 1) {
    // Starts with no room at all, so the number of adds decides the capacity: with step 16 and
    // mode 1, 16 values fill the block exactly and the 17th makes it 32.
    void* a = suDynArrayAlloc(0, step, mode, sizeof(int));
    for (int i = 0; i < n; ++i) a = amDynamicArrayAdd(a, &i);
    return a;
}
std::vector<int> Contents(const void* a) {
    const auto* p = static_cast<const int*>(a);
    return {p, p + amDynamicArrayCount(a)};
}

TEST(DynamicArray, HeaderLayout) {
    void* a = suDynArrayAlloc(5, 7, 2, 12);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(a) % 8, 0u);
    const RawHeader h = ReadHeader(a);
    EXPECT_EQ(h.count, 0u);
    EXPECT_EQ(h.capacity, 5u);
    EXPECT_EQ(h.elementSize, 12);
    EXPECT_EQ(h.step, 7);
    EXPECT_EQ(h.mode, 2);
    EXPECT_EQ(h.self, reinterpret_cast<std::uintptr_t>(a));
    int step = 0, mode = 0, size = 0;
    suDynamicGetStats(a, &step, &mode, &size);
    EXPECT_EQ(step, 7);
    EXPECT_EQ(mode, 2);
    EXPECT_EQ(size, 12);
    amDynamicArrayFree(a);
}

struct AllocCase {
    UINT capacity;
    int step, mode, elementSize;
    bool made;
};

TEST(DynamicArray, AllocRefusesBadParameters) {
    // Step and element size go up to 0x7FFF because the header keeps them in signed 16-bit fields;
    // step may be 0, an element size may not, and mode is 1 or 2.
    const AllocCase cases[] = {
        {0, 16, 1, 8, true},     {4, 0, 2, 1, true},      {0, 0, 1, 0x7FFF, true},
        {0, 16, 1, 0, false},    {0, -1, 1, 8, false},    {0, 16, 0, 8, false},
        {0, 16, 3, 8, false},    {0, 16, 1, 0x8000, false}, {0, 0x8000, 1, 8, false},
        {0x80000000u, 1, 1, 1, false},  // beyond what an int count can index
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.capacity << " " << c.step << " " << c.mode << " " << c.elementSize);
        void* a = suDynArrayAlloc(c.capacity, c.step, c.mode, c.elementSize);
        EXPECT_EQ(a != nullptr, c.made);
        amDynamicArrayFree(a);
    }
    // This variant counts its whole capacity as used from the start, while suDynArrayAlloc1 below
    // takes its element size from an existing array and starts empty.
    void* special = suDynArrayAllocSpecial(3, 1, 1, 4);
    EXPECT_EQ(amDynamicArrayCount(special), 3);
    EXPECT_EQ(Capacity(special), 3u);
    void* like = suDynArrayAlloc1(9, special);
    EXPECT_EQ(amDynamicArrayCount(like), 0);
    EXPECT_EQ(Capacity(like), 9u);
    EXPECT_EQ(ReadHeader(like).elementSize, 4);
    EXPECT_EQ(suDynArrayAlloc1(-1, special), nullptr);
    EXPECT_EQ(suDynArrayAlloc1(1, nullptr), nullptr);
    amDynamicArrayFree(like);
    amDynamicArrayFree(special);
}

// Mode 1 adds the step at each growth. Mode 2 doubles, except that a count below the step adds the
// step instead: from 0 with step 4 the capacity becomes 4, and at 4 elements the count is no
// longer below the step, so it goes to 8, 16 and 32.
TEST(DynamicArray, GrowthRule) {
    struct Case {
        int step, mode;
        std::vector<std::uint32_t> capacities;  // after each growth, from capacity 0
    };
    const Case cases[] = {
        {16, 1, {16, 32, 48}},
        {4, 2, {4, 8, 16, 32}},  // the count 0 is below the step: the step is added first
        {3, 1, {3, 6, 9}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.step << " " << c.mode);
        void* a = suDynArrayAlloc(0, c.step, c.mode, 8);
        EXPECT_EQ(Capacity(a), 0u);
        std::vector<std::uint32_t> seen;
        // Adds until enough growths were seen, however many elements that takes; in the doubling
        // row the 17th add brings the last one.
        for (int i = 0; seen.size() < c.capacities.size(); ++i) {
            const double v = i;
            const std::uint32_t before = Capacity(a);
            a = amDynamicArrayAdd(a, &v);
            ASSERT_NE(a, nullptr);
            if (Capacity(a) != before) seen.push_back(Capacity(a));
        }
        EXPECT_EQ(seen, c.capacities);
        const auto* d = static_cast<const double*>(a);
        for (int i = 0; i < amDynamicArrayCount(a); ++i) EXPECT_EQ(d[i], i);
        amDynamicArrayFree(a);
    }
}

TEST(DynamicArray, FullArrayWithoutStepCannotGrow) {
    void* a = suDynArrayAlloc(2, 0, 1, sizeof(int));
    int v = 1;
    a = amDynamicArrayAdd(a, &v);
    a = amDynamicArrayAdd(a, &v);
    ASSERT_NE(a, nullptr);
    // The result is not assigned to a, since null would lose the only handle to the block.
    EXPECT_EQ(amDynamicArrayAdd(a, &v), nullptr);
    EXPECT_EQ(amDynamicArrayInsertAt(a, 0, &v), nullptr);
    EXPECT_EQ(Contents(a), (std::vector<int>{1, 1})) << "the array stays as it was";
    EXPECT_EQ(Capacity(a), 2u);
    amDynamicArrayFree(a);

    void* b = suDynArrayAlloc(0, 0, 2, 1);  // doubling nothing is nothing
    EXPECT_EQ(amDynamicArrayAdd(b, &v), nullptr);
    amDynamicArrayFree(b);
}

TEST(DynamicArray, AddOfAnElementOfTheArrayItself) {
    void* a = Ints(16);  // full: the next add moves the block
    ASSERT_EQ(Capacity(a), 16u);
    // The element's address lies in the block that is about to be given up, so its value has to be
    // carried over before that block is freed.
    a = amDynamicArrayAdd(a, static_cast<int*>(a) + 5);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(static_cast<int*>(a)[16], 5);
    amDynamicArrayFree(a);
}

struct InsertCase {
    int count, index, value;
    bool done;
    std::vector<int> expected;
};

TEST(DynamicArray, InsertAt) {
    const InsertCase cases[] = {
        {3, 0, 9, true, {9, 0, 1, 2}},
        {3, 1, 9, true, {0, 9, 1, 2}},
        {3, 3, 9, true, {0, 1, 2, 9}},   // at count: appends
        {3, 4, 9, false, {0, 1, 2}},     // beyond count: refused
        {3, -1, 9, false, {0, 1, 2}},
        {16, 16, 9, true, {}},           // full: grows
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " at " << c.index);
        void* a = Ints(c.count);
        void* r = amDynamicArrayInsertAt(a, c.index, &c.value);
        EXPECT_EQ(r != nullptr, c.done);
        // A refusal leaves the old block valid and still to be freed, so the handle changes only
        // on success.
        if (r) a = r;
        if (!c.expected.empty()) {
            EXPECT_EQ(Contents(a), c.expected);
        } else {
            EXPECT_EQ(static_cast<int*>(a)[16], 9);
        }
        amDynamicArrayFree(a);
    }
}

// The shift overwrites the place the source points to. Inserting at 1 moves the 2 from slot 2 to
// slot 3 and puts a 1 in slot 2, so reading the source after the shift would give {0, 1, 1, 2, 3}.
TEST(DynamicArray, InsertAtOfAnElementOfTheArrayItself) {
    for (const int cap : {8, 4}) {  // room left, then full (the block moves)
        SCOPED_TRACE(cap);
        void* a = suDynArrayAlloc(static_cast<UINT>(cap), 4, 1, sizeof(int));
        for (int i = 0; i < 4; ++i) a = amDynamicArrayAdd(a, &i);
        a = amDynamicArrayInsertAt(a, 1, static_cast<int*>(a) + 2);  // the element that moves up
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(Contents(a), (std::vector<int>{0, 2, 1, 2, 3}));
        amDynamicArrayFree(a);
    }
}

TEST(DynamicArray, RemoveSetAndResize) {
    void* a = Ints(5);
    amDynamicArrayRemoveAt(a, 1, 2);
    EXPECT_EQ(Contents(a), (std::vector<int>{0, 3, 4}));
    // A start before the array, a count of 0, an end past the last element (2 + 2 is 4, the count
    // 3), a negative count, and a sum that overflows an int. Each is refused as a whole, with no
    // partial removal.
    for (const auto& [index, n] : {std::pair{-1, 1}, {0, 0}, {2, 2}, {0, -3}, {0x7FFFFFFF, 0x7FFFFFFF}})
        amDynamicArrayRemoveAt(a, index, n);
    EXPECT_EQ(Contents(a), (std::vector<int>{0, 3, 4})) << "refused ranges change nothing";

    const int two[] = {7, 8};
    EXPECT_EQ(amDynamicArraySetAt(a, two, 1, 2), a);
    EXPECT_EQ(Contents(a), (std::vector<int>{0, 7, 8}));
    // Would end at 4 with a count of 3: setting does not extend the array, and a range that only
    // partly fits writes nothing.
    EXPECT_EQ(amDynamicArraySetAt(a, two, 2, 2), nullptr);
    EXPECT_EQ(amDynamicArraySetAt(a, two, -1, 1), nullptr);
    EXPECT_EQ(amDynamicArraySetAt(a, two, 0, 0), nullptr);
    EXPECT_EQ(amDynamicArraySetAt(a, two, 0x7FFFFFFF, 0x7FFFFFFF), nullptr);
    EXPECT_EQ(Contents(a), (std::vector<int>{0, 7, 8}));

    // Resizing only lowers the count. Refused values hand back the same handle, not null, so the
    // result does not tell the caller that nothing happened.
    EXPECT_EQ(amDynamicArrayResize(a, 10), a);
    EXPECT_EQ(amDynamicArrayCount(a), 3) << "a larger count changes nothing";
    EXPECT_EQ(amDynamicArrayResize(a, -1), a);
    EXPECT_EQ(amDynamicArrayCount(a), 3) << "a negative count is refused";
    EXPECT_EQ(amDynamicArrayResize(a, 1), a);
    EXPECT_EQ(Contents(a), (std::vector<int>{0}));
    EXPECT_EQ(amDynamicArrayResize(nullptr, 0), nullptr);
    amDynamicArrayFree(a);
}

TEST(DynamicArray, FreeExtra) {
    // The unused share must exceed the given ratio. At 11 of 16 it is 5/16 = 0.3125, above 0.25,
    // and the block shrinks to 11; at 12 it is 4/16 = 0.25, not above, and the capacity stays 16.
    for (const auto& [count, shrinks] : {std::pair{11u, true}, {12u, false}}) {
        SCOPED_TRACE(count);
        void* a = suDynArrayAlloc(16, 16, 1, 4);
        for (int i = 0; i < static_cast<int>(count); ++i) a = amDynamicArrayAdd(a, &i);
        ASSERT_EQ(Capacity(a), 16u);
        a = amDynamicArrayFreeExtra(a, 0.25);
        EXPECT_EQ(Capacity(a), shrinks ? count : 16u);
        EXPECT_EQ(static_cast<int*>(a)[count - 1], static_cast<int>(count - 1));
        amDynamicArrayFree(a);
    }
}

TEST(DynamicArray, Realloc) {
    struct Case {
        UINT capacity;
        int step;
        UINT wanted;
        std::uint32_t expected;
    };
    // The capacity grows by whole steps until it suffices: from 10 by tens, 35 needs 40 and 20
    // needs 20. It does not shrink for a wanted 5, and with step 0 it becomes just what was asked,
    // 7.
    const Case cases[] = {{10, 10, 35, 40}, {10, 10, 5, 10}, {10, 10, 20, 20}, {3, 0, 7, 7}, {0, 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.capacity << " " << c.step << " " << c.wanted);
        void* a = suDynArrayAlloc(c.capacity, c.step, 1, 8);
        a = amDynArrayRealloc(a, c.wanted);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(Capacity(a), c.expected);
        amDynamicArrayFree(a);
    }
    void* a = suDynArrayAlloc(1, 1, 1, 8);
    EXPECT_EQ(amDynArrayRealloc(a, 0x80000000u), nullptr);
    EXPECT_EQ(Capacity(a), 1u);
    amDynamicArrayFree(a);
}

TEST(DynamicArray, Append) {
    void* a = Ints(3);
    void* b = Ints(2);
    a = amDynamicArrayAppend(a, b);
    EXPECT_EQ(Contents(a), (std::vector<int>{0, 1, 2, 0, 1}));
    EXPECT_EQ(amDynamicArrayAppend(a, nullptr), a);
    void* bytes = suDynArrayAlloc(4, 1, 1, 1);
    unsigned char one = 1;
    bytes = amDynamicArrayAdd(bytes, &one);
    EXPECT_EQ(amDynamicArrayAppend(a, bytes), nullptr) << "element sizes differ";
    EXPECT_EQ(amDynamicArrayCount(a), 5);

    void* tight = suDynArrayAlloc(1, 0, 1, sizeof(int));
    int v = 5;
    tight = amDynamicArrayAdd(tight, &v);
    // Step 0 does not stop an append as it stops an add: the two new elements are the larger
    // extra, so capacity 1 becomes 3.
    tight = amDynamicArrayAppend(tight, b);  // extra is the larger of step and n
    ASSERT_NE(tight, nullptr);
    EXPECT_EQ(Contents(tight), (std::vector<int>{5, 0, 1}));
    EXPECT_EQ(Capacity(tight), 3u);
    amDynamicArrayFree(tight);
    amDynamicArrayFree(bytes);
    amDynamicArrayFree(b);
    amDynamicArrayFree(a);
}

TEST(DynamicArray, AppendOntoItself) {
    for (const UINT capacity : {4u, 8u}) {  // grows (the old block is freed), then in place
        SCOPED_TRACE(capacity);
        void* a = suDynArrayAlloc(capacity, 2, 2, sizeof(int));
        for (int i = 0; i < 4; ++i) a = amDynamicArrayAdd(a, &i);
        // Source and target are one block. With capacity 4 it has to move, so the four elements
        // must be copied before the old block goes, and the number to copy must be the count from
        // before the append.
        a = amDynamicArrayAppend(a, a);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(Contents(a), (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3}));
        amDynamicArrayFree(a);
    }
}

TEST(DynamicArray, Copy) {
    void* a = suDynArrayAlloc(10, 3, 2, sizeof(int));
    for (int i = 0; i < 4; ++i) a = amDynamicArrayAdd(a, &i);
    for (const int exact : {0, 1}) {
        // The flag decides the spare room: 0 keeps the capacity of 10, 1 trims it to the 4
        // elements in use.
        void* c = amDynamicArrayCopy(a, exact);
        EXPECT_EQ(Contents(c), Contents(a));
        EXPECT_EQ(Capacity(c), exact ? 4u : 10u);
        const RawHeader h = ReadHeader(c);
        EXPECT_EQ(h.step, 3);
        EXPECT_EQ(h.mode, 2);
        // A header copied as it stands would carry the original's address here, and freeing the
        // copy would then do nothing.
        EXPECT_EQ(h.self, reinterpret_cast<std::uintptr_t>(c));
        amDynamicArrayFree(c);
    }
    EXPECT_EQ(amDynamicArrayCopy(nullptr, 1), nullptr);
    amDynamicArrayFree(a);
}

TEST(DynamicArray, FreeLeavesBlocksThatAreNotLive) {
    // Blocks on the stack whose self field does not name their handle: a
    // freed block (0), a block that moved, a handle off by a byte. Freeing
    // one must neither release it (a stack address handed to free aborts)
    // nor write its header.
    alignas(8) unsigned char block[24 + 8];
    const auto handle = reinterpret_cast<std::uintptr_t>(block + 24);
    const struct {
        const char* name;
        std::uintptr_t self;
    } cases[] = {{"freed", 0}, {"moved", handle + 64}, {"off by one", handle + 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::memset(block, 0x5A, sizeof block);
        // The other header fields are plausible, so nothing but the self field can keep the block
        // from being freed.
        const std::uint32_t count = 1, capacity = 2;
        const std::int16_t elementSize = 4, step = 1, mode = 1;
        std::memcpy(block + 0, &count, 4);
        std::memcpy(block + 4, &capacity, 4);
        std::memcpy(block + 8, &elementSize, 2);
        std::memcpy(block + 10, &step, 2);
        std::memcpy(block + 12, &mode, 2);
        std::memcpy(block + 16, &c.self, sizeof c.self);
        const std::vector<unsigned char> before(block, block + sizeof block);
        amDynamicArrayFree(block + 24);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), block));
    }
    amDynamicArrayFree(nullptr);  // no block at all
}

TEST(DynamicArray, TypedOwner) {
    suDynamicArray<double> a;
    EXPECT_EQ(a.Count(), 0);
    EXPECT_EQ(a.Add(1.5), 0);
    EXPECT_EQ(a.Add(2.5), 1);
    EXPECT_EQ(Capacity(a.GetArray()), 8u) << "made with capacity 8, step 16, mode 1";
    // The ninth element exceeds the first 8 places, and one step of 16 makes the capacity 24.
    for (int i = 2; i < 9; ++i) EXPECT_EQ(a.Add(i), i);
    EXPECT_EQ(Capacity(a.GetArray()), 24u);
    EXPECT_EQ(*a.ElementAt(1), 2.5);
    EXPECT_EQ(a.Add(*a.ElementAt(0)), 9);
    EXPECT_EQ(*a.ElementAt(9), 1.5);

    // Starts over with capacity 1, step 0 and mode 1; the earlier contents are gone, since the
    // next add gets index 0.
    ASSERT_EQ(a.Init(1, 0, 1), 1);
    EXPECT_EQ(a.Add(7.0), 0);
    double* kept = a.GetArray();
    EXPECT_EQ(a.Add(8.0), -1) << "cannot grow";
    EXPECT_EQ(a.GetArray(), kept) << "the handle is kept";
    EXPECT_EQ(a.Count(), 1);
    EXPECT_EQ(*a.ElementAt(0), 7.0);

    // A negative step is refused, as in the plain allocation, and the owner is left without an
    // array rather than with the old one.
    EXPECT_EQ(a.Init(0, -1, 1), 0);
    EXPECT_EQ(a.GetArray(), nullptr);
    suDynamicArray<double> b(std::move(a));
    b.Add(3.0);
    a = std::move(b);
    EXPECT_EQ(a.Count(), 1);
    a.Free();
    EXPECT_EQ(a.Count(), 0);
}

TEST(MemoryBlock, LongChainFreesWithoutRecursion) {
    suMemoryBlock* head = nullptr;
    // Each block is put in front of the chain before it. With 200000 links, freeing by recursion
    // could run out of stack, so the chain has to be walked in a loop.
    for (int i = 0; i < 200000; ++i) {
        head = suMemoryBlock::Create(head, 16);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(head->data()) % 8, 0u);
        std::memset(head->data(), 0xAB, 16);
    }
    int length = 0;
    for (const suMemoryBlock* b = head; b; b = b->Next()) ++length;
    EXPECT_EQ(length, 200000);
    head->FreeMemoryBlockChain();
    // The largest size leaves no room for the block's own link; the sum must not wrap round to a
    // small allocation.
    EXPECT_THROW(suMemoryBlock::Create(nullptr, ~std::size_t{0}), CMemoryException);
}

// ---------------------------------------------------------------------------
// Archive form

struct Loaded {
    void* array = nullptr;
    ~Loaded() { amDynamicArrayFree(array); }
};

// A memory file is read in place and tells the bytes that remain; a stream
// is copied through the archive's buffer and cannot tell them.
enum class Source { memory, stream };
constexpr Source kSources[] = {Source::memory, Source::stream};

// How the array is read: in one call, or header and elements apart, into a
// block of its own or into the caller's room.
enum class Steps { one, ownBlock, room };

// Room for the two-step reads into the caller's block.
std::vector<std::uint64_t> g_room;

// Reads one array the way source and steps ask and returns its handle, null if there is no array.
// An element size of 0 accepts whatever size is stored. Exceptions pass through to the caller,
// which the tests of broken input rely on.
void* Load(const fixtures::Bytes& bytes, int elementSize, ULONGLONG* consumed = nullptr,
           Source source = Source::memory, Steps steps = Steps::one) {
    std::unique_ptr<CMemFile> file = source == Source::stream
                                         ? std::make_unique<fixtures::StreamFile>(bytes)
                                         : std::make_unique<CMemFile>(std::vector<BYTE>(bytes.begin(), bytes.end()));
    CArchive ar(file.get(), CArchive::load);
    // Set before the read, as the exceptions about a bad header must name this file.
    ar.m_strFileName = u"part.prt";
    void* a = nullptr;
    if (steps == Steps::one) {
        a = elementSize ? su_loadArray(ar, elementSize) : su_loadArrayAnySize(ar);
    } else {
        suStoredArray stored;
        // False means a stored element size of 0, so there are no elements to read and the handle
        // stays null.
        if (su_loadArrayHeader(ar, elementSize, stored)) {
            const std::size_t held = stored.heldBytes();
            EXPECT_EQ(held % 8, 0u);
            EXPECT_GE(held, 24 + std::size_t{stored.count} * stored.elementSize);
            // A caller gives room only to what it can hold.
            if (steps == Steps::room && held <= (std::size_t{1} << 20)) {
                // Every load in room mode uses this one buffer, kept in 8-byte units for
                // alignment. The next such load overwrites it, so a handle from an earlier one is
                // then no longer valid.
                g_room.assign(held / 8, 0);
                a = su_loadArrayElementsInto(ar, stored, g_room.data());
            } else {
                a = su_loadArrayElements(ar, stored);
            }
        }
    }
    if (consumed) {
        // Counted by reading on to the end, because a stream cannot say how much is left.
        ULONGLONG left = 0;
        BYTE b;
        while (ar.Read(&b, 1) == 1) ++left;
        *consumed = bytes.size() - left;
    }
    return a;
}

TEST(DynamicArrayArchive, ReadsTheStoredForm) {
    // Hand-built: element size 4, step 10, mode 2, count 3, then the images.
    const fixtures::Bytes bytes = fixtures::FromHex(
        "04000000 0a000000 02000000 03000000  01000000 feffffff 00000080  99");
    ULONGLONG consumed = 0;
    Loaded l{Load(bytes, 4, &consumed)};
    ASSERT_NE(l.array, nullptr);
    // Four header DWORDs make 16 bytes and three elements 12; the trailing 99 must be left for the
    // next reader.
    EXPECT_EQ(consumed, 28u);
    EXPECT_EQ(Contents(l.array), (std::vector<int>{1, -2, static_cast<int>(0x80000000u)}));
    const RawHeader h = ReadHeader(l.array);
    // Loading leaves no spare room: the capacity is the stored count, not a multiple of the step
    // of 10.
    EXPECT_EQ(h.capacity, 3u);
    EXPECT_EQ(h.step, 10);
    EXPECT_EQ(h.mode, 2);
    EXPECT_EQ(h.elementSize, 4);
}

TEST(DynamicArrayArchive, TwoStepReadsMatchTheOneStepRead) {
    const fixtures::Bytes bytes = fixtures::FromHex(
        "04000000 0a000000 02000000 03000000  01000000 feffffff 00000080  99");
    for (const Steps steps : {Steps::ownBlock, Steps::room}) {
        SCOPED_TRACE(steps == Steps::room ? "room" : "own block");
        ULONGLONG consumed = 0;
        void* a = Load(bytes, 4, &consumed, Source::memory, steps);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(consumed, 28u);
        EXPECT_EQ(Contents(a), (std::vector<int>{1, -2, static_cast<int>(0x80000000u)}));
        const RawHeader h = ReadHeader(a);
        EXPECT_EQ(h.count, 3u);
        EXPECT_EQ(h.capacity, 3u);
        EXPECT_EQ(h.step, 10);
        EXPECT_EQ(h.mode, 2);
        EXPECT_EQ(h.elementSize, 4);
        if (steps == Steps::room) {
            EXPECT_EQ(a, static_cast<void*>(reinterpret_cast<unsigned char*>(g_room.data()) + 24));
            // 24 bytes of header and 12 of elements are 36, rounded up to 40.
            EXPECT_EQ(g_room.size() * 8, 40u);
            // The room is the caller's: freeing the array leaves it.
            EXPECT_EQ(h.self, 0u);
            amDynamicArrayFree(a);
            EXPECT_EQ(Contents(a)[1], -2);
            // A copy gets a block of its own, so it is freed like any heap array even though its
            // source is not.
            void* copy = amDynamicArrayCopy(a, 1);
            ASSERT_NE(copy, nullptr);
            EXPECT_EQ(Contents(copy), Contents(a));
            amDynamicArrayFree(copy);
        } else {
            EXPECT_EQ(h.self, reinterpret_cast<std::uintptr_t>(a));
            amDynamicArrayFree(a);
        }
    }
    EXPECT_EQ(Load(fixtures::FromHex("00000000 05000000"), 8, nullptr, Source::memory, Steps::room), nullptr);
}

// An array inside its owner's block never frees or resizes that block: what
// grows it moves it to a block of its own and leaves the room as it was.
TEST(DynamicArrayArchive, GrowingAnArrayInTheCallersRoomMovesItOut) {
    // Step 2, mode 1 and two elements, 7 and 8. A loaded array is full, so the adding calls have
    // no place left in the room.
    const fixtures::Bytes bytes = fixtures::FromHex("04000000 02000000 01000000 02000000  07000000 08000000");
    const int nine = 9;
    const struct {
        const char* what;
        void* (*grow)(void* a, const void* element);
        std::vector<int> expected;
    } cases[] = {
        {"add", [](void* a, const void* e) { return amDynamicArrayAdd(a, e); }, {7, 8, 9}},
        {"insert", [](void* a, const void* e) { return amDynamicArrayInsertAt(a, 0, e); }, {9, 7, 8}},
        {"append itself", [](void* a, const void*) { return amDynamicArrayAppend(a, a); }, {7, 8, 7, 8}},
        {"reserve", [](void* a, const void*) { return amDynArrayRealloc(a, 40); }, {7, 8}},
        {"free extra", [](void* a, const void*) { return amDynamicArrayFreeExtra(a, 0.0); }, {7, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        void* a = Load(bytes, 4, nullptr, Source::memory, Steps::room);
        ASSERT_NE(a, nullptr);
        const std::vector<std::uint64_t> room = g_room;
        void* grown = c.grow(a, &nine);
        ASSERT_NE(grown, nullptr);
        EXPECT_EQ(Contents(grown), c.expected);
        // Giving back spare room may leave the array where it is, as there is none here; then
        // there is no second block to check or free.
        if (grown != a) {
            EXPECT_EQ(g_room, room) << "the room stays the caller's, untouched";
            EXPECT_EQ(ReadHeader(grown).self, reinterpret_cast<std::uintptr_t>(grown));
            amDynamicArrayFree(grown);
        }
        amDynamicArrayFree(a);  // leaves the caller's room alone
        EXPECT_EQ(Contents(a), (std::vector<int>{7, 8}));
    }
}

TEST(DynamicArrayArchive, ElementSizeZeroIsNoArray) {
    // The first DWORD alone says there is no array; the 5 after it belongs to whatever comes next.
    ULONGLONG consumed = 0;
    EXPECT_EQ(Load(fixtures::FromHex("00000000 05000000"), 8, &consumed), nullptr);
    EXPECT_EQ(consumed, 4u);
}

TEST(DynamicArrayArchive, LargeArrayArrivesWhole) {
    constexpr std::uint32_t n = 300000;  // 3.6 MB of 12-byte elements: several pieces from a stream
    ArchiveWriter w;
    w.u32(12).u32(100).u32(1).u32(n);
    // Three different functions of i, so a piece that arrives shifted or twice shows in the
    // samples below.
    for (std::uint32_t i = 0; i < n; ++i) w.u32(i).u32(~i).u32(i * 7);
    w.u8(0x5A);
    for (const Source source : kSources) {
        SCOPED_TRACE(source == Source::stream ? "stream" : "memory");
        ULONGLONG consumed = 0;
        Loaded l{Load(w.bytes(), 12, &consumed, source)};
        ASSERT_NE(l.array, nullptr);
        EXPECT_EQ(consumed, w.bytes().size() - 1);
        EXPECT_EQ(amDynamicArrayCount(l.array), static_cast<int>(n));
        EXPECT_EQ(Capacity(l.array), n);
        const auto* p = static_cast<const std::uint32_t*>(l.array);
        for (std::uint32_t i = 0; i < n; i += 9973) {
            EXPECT_EQ(p[3 * i], i);
            EXPECT_EQ(p[3 * i + 1], ~i);
            EXPECT_EQ(p[3 * i + 2], i * 7);
        }
    }
}

TEST(DynamicArrayArchive, AnySizeLetsTheCallerConvert) {
    ArchiveWriter w;
    w.u32(2).u32(0).u32(1).u32(2).u16(0x1234).u16(0xFFFF);
    Loaded l{Load(w.bytes(), 0)};
    ASSERT_NE(l.array, nullptr);
    int step = -1, mode = -1, size = -1;
    // The caller learns the element size from the header and picks the matching type, here 16
    // bits.
    suDynamicGetStats(l.array, &step, &mode, &size);
    EXPECT_EQ(size, 2);
    EXPECT_EQ(static_cast<const std::uint16_t*>(l.array)[1], 0xFFFF);
}

// A writer chooses the element size: the caller's scalars may be stored one
// to an element or several (three-float points, u, v pairs), and read the
// same.
TEST(DynamicArrayArchive, ElementsOfWholeScalarsReadAsTheScalars) {
    const std::vector<int> scalars = {1, -2, 3, -4, 5, -6, 7, -8, 9, -10, 11, -12};
    for (const std::uint32_t size : {4u, 8u, 12u, 16u, 24u}) {
        SCOPED_TRACE(testing::Message() << "element size " << size);
        ArchiveWriter w;
        // 48 bytes in all, whatever the size: 12, 6, 4, 3 or 2 elements.
        w.u32(size).u32(16).u32(1).u32(static_cast<std::uint32_t>(scalars.size() * 4 / size));
        for (int x : scalars) w.i32(x);
        for (const Steps steps : {Steps::one, Steps::ownBlock, Steps::room}) {
            void* a = Load(w.bytes(), 4, nullptr, Source::memory, steps);
            ASSERT_NE(a, nullptr);
            EXPECT_EQ(suDynArrayScalarCount(a, 4), 12);
            EXPECT_EQ(std::vector<int>(static_cast<const int*>(a), static_cast<const int*>(a) + 12), scalars);
            amDynamicArrayFree(a);
        }
    }
}

TEST(DynamicArrayScalars, CountIsElementsTimesSizeOverTheScalar) {
    // The answer is -1 unless each element holds a whole number of scalars and the total fits an
    // int. 0x10000001 elements of 16 bytes give 0x40000004 scalars, while 0x20000000 of them give
    // 2^31, one too many. Products past 64 bits must be refused too, not wrapped.
    const struct {
        std::uint64_t count, elementSize;
        int scalarSize, expected;
    } cases[] = {
        {5, 4, 4, 5},           {5, 12, 4, 15},        {5, 8, 4, 10},       {0, 12, 4, 0},
        {3, 6, 4, -1},          {3, 1, 4, -1},         {3, 3, 4, -1},       {3, 0, 4, -1},
        {3, 4, 0, -1},          {0x7FFFFFFF, 4, 4, 0x7FFFFFFF},            {0x20000000, 16, 4, -1},
        {0x10000001, 16, 4, 0x40000004},               {~std::uint64_t{0}, 0x7FFF, 1, -1},
        {0x80000000, 4, 4, -1},                        {~std::uint64_t{0}, 1, 1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " x " << c.elementSize << " / " << c.scalarSize);
        EXPECT_EQ(suScalarCount(c.count, c.elementSize, c.scalarSize), c.expected);
    }
    EXPECT_EQ(suDynArrayScalarCount(nullptr, 4), 0);
    void* points = suDynArrayAllocSpecial(7, 0, 1, 12);
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(suDynArrayScalarCount(points, 4), 21);
    EXPECT_EQ(suDynArrayScalarCount(points, 8), -1);
    amDynamicArrayFree(points);
}

struct HostileCase {
    const char* what;
    std::uint32_t elementSize, step, mode, count;
    std::size_t dataBytes;
    int expectSize;  // the caller's scalar size; 0: any element size
    int cause;
};

TEST(DynamicArrayArchive, HostileArraysEndInArchiveExceptions) {
    using E = CArchiveException;
    // A header that breaks a rule gives genericException; one that is sound but claims more than
    // the data holds gives endOfFile. The first row has 12 bytes, enough for three scalars, and is
    // still refused, because 6 is no multiple of 4. In the 0x10000001 row the size of 0x100000010
    // bytes would wrap to 16 in 32 bits, which the 64 bytes present would satisfy.
    const HostileCase cases[] = {
        {"element size no whole multiple of the caller's scalar", 6, 1, 1, 2, 12, 4, E::genericException},
        {"element size below the caller's scalar", 2, 1, 1, 2, 4, 4, E::genericException},
        {"more scalars than an int counts", 16, 1, 1, 0x20000000, 64, 4, E::genericException},
        {"count times size past 32 bits over a few bytes", 16, 1, 1, 0x10000001, 64, 4, E::endOfFile},
        {"element size beyond 16 bits", 0x8000, 1, 1, 1, 0x8000, 0, E::genericException},
        {"step beyond 16 bits", 4, 0x10000, 1, 1, 4, 4, E::genericException},
        {"mode 0", 4, 1, 0, 1, 4, 4, E::genericException},
        {"mode 3", 4, 1, 3, 1, 4, 4, E::genericException},
        {"count of 2^31", 1, 1, 1, 0x80000000u, 4, 1, E::genericException},
        {"count 2^31-1 over a few bytes", 1, 1, 1, 0x7FFFFFFF, 4, 1, E::endOfFile},
        {"70 TB claimed over a few bytes", 0x7FFF, 1, 1, 0x7FFFFFFF, 100, 0x7FFF, E::endOfFile},
        {"count times size beyond the data", 8, 1, 1, 3, 23, 8, E::endOfFile},
        {"count one past a megabyte of data", 4, 1, 1, 0x40001, 0x100000, 4, E::endOfFile},
        {"header cut short", 4, 1, 1, 1, 0, 4, E::endOfFile},
    };
    for (const auto& c : cases) {
        for (const Source source : kSources) {
            for (const Steps steps : {Steps::one, Steps::ownBlock, Steps::room}) {
                SCOPED_TRACE(testing::Message() << c.what << (source == Source::stream ? ", stream" : ", memory")
                                                << " steps " << static_cast<int>(steps));
                ArchiveWriter w;
                w.u32(c.elementSize).u32(c.step).u32(c.mode);
                // Leaves the count out for the one row without data that expects endOfFile, which
                // is the header cut short.
                if (c.dataBytes > 0 || c.cause != E::endOfFile) w.u32(c.count);
                for (std::size_t i = 0; i < c.dataBytes; ++i) w.u8(static_cast<std::uint8_t>(i));
                try {
                    Load(w.bytes(), c.expectSize, nullptr, source, steps);
                    // Not FAIL, so that the remaining combinations still run.
                    ADD_FAILURE() << "no exception";
                } catch (const CArchiveException& e) {
                    EXPECT_EQ(e.m_cause, c.cause);
                    if (c.cause == E::genericException) {
                        EXPECT_EQ(e.m_strFileName, CString(u"part.prt"));
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace qmdl
