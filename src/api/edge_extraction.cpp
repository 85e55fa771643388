#include "api/edge_extraction.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <utility>

#include "display/tessellation/face_tess_record.h"
#include "foundation/salted_hash.h"

namespace qmdl {
namespace {

// Strip types, the first entry of a strip's code run.
constexpr int kTriangleStrip = 1;
constexpr int kPolygon = 0;

struct Side {
    int a;
    int b;
};

struct Group {
    int firstFace;
    int secondFace = -1;
    std::vector<std::vector<int>> chains;
    std::vector<Side> sides;  // the sides met in the first face, in order
};

// Positions of sides grouped by a key slot (compressed rows): the positions
// of slot k are rows[start[k] .. start[k + 1]), in list order; cursor[k]
// skips those already taken, so the first one not taken is found in
// amortised constant time.
struct Incidence {
    std::vector<int> start;
    std::vector<int> rows;
    std::vector<int> cursor;

    // slots: the slot of each side's first and second vertex (-1 for none).
    void build(const std::vector<std::pair<int, int>>& slots, int slotCount) {
        start.assign(static_cast<std::size_t>(slotCount) + 1, 0);
        for (const auto& [sa, sb] : slots) {
            if (sa >= 0) ++start[static_cast<std::size_t>(sa) + 1];
            if (sb >= 0 && sb != sa) ++start[static_cast<std::size_t>(sb) + 1];
        }
        for (int k = 0; k < slotCount; ++k) start[k + 1] += start[k];
        rows.resize(static_cast<std::size_t>(start[static_cast<std::size_t>(slotCount)]));
        // The cursors fill the rows, then start over for the lookups.
        cursor.assign(start.begin(), start.end() - 1);
        for (int p = 0; p < static_cast<int>(slots.size()); ++p) {
            const auto [sa, sb] = slots[static_cast<std::size_t>(p)];
            if (sa >= 0) rows[static_cast<std::size_t>(cursor[static_cast<std::size_t>(sa)]++)] = p;
            if (sb >= 0 && sb != sa) rows[static_cast<std::size_t>(cursor[static_cast<std::size_t>(sb)]++)] = p;
        }
        cursor.assign(start.begin(), start.end() - 1);
    }

    // The first side of slot not yet taken, or -1.
    int first(int slot, const std::vector<char>& taken) {
        int& c = cursor[static_cast<std::size_t>(slot)];
        const int end = start[static_cast<std::size_t>(slot) + 1];
        while (c < end && taken[static_cast<std::size_t>(rows[static_cast<std::size_t>(c)])]) ++c;
        return c < end ? rows[static_cast<std::size_t>(c)] : -1;
    }
};

// Codes and points come from the file, so their hashes are salted: a
// document cannot choose codes or points that pile into one bucket and make
// the lookups, and with them the chaining, quadratic.
struct CodeHash {
    std::size_t operator()(int code) const noexcept {
        return static_cast<std::size_t>(suSaltedHash(static_cast<std::uint32_t>(code)));
    }
};

// A vertex position as a hash key: the three floats, with -0 as +0 so that
// equal floats give equal keys.
struct PointKey {
    float v[3];
    bool operator==(const PointKey& o) const { return v[0] == o.v[0] && v[1] == o.v[1] && v[2] == o.v[2]; }
};
struct PointKeyHash {
    std::size_t operator()(const PointKey& k) const noexcept {
        std::uint64_t h = suHashSalt();
        for (float f : k.v) {
            std::uint32_t bits;
            std::memcpy(&bits, &f, sizeof bits);
            h = (h ^ bits) * 1099511628211ull;
        }
        return static_cast<std::size_t>(suMix64(h));
    }
};

// Chains the sides of one group, met in one face.
class Chainer {
public:
    Chainer(const float* vertices, std::vector<int>& slotOfVertex) : m_vertices(vertices), m_slotOf(slotOfVertex) {}

