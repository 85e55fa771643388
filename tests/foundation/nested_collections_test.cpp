// Collections of objects nested in one another, read whole and cut at every
// object boundary: whatever a read created is freed once, by the archive or
// by the owner it was handed to, at every depth and for every kind of
// collection. The blocks still allocated tell, and LeakSanitizer too.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/archive_writer.h"
#include "foundation/archive_containers.h"
#include "foundation/dword_array.h"
#include "foundation/object_array.h"
#include "framework/collections.h"
#include "support/failing_allocation.h"

namespace qmdl::test {
using namespace fixtures;
namespace {

std::size_t HeapInUse() { return liveAllocations(); }

class TLeaf : public CObject {
    DECLARE_SERIAL(TLeaf)

public:
    static inline int live = 0;
    TLeaf() { ++live; }
    ~TLeaf() override { --live; }
    void Serialize(CArchive& ar) override {
        if (ar.IsLoading()) ar >> id;
    }
    DWORD id = 0;
};
IMPLEMENT_SERIAL(TLeaf, CObject, 1)

// Holders of the library's restore forms for maps and pairs of objects, as
// records keep them: they delete what the forms handed them. The forms
// require a class, so these hold leaves only and sit innermost.
class TMapHolder : public CObject {
    DECLARE_SERIAL(TMapHolder)

public:
    ~TMapHolder() override {
        for (auto& [key, object] : map) delete object;
    }
    void Serialize(CArchive& ar) override {
        if (ar.IsLoading()) su_restoreIntHolderMap(ar, map);
    }
    std::map<int, TLeaf*> map;
};
IMPLEMENT_SERIAL(TMapHolder, CObject, 1)

class TPairsHolder : public CObject {
    DECLARE_SERIAL(TPairsHolder)

public:
    ~TPairsHolder() override {
        for (auto& [object, dwords] : pairs) {
            delete object;
            delete dwords;
        }
    }
    void Serialize(CArchive& ar) override {
        if (ar.IsLoading()) su_restoreHolderArrayPairs(ar, pairs);
    }
    std::vector<std::pair<TLeaf*, su_CDWordArray*>> pairs;
};
IMPLEMENT_SERIAL(TPairsHolder, CObject, 1)

enum class Kind { array, list, suArray, map, pairs };
constexpr Kind kKinds[] = {Kind::array, Kind::list, Kind::suArray, Kind::map, Kind::pairs};
constexpr Kind kArrayKinds[] = {Kind::array, Kind::list, Kind::suArray};

const char* NameOf(Kind k) {
    switch (k) {
    case Kind::array: return "CObArray";
    case Kind::list: return "CObList";
    case Kind::suArray: return "suObArray";
    case Kind::map: return "map";
    case Kind::pairs: return "pairs";
    }
    return "?";
}

// Writes the archive form of nested collections and notes where each object
// begins: the places to cut.
class NestedWriter {
public:
    using Element = std::function<void(NestedWriter&)>;

    void leaf() {
        object("TLeaf", 1);
        w.u32(++m_ids);
    }
    void collection(Kind kind, const std::vector<Element>& elements) {
        const auto n = static_cast<std::uint32_t>(elements.size());
        switch (kind) {
        case Kind::array:
        case Kind::list:
            object(kind == Kind::array ? "CObArray" : "CObList", 0);
            w.count(n);
            for (const Element& e : elements) e(*this);
            return;
        case Kind::suArray:
            object("suObArray", 1);
            w.count(n);
            for (const Element& e : elements) e(*this);
            return;
        case Kind::map:
            object("TMapHolder", 1);
            w.u32(n);
            for (std::uint32_t i = 0; i < n; ++i) {
                w.u32(i);
                elements[i](*this);
            }
            return;
        case Kind::pairs:
            object("TPairsHolder", 1);
            w.u32(n);
            for (const Element& e : elements) {
                e(*this);
                object("su_CDWordArray", 1);
                w.count(1).u32(m_ids);
            }
            return;
        }
    }

