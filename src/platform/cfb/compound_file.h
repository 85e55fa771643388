// The compound-file engine: the published layout of OLE compound files
// (header, FAT, DIFAT, mini FAT and mini stream, directory with red-black
// sibling trees), read from and written to an ILockBytes. The interface
// objects (compound_file_storage.h) sit on the tree of nodes kept here.
//
// A file is parsed once into an Image (the allocation tables, held in
// memory, whose size is bounded by the file's) and a tree of Nodes. Stream
// bytes stay in the file and are read through their sector chains on demand;
// a stream that is written gets its bytes in memory. Committing writes a
// complete new image.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/cfb/storage_interfaces.h"
#include "platform/utf16_case.h"

namespace qmdl::cfb {

inline constexpr DWORD MAXREGSECT = 0xFFFFFFFAu;
inline constexpr DWORD DIFSECT = 0xFFFFFFFCu;
inline constexpr DWORD FATSECT = 0xFFFFFFFDu;
inline constexpr DWORD ENDOFCHAIN = 0xFFFFFFFEu;
inline constexpr DWORD FREESECT = 0xFFFFFFFFu;
inline constexpr DWORD NOSTREAM = 0xFFFFFFFFu;

inline constexpr ULONG kHeaderBytes = 512;
inline constexpr ULONG kDirEntryBytes = 128;
inline constexpr ULONG kMiniSectorBytes = 64;
inline constexpr ULONG kMiniStreamCutoff = 4096;
inline constexpr int kMaxNameUnits = 31;
// Storages nested deeper than this are refused: the tree is walked
// recursively and must not exhaust the stack.
inline constexpr int kMaxNesting = 512;
// The most that one read of the file asks for.
inline constexpr ULONG kMaxRunBytes = ULONG{1} << 20;

inline constexpr BYTE kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// The format's order of element names: shorter names first, then code unit
// by code unit after upper-casing.
inline int CompareNames(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (std::size_t k = 0; k < a.size(); ++k) {
        char16_t x = a[k], y = b[k];
        if (x == y) continue;
        // Names are mostly ASCII: only other units need the case tables.
        x = x < 0x80 ? (x >= u'a' && x <= u'z' ? static_cast<char16_t>(x - 32) : x) : ToUpperUnit(x);
        y = y < 0x80 ? (y >= u'a' && y <= u'z' ? static_cast<char16_t>(y - 32) : y) : ToUpperUnit(y);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}
struct NameLess {
    using is_transparent = void;
    bool operator()(std::u16string_view a, std::u16string_view b) const { return CompareNames(a, b) < 0; }
};

class Image;

// Consecutive units (sectors or mini sectors) first .. first + count - 1 of
// a chain, holding its units at .. at + count - 1. Chains are kept as runs:
// a stream written in one piece is one run, however long.
struct ChainRun {
    ULONGLONG at;
    DWORD first;
    DWORD count;
};
using Chain = std::vector<ChainRun>;

// The bytes of one stream: in memory, or a sector chain of an image.
struct Content {
    ULONGLONG size = 0;
    std::vector<BYTE> bytes;       // when image is null
    std::shared_ptr<Image> image;  // else the bytes are the chain from start
    DWORD start = ENDOFCHAIN;
    bool mini = false;

    HRESULT Read(ULONGLONG offset, void* buffer, ULONG count, ULONG* read);

private:
    HRESULT Resolve();
    Chain m_chain;
    bool m_resolved = false;
    friend class Image;
    friend void Repoint(Content&, std::shared_ptr<Image>, DWORD, bool);
};

void Repoint(Content& content, std::shared_ptr<Image> image, DWORD start, bool mini);

struct Node {
    std::u16string name;
    bool storage = false;
    CLSID clsid{};
    DWORD stateBits = 0;
    FILETIME created{};
    FILETIME modified{};
    std::shared_ptr<Content> content;                                // streams
    // Storages: each key views its node's name, so a name changes only while
    // its node is out of the map.
    std::map<std::u16string_view, std::shared_ptr<Node>, NameLess> children;
    int openCount = 0;      // interface objects over this node
    bool detached = false;  // removed from its tree (destroyed or reverted)
};

// A copy of a subtree that shares the stream contents (copied on write).
std::shared_ptr<Node> DeepCopy(const Node& node);
// Marks a subtree as no longer part of any tree.
void Detach(Node& node);

// A parsed compound file.
class Image {
public:
    // Parses the file in bytes (one reference is taken). On success answers
    // the image and its tree; every stream content found is appended to
    // contents (when not null). STG_E_FILEALREADYEXISTS for data that is not
    // a compound file, STG_E_INVALIDHEADER for an unusable header,
    // STG_E_DOCFILECORRUPT for broken tables or directory.
    static HRESULT Open(ILockBytes* bytes, std::shared_ptr<Image>& image, std::shared_ptr<Node>& root,
                        std::vector<std::shared_ptr<Content>>* contents = nullptr);

    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image();

    ULONG sectorSize() const { return m_sectorSize; }
    ILockBytes* bytes() const { return m_bytes; }

    // The chain of units (sectors or mini sectors) holding size bytes.
    HRESULT ResolveChain(DWORD start, ULONGLONG size, bool mini, Chain& chain) const;
    HRESULT ReadChain(const Chain& chain, bool mini, ULONGLONG offset, void* buffer, ULONG count) const;

private:
    Image() = default;
    HRESULT Load(ILockBytes* bytes, std::shared_ptr<Node>& root, std::vector<std::shared_ptr<Content>>* contents,
                 const std::shared_ptr<Image>& self);
    HRESULT ListFatSectors(const BYTE* header, std::vector<DWORD>& fatSectors) const;
    HRESULT ReadSector(DWORD sector, BYTE* buffer) const;
    HRESULT ReadSectors(const DWORD* sectors, std::size_t count, BYTE* buffer) const;
    // The table of DWORDs held in sectors.
    HRESULT ReadTable(const std::vector<DWORD>& sectors, std::vector<DWORD>& table) const;
    HRESULT ReadFileAt(ULONGLONG offset, BYTE* buffer, ULONG count) const;
    HRESULT WalkToEnd(DWORD start, std::vector<DWORD>& chain) const;

    ILockBytes* m_bytes = nullptr;
    ULONG m_sectorSize = 512;
    ULONGLONG m_fileSize = 0;
    DWORD m_fileSectors = 0;
    std::vector<DWORD> m_fat;
    std::vector<DWORD> m_miniFat;
    std::vector<DWORD> m_miniStream;  // the mini stream's sectors
    HRESULT m_miniStatus = S_OK;      // a broken mini FAT or mini stream fails only mini reads
};

// Where the writer put one stream.
struct Placement {
    Content* content;
    DWORD start;
    bool mini;
};

// Writes a complete compound file of the tree under root (a storage) with
// sectors of sectorSize bytes (512 or 4096) to bytes, from offset 0, and
// sets its size. placements receives where each non-empty stream went.
HRESULT WriteImage(const Node& root, ULONG sectorSize, ILockBytes* bytes, std::vector<Placement>& placements);

// Element names that may be created: 1 to 31 units, none of / \ : !
bool IsValidNewName(std::u16string_view name);

FILETIME CurrentFileTime();

}  // namespace qmdl::cfb