    void chain(Group& group) {
        const std::vector<Side>& sides = group.sides;
        const int m = static_cast<int>(sides.size());
        m_taken.assign(static_cast<std::size_t>(m), 0);
        indexVertices(sides);
        m_pointsIndexed = false;

        int next = 0;
        for (;;) {
            while (next < m && m_taken[static_cast<std::size_t>(next)]) ++next;
            if (next == m) break;
            const Side s = sides[static_cast<std::size_t>(next)];
            take(next);
            if (!group.chains.back().empty()) group.chains.emplace_back();
            std::vector<int>& chain = group.chains.back();
            chain.push_back(s.a * 3);
            chain.push_back(s.b * 3);
            for (int cur = s.b, other; (other = neighbour(sides, cur)) >= 0; cur = other) chain.push_back(other * 3);
            std::vector<int> front;
            for (int cur = s.a, other; (other = neighbour(sides, cur)) >= 0; cur = other) front.push_back(other * 3);
            chain.insert(chain.begin(), front.rbegin(), front.rend());
        }

        for (int v : m_touched) m_slotOf[static_cast<std::size_t>(v)] = -1;
        m_touched.clear();
    }

private:
    void take(int p) { m_taken[static_cast<std::size_t>(p)] = 1; }

    int slotOf(int v) {
        int& slot = m_slotOf[static_cast<std::size_t>(v)];
        if (slot < 0) {
            slot = static_cast<int>(m_touched.size());
            m_touched.push_back(v);
        }
        return slot;
    }

    void indexVertices(const std::vector<Side>& sides) {
        m_slots.clear();
        for (const Side& s : sides) {
            const int sa = slotOf(s.a);
            m_slots.emplace_back(sa, slotOf(s.b));
        }
        m_byIndex.build(m_slots, static_cast<int>(m_touched.size()));
    }

    // Vertices with equal coordinates share a point slot; a vertex with a
    // NaN coordinate has none.
    void indexPoints() {
        m_pointsIndexed = true;
        m_pointSlotOf.assign(m_touched.size(), -1);
        std::unordered_map<PointKey, int, PointKeyHash> slots;
        slots.reserve(m_touched.size());
        for (std::size_t k = 0; k < m_touched.size(); ++k) {
            PointKey key;
            if (!pointOf(m_touched[k], key)) continue;
            m_pointSlotOf[k] = slots.emplace(key, static_cast<int>(slots.size())).first->second;
        }
        std::vector<std::pair<int, int>> pointSlots;
        pointSlots.reserve(m_slots.size());
        for (const auto& [sa, sb] : m_slots) pointSlots.emplace_back(m_pointSlotOf[sa], m_pointSlotOf[sb]);
        m_byPoint.build(pointSlots, static_cast<int>(slots.size()));
    }

    bool pointOf(int v, PointKey& key) const {
        const float* p = m_vertices + static_cast<std::size_t>(v) * 3;
        for (int k = 0; k < 3; ++k) {
            if (std::isnan(p[k])) return false;
            key.v[k] = p[k] == 0.0f ? 0.0f : p[k];
        }
        return true;
    }

    // Takes the side that continues the chain at vertex cur and answers its
    // other vertex, or -1 when none remains.
    int neighbour(const std::vector<Side>& sides, int cur) {
        const int slot = m_slotOf[static_cast<std::size_t>(cur)];
        int p = m_byIndex.first(slot, m_taken);
        if (p >= 0) {
            take(p);
            const Side& s = sides[static_cast<std::size_t>(p)];
            return s.a == cur ? s.b : s.a;
        }
        if (!m_pointsIndexed) indexPoints();
        const int pointSlot = m_pointSlotOf[static_cast<std::size_t>(slot)];
        if (pointSlot < 0) return -1;
        p = m_byPoint.first(pointSlot, m_taken);
        if (p < 0) return -1;
        take(p);
        const Side& s = sides[static_cast<std::size_t>(p)];
        return m_pointSlotOf[static_cast<std::size_t>(m_slotOf[static_cast<std::size_t>(s.a)])] == pointSlot ? s.b
                                                                                                            : s.a;
    }

