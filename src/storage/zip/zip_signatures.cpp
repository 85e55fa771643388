/*
 * Computes the signature table at compile time by mixing consecutive numbers, then serves it
 * through a map that is built once. The arrays are constants, so they are ready before
 * sigMapGenerator copies them on first use.
 */
#include "storage/zip/zip_signatures.h"

#include "storage/zip/zip_core.h"

namespace qmdl {

namespace {

// A bijection of 32-bit values (xor-shifts and odd multipliers are each
// invertible), so distinct inputs give distinct signatures.
constexpr DWORD Mix(DWORD x) {
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

// Container signatures and record signatures come from disjoint input
// ranges, so no value occurs twice anywhere in the table.
constexpr DWORD kContainerSeed = 0x51D00000u;
// The container inputs run from their seed to seed + 999 and the record inputs to seed + 2999, so
// the two ranges do not meet. Raising the count must keep them apart.
constexpr DWORD kRecordSeed = 0x7A100000u;

constexpr std::array<DWORD, kContainerSignatureCount> MakeSignatures() {
    std::array<DWORD, kContainerSignatureCount> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = Mix(kContainerSeed + static_cast<DWORD>(i));
    return out;
}

constexpr std::array<kvtSignatureTriple, kContainerSignatureCount> MakeTriples() {
    std::array<kvtSignatureTriple, kContainerSignatureCount> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        // Three inputs per container: index 2 uses the seed plus 6, 7 and 8, so neighbouring
        // triples share none.
        const DWORD base = kRecordSeed + 3 * static_cast<DWORD>(i);
        out[i] = {Mix(base), Mix(base + 1), Mix(base + 2)};
    }
    return out;
}

constexpr auto kSignatures = MakeSignatures();
constexpr auto kTriples = MakeTriples();

constexpr bool IsReserved(DWORD v) {
    return v == kPlainContainerSignature || v == kZipLocalHeaderSignature || v == kZipCentralHeaderSignature ||
           v == kZipEndRecordSignature || v == 0 || v == 0xFFFFFFFFu;
}

constexpr bool NoneReserved() {
    for (std::size_t i = 0; i < kContainerSignatureCount; ++i) {
        if (IsReserved(kSignatures[i]) || IsReserved(kTriples[i].local) || IsReserved(kTriples[i].central) ||
            IsReserved(kTriples[i].end))
            return false;
    }
    return true;
}
static_assert(NoneReserved(), "a table value collides with a standard or plain signature");

}  // namespace

const std::array<DWORD, kContainerSignatureCount> kContainerSignatures = kSignatures;
const std::array<kvtSignatureTriple, kContainerSignatureCount> kContainerSignatureTriples = kTriples;

sigMapGenerator::sigMapGenerator() {
    m_list.assign(kContainerSignatures.begin(), kContainerSignatures.end());
    // emplace would silently skip a repeated key; the container signatures are distinct, so each
    // index gets its entry.
    for (std::size_t i = 0; i < kContainerSignatureCount; ++i) m_map.emplace(kContainerSignatures[i], kContainerSignatureTriples[i]);
}

const sigMapGenerator& sigMapGenerator::getSigMap() {
    static const sigMapGenerator instance;
    return instance;
}

const kvtSignatureTriple* sigMapGenerator::find(DWORD containerSignature) const {
    const auto found = m_map.find(containerSignature);
    // The pointer leads into the map, which does not change after construction, so callers may
    // keep it.
    return found == m_map.end() ? nullptr : &found->second;
}

}  // namespace qmdl