    ArchiveWriter w;
    std::vector<std::size_t> boundaries;

private:
    void object(const char* name, std::uint16_t schema) {
        boundaries.push_back(w.size());
        w.object(name, schema);
    }
    std::uint32_t m_ids = 0;
};

// outer{leaf, middle{leaf, inner{leaf, leaf}, leaf}, leaf}
NestedWriter ThreeDeep(Kind outer, Kind middle, Kind inner) {
    NestedWriter n;
    const NestedWriter::Element leaf = [](NestedWriter& x) { x.leaf(); };
    const NestedWriter::Element innermost = [=](NestedWriter& x) { x.collection(inner, {leaf, leaf}); };
    const NestedWriter::Element between = [=](NestedWriter& x) { x.collection(middle, {leaf, innermost, leaf}); };
    n.collection(outer, {leaf, between, leaf});
    return n;
}

struct ReadOutcome {
    bool threw = false;
    int leavesWhileHeld = 0;
};

// Reads one object from the bytes with the given take and drops it (and the
// archive); answers whether the read threw.
ReadOutcome ReadAndDrop(const Bytes& bytes, CArchive::Take take) {
    ReadOutcome out;
    CMemFile file(const_cast<BYTE*>(bytes.data()), bytes.size());
    CArchive ar(&file, CArchive::load);
    try {
        std::unique_ptr<CObject> top(ar.ReadObject(nullptr, take));
        if (take != CArchive::Take::owned) top.release();  // the archive's
        else out.leavesWhileHeld = TLeaf::live;
    } catch (const CArchiveException&) {
        out.threw = true;
    }
    return out;
}

TEST(NestedCollections, EveryCutFreesWhatTheReadCreated) {
    // A first read, and a first failing one, make what lives for the process
    // (the class registry's look-up tables, the unwinder's).
    ReadAndDrop(ThreeDeep(Kind::array, Kind::array, Kind::array).w.bytes(), CArchive::Take::owned);
    ReadAndDrop(Bytes{}, CArchive::Take::owned);
    for (const Kind outer : kArrayKinds)
        for (const Kind middle : kArrayKinds)
            for (const Kind inner : kKinds) {
                const NestedWriter n = ThreeDeep(outer, middle, inner);
                SCOPED_TRACE(std::string(NameOf(outer)) + " > " + NameOf(middle) + " > " + NameOf(inner));
                const Bytes& whole = n.w.bytes();
                std::vector<std::size_t> cuts = n.boundaries;
                for (const std::size_t at : n.boundaries) cuts.push_back(at + 3);  // inside a tag or a count
                for (const CArchive::Take take : {CArchive::Take::owned, CArchive::Take::none}) {
                    for (const std::size_t cut : cuts) {
                        if (cut >= whole.size()) continue;
                        const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
                        const std::size_t before = HeapInUse();
                        const ReadOutcome r = ReadAndDrop(part, take);
                        const std::size_t after = HeapInUse();
                        EXPECT_TRUE(r.threw) << "cut at " << cut;
                        EXPECT_EQ(TLeaf::live, 0) << "cut at " << cut;
                        EXPECT_EQ(after, before) << "cut at " << cut << " of " << whole.size();
                    }
                    const std::size_t before = HeapInUse();
                    const ReadOutcome r = ReadAndDrop(whole, take);
                    const std::size_t after = HeapInUse();
                    EXPECT_FALSE(r.threw);
                    EXPECT_EQ(r.leavesWhileHeld, take == CArchive::Take::owned ? 6 : 0);
                    EXPECT_EQ(TLeaf::live, 0) << "the whole read, dropped";
                    EXPECT_EQ(after, before) << "the whole read, dropped";
                }
            }
}

// The library's optional object array, read in a record (as the display
// lists read theirs), and the elements that are collections themselves.
TEST(NestedCollections, OptionalObjectArrayOfArraysIsFreedWhateverItsEnd) {
    NestedWriter n;
    n.w.u32(1);  // present
    const NestedWriter::Element leaf = [](NestedWriter& x) { x.leaf(); };
    const NestedWriter::Element arrays = [=](NestedWriter& x) {
        x.collection(Kind::array, {leaf, [=](NestedWriter& y) { y.collection(Kind::list, {leaf, leaf}); }});
    };
    n.w.count(3);
    arrays(n);
    arrays(n);
    leaf(n);
    const Bytes& whole = n.w.bytes();
    std::vector<std::size_t> cuts = n.boundaries;
    cuts.push_back(whole.size());
    for (const std::size_t cut : cuts) {
        const Bytes part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        CMemFile file(const_cast<BYTE*>(part.data()), part.size());
        bool threw = false;
        {
            CArchive ar(&file, CArchive::load);
            suObArray* objects = nullptr;
            try {
                suObArray::su_loadObArray(ar, objects);
                ASSERT_EQ(objects->GetSize(), 3);
                EXPECT_EQ(TLeaf::live, 7);
            } catch (const CArchiveException&) {
                threw = true;
            }
            // As the display lists free theirs: the elements, then the array.
            if (objects) objects->DeleteAll();
            delete objects;
        }
        EXPECT_EQ(threw, cut < whole.size()) << "cut at " << cut;
        EXPECT_EQ(TLeaf::live, 0) << "cut at " << cut;
    }
}

// Arrays nested as deep as the archive lets objects nest (each holding a
// leaf one level further down), whole or failing at the bottom, and one
// level deeper, refused: all free every level without running out of stack.
TEST(NestedCollections, DeepestNestingIsFreedAndDeeperRefused) {
    for (const int depth : {CArchive::kMaxObjectDepth - 1, CArchive::kMaxObjectDepth}) {
        SCOPED_TRACE(depth);
        for (const bool cutAtBottom : {true, false}) {
            ArchiveWriter w;
            for (int i = 0; i < depth; ++i) {
                w.object(i % 2 ? "CObList" : "CObArray", 0);
                w.count(2);
                w.object("TLeaf", 1);
                w.u32(static_cast<DWORD>(i));
            }
            if (!cutAtBottom)
                for (int i = 0; i < depth; ++i) w.null();
            CMemFile file(const_cast<BYTE*>(w.bytes().data()), w.bytes().size());
            bool threw = false;
            {
                CArchive ar(&file, CArchive::load);
                try {
                    std::unique_ptr<CObject> top(ar.ReadObject(nullptr));
                    EXPECT_EQ(TLeaf::live, depth);
                } catch (const CArchiveException&) {
                    threw = true;
                }
            }
            EXPECT_EQ(threw, cutAtBottom || depth == CArchive::kMaxObjectDepth);
            EXPECT_EQ(TLeaf::live, 0);
        }
    }
}

}  // namespace
}  // namespace qmdl::test