    const float* m_vertices;
    std::vector<int>& m_slotOf;  // per face vertex: its slot in this group, or -1
    std::vector<int> m_touched;  // the vertices given slots, by slot
    std::vector<std::pair<int, int>> m_slots;
    std::vector<char> m_taken;
    Incidence m_byIndex;
    bool m_pointsIndexed = false;
    std::vector<int> m_pointSlotOf;  // per vertex slot
    Incidence m_byPoint;
};

// The vertices (a, b) of side j (j >= 1) of a strip whose code run has n
// entries; false for a strip type without a side rule.
bool SideOf(int type, std::int64_t j, std::int64_t n, std::int64_t& a, std::int64_t& b) {
    if (type == kTriangleStrip) {
        a = (j - 1) / 2;
        b = j / 2 + 1;
        return true;
    }
    if (type == kPolygon) {
        b = j - 1;
        a = b == 0 ? n - 2 : b - 1;
        return true;
    }
    return false;
}

class Extraction {
public:
    void addFace(int face, const uoFaceTessRecord_c& record) {
        const int* counts = record.getCodeCounts();
        const int* codes = record.getVertexCodes();
        const int* lengths = record.getStripLengths();
        const float* vertices = record.getVertices();
        if (!counts || !codes || !lengths || !vertices) return;

        // The record guarantees stripCount lengths and vertices for their sum;
        // the code arrays are bounded here.
        const std::int64_t vertexCount = record.getVertexCount();
        const std::int64_t codeCount = record.getVertexCodeCount();
        const int strips = std::min(record.getStripCount(), record.getCodeCountCount());
        std::unordered_map<int, int, CodeHash> ownGroups;  // code -> group created by this face
        std::vector<int> created;
        std::int64_t run = 0;
        std::int64_t base = 0;
        for (int s = 0; s < strips && run < codeCount; ++s) {
            const std::int64_t n = counts[s];
            const std::int64_t end = std::min(run + std::max<std::int64_t>(n, 0), codeCount);
            const int type = codes[run];
            for (std::int64_t j = 1; run + j < end; ++j) {
                const int c = codes[run + j];
                if (c == 0) continue;
                std::int64_t a, b;
                if (!SideOf(type, j, n, a, b)) break;
                a += base;
                b += base;
                if (a >= vertexCount || b >= vertexCount) continue;
                int g;
                if (auto own = ownGroups.find(c); own != ownGroups.end()) {
                    g = own->second;
                } else if (auto met = m_byCode.find(c); met != m_byCode.end()) {
                    m_groups[static_cast<std::size_t>(met->second)].secondFace = face;
                    continue;
                } else {
                    g = static_cast<int>(m_groups.size());
                    m_groups.push_back(Group{face, -1, std::vector<std::vector<int>>(1), {}});
                    m_byCode.emplace(c, g);
                    ownGroups.emplace(c, g);
                    created.push_back(g);
                }
                m_groups[static_cast<std::size_t>(g)].sides.push_back(Side{static_cast<int>(a), static_cast<int>(b)});
            }
            run += std::max<std::int64_t>(n, 0);
            base += lengths[s];
        }

        if (created.empty()) return;
        m_slotOf.assign(static_cast<std::size_t>(vertexCount), -1);
        Chainer chainer(vertices, m_slotOf);
        for (int g : created) {
            Group& group = m_groups[static_cast<std::size_t>(g)];
            chainer.chain(group);
            std::vector<Side>().swap(group.sides);
        }
    }

    std::vector<uoExtractedEdge> edges() {
        std::vector<uoExtractedEdge> out;
        for (Group& group : m_groups)
            for (std::vector<int>& chain : group.chains) {
                if (chain.empty()) continue;
                out.push_back(uoExtractedEdge{group.firstFace, group.secondFace, std::move(chain)});
            }
        return out;
    }

private:
    std::vector<Group> m_groups;
    std::unordered_map<int, int, CodeHash> m_byCode;
    std::vector<int> m_slotOf;
};

}  // namespace

std::vector<uoExtractedEdge> uoExtractEdges(const std::vector<const uoFaceTessRecord_c*>& faces) {
    Extraction extraction;
    for (int i = 0; i < static_cast<int>(faces.size()); ++i)
        if (faces[static_cast<std::size_t>(i)]) extraction.addFace(i, *faces[static_cast<std::size_t>(i)]);
    return extraction.edges();
}

}  // namespace qmdl
