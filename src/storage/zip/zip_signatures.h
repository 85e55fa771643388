// The container signature table: 1000 container signatures, each selecting
// the three record signatures (local header, central header, end record)
// that the zip records of such a file carry. The values are part of the
// file format: a library built with other values reads only its own files,
// so they must never change.
#pragma once

#include <array>
#include <cstddef>
#include <map>
#include <vector>

#include "platform/types.h"

namespace qmdl {

// The signature of a container with the plain header (version 0).
inline constexpr DWORD kPlainContainerSignature = 0x805E0402u;
inline constexpr std::size_t kContainerSignatureCount = 1000;

struct kvtSignatureTriple {
    DWORD local = 0;
    DWORD central = 0;
    DWORD end = 0;

    friend bool operator==(const kvtSignatureTriple&, const kvtSignatureTriple&) = default;
};

// The table as the program holds it: two parallel arrays.
extern const std::array<DWORD, kContainerSignatureCount> kContainerSignatures;
extern const std::array<kvtSignatureTriple, kContainerSignatureCount> kContainerSignatureTriples;

// The table in memory: a sorted map from container signature to its triple,
// and the signatures in table order. One instance serves every archive; it
// is built on first use (safely from several threads) and read only after.
class sigMapGenerator {
public:
    static const sigMapGenerator& getSigMap();

    // Null when the signature is not in the table.
    const kvtSignatureTriple* find(DWORD containerSignature) const;
    DWORD signatureAt(std::size_t index) const { return m_list.at(index); }
    std::size_t size() const { return m_list.size(); }

private:
    sigMapGenerator();

    std::map<DWORD, kvtSignatureTriple> m_map;
    std::vector<DWORD> m_list;
};

}  // namespace qmdl
