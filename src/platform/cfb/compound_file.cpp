/*
 * Reads a compound file from an ILockBytes into a tree of Nodes, and writes such a tree out as a
 * new image. Image::Open checks the header, loads the FAT, directory and mini FAT and builds the
 * tree, but leaves the stream bytes in the file: a Content keeps a start sector and a shared
 * Image, resolves its chain at the first Read and fetches through it. WriteImage plans all sector
 * numbers first, then writes front to back, pulling stream bytes through Content::Read. The
 * placements it fills give each non-empty stream's start in the new image, in the form that
 * Repoint takes.
 */
#include "platform/cfb/compound_file.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>


namespace qmdl::cfb {

namespace {

DWORD Le32(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
           static_cast<DWORD>(p[3]) << 24;
}
WORD Le16(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }
ULONGLONG Le64(const BYTE* p) { return Le32(p) | static_cast<ULONGLONG>(Le32(p + 4)) << 32; }
void Put16(BYTE* p, WORD v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}
void Put32(BYTE* p, DWORD v) {
    for (int k = 0; k < 4; ++k) p[k] = static_cast<BYTE>(v >> (8 * k));
}
void Put64(BYTE* p, ULONGLONG v) {
    Put32(p, static_cast<DWORD>(v));
    Put32(p + 4, static_cast<DWORD>(v >> 32));
}
// The first three fields are little-endian numbers and the last eight bytes plain bytes, so only
// the former go through the byte order helpers.
GUID GetGuid(const BYTE* p) {
    GUID g;
    g.Data1 = Le32(p);
    g.Data2 = Le16(p + 4);
    g.Data3 = Le16(p + 6);
    std::memcpy(g.Data4, p + 8, 8);
    return g;
}
void PutGuid(BYTE* p, const GUID& g) {
    Put32(p, g.Data1);
    Put16(p + 4, g.Data2);
    Put16(p + 6, g.Data3);
    std::memcpy(p + 8, g.Data4, 8);
}
FILETIME GetTime(const BYTE* p) { return FILETIME{Le32(p), Le32(p + 4)}; }
void PutTime(BYTE* p, const FILETIME& t) {
    Put32(p, t.dwLowDateTime);
    Put32(p + 4, t.dwHighDateTime);
}

// Adding the remainder test instead of b - 1 to a keeps the sum from overflowing near the top of
// the range; CeilDiv(513, 512) is 1 + 1 = 2.
ULONGLONG CeilDiv(ULONGLONG a, ULONGLONG b) { return a / b + (a % b != 0); }

// Marks visited sectors; a revisit is a loop in a chain.
class Visited {
public:
    // One bit per unit in 64-bit words: 100 units need (100 + 63) / 64 = 2 words. TestAndSet does
    // not check its argument, so callers test the range first.
    explicit Visited(std::size_t count) : m_bits((count + 63) / 64, 0) {}
    bool TestAndSet(DWORD k) {
        auto& word = m_bits[k / 64];
        const std::uint64_t bit = std::uint64_t{1} << (k % 64);
        if (word & bit) return true;
        word |= bit;
        return false;
    }

private:
    std::vector<std::uint64_t> m_bits;
};

}  // namespace

// Load does not apply this check, so a tree read from a file may hold names that are refused here.
bool IsValidNewName(std::u16string_view name) {
    if (name.empty() || name.size() > static_cast<std::size_t>(kMaxNameUnits)) return false;
    for (char16_t c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c == u'!') return false;
    return true;
}

FILETIME CurrentFileTime() {
    using namespace std::chrono;
    // Both clocks are brought to units of 100 ns. system_clock counts from 1970 and FILETIME from
    // 1601; the constant added below is the distance, 11644473600 seconds.
    const auto since1970 = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
    const ULONGLONG t = static_cast<ULONGLONG>(since1970) + 116444736000000000ULL;
    return FILETIME{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
}

// ---------------------------------------------------------------------------
// Tree

std::shared_ptr<Node> DeepCopy(const Node& node) {
    // The content pointer is shared, not its bytes duplicated, so a copied stream reads the same
    // Content as the original. The detached mark is not carried over.
    auto copy = std::make_shared<Node>();
    copy->name = node.name;
    copy->storage = node.storage;
    copy->clsid = node.clsid;
    copy->stateBits = node.stateBits;
    copy->created = node.created;
    copy->modified = node.modified;
    copy->content = node.content;
    for (const auto& [name, child] : node.children) {
        auto made = DeepCopy(*child);
        const Node* raw = made.get();
        // The source map is already in name order, so each child goes in at the end without a
        // search. raw still reaches the node's name while made gives up its pointer in the same
        // call.
        copy->children.emplace_hint(copy->children.end(), raw->name, std::move(made));
    }
    return copy;
}

void Detach(Node& node) {
    // The whole subtree is marked, not only its top, so that a holder of a node deep inside can
    // tell from that node alone.
    node.detached = true;
    for (auto& [name, child] : node.children) Detach(*child);
}

// ---------------------------------------------------------------------------
// Content

void Repoint(Content& content, std::shared_ptr<Image> image, DWORD start, bool mini) {
    // From here on the bytes come from the image. The old chain belongs to the old image and must
    // go, or Read would fetch the wrong sectors. size is left alone, so the new chain has to hold
    // the same number of bytes.
    content.image = std::move(image);
    content.start = start;
    content.mini = mini;
    content.bytes.clear();
    content.bytes.shrink_to_fit();
    content.m_chain.clear();
    content.m_resolved = false;
}

HRESULT Content::Resolve() {
    // The chain is walked once and then kept. A failure is not remembered, so the next Read tries
    // again.
    if (m_resolved) return S_OK;
    const HRESULT hr = image->ResolveChain(start, size, mini, m_chain);
    if (FAILED(hr)) return hr;
    m_resolved = true;
    return S_OK;
}

HRESULT Content::Read(ULONGLONG offset, void* buffer, ULONG count, ULONG* read) {
    if (read) *read = 0;
    // Reading at or past the end succeeds with *read at 0. A read across the end is cut: size 100,
    // offset 90 and count 20 give n = 10.
    if (offset >= size || count == 0) return S_OK;
    const auto n = static_cast<ULONG>(std::min<ULONGLONG>(count, size - offset));
    // Without an image the content lives in bytes, which must then hold at least size bytes.
    if (!image) {
        std::memcpy(buffer, bytes.data() + offset, n);
    } else {
        HRESULT hr = Resolve();
        if (SUCCEEDED(hr)) hr = image->ReadChain(m_chain, mini, offset, buffer, n);
        if (FAILED(hr)) return hr;
    }
    // Set last, so a failed read reports 0 even when part of the buffer has been filled.
    if (read) *read = n;
    return S_OK;
}

// ---------------------------------------------------------------------------
// Reading

Image::~Image() {
    // Balances the AddRef in Open. Contents hold the image by shared_ptr, so the byte array stays
    // referenced at least until the last of them is repointed or destroyed.
    if (m_bytes) m_bytes->Release();
}

HRESULT Image::ReadFileAt(ULONGLONG offset, BYTE* buffer, ULONG count) const {
    ULONG got = 0;
    const HRESULT hr = m_bytes->ReadAt(ULARGE_INTEGER{.QuadPart = offset}, buffer, count, &got);
    if (FAILED(hr)) return hr;
    // The last sector of a file may be cut short; what is missing reads as 0.
    if (got < count) std::memset(buffer + got, 0, count - got);
    return S_OK;
}

HRESULT Image::ReadSector(DWORD sector, BYTE* buffer) const { return ReadSectors(&sector, 1, buffer); }

HRESULT Image::ReadSectors(const DWORD* sectors, std::size_t count, BYTE* buffer) const {
    // Sectors that follow each other in the file are read in one call.
    const std::size_t maxRun = kMaxRunBytes / m_sectorSize;
    // k is the start of a run and n its length: sectors 5, 6, 7, 9 become one read of three
    // sectors and one of a single sector.
    for (std::size_t k = 0; k < count;) {
        if (sectors[k] >= m_fileSectors) return STG_E_DOCFILECORRUPT;
        std::size_t n = 1;
        while (k + n < count && n < maxRun && sectors[k + n] == static_cast<ULONGLONG>(sectors[k]) + n) ++n;
        // The header takes up one whole sector in front of sector 0, hence the + 1: with 512-byte
        // sectors, sector 5 starts at (5 + 1) * 512 = 3072.
        const HRESULT hr = ReadFileAt((static_cast<ULONGLONG>(sectors[k]) + 1) * m_sectorSize,
                                      buffer + k * m_sectorSize, static_cast<ULONG>(n * m_sectorSize));
        if (FAILED(hr)) return hr;
        k += n;
    }
    return S_OK;
}

HRESULT Image::ReadTable(const std::vector<DWORD>& sectors, std::vector<DWORD>& table) const {
    const ULONG perSector = m_sectorSize / 4;
    const std::size_t piece = kMaxRunBytes / m_sectorSize;
    table.resize(sectors.size() * perSector);
    // Reading in pieces keeps this buffer within kMaxRunBytes however long the table is. k and
    // piece count sectors while table counts entries, so the output position below is k *
    // perSector.
    std::vector<BYTE> raw(std::min(sectors.size(), piece) * m_sectorSize);
    for (std::size_t k = 0; k < sectors.size(); k += piece) {
        const std::size_t n = std::min(piece, sectors.size() - k);
        const HRESULT hr = ReadSectors(sectors.data() + k, n, raw.data());
        if (FAILED(hr)) return hr;
        DWORD* out = table.data() + k * perSector;
        for (std::size_t e = 0; e < n * perSector; ++e) out[e] = Le32(raw.data() + 4 * e);
    }
    return S_OK;
}

HRESULT Image::WalkToEnd(DWORD start, std::vector<DWORD>& chain) const {
    chain.clear();
    // Either value in a start field stands for an empty chain, which is a success; callers that
    // need at least one sector check for that themselves, as Load does for the directory.
    if (start == ENDOFCHAIN || start == FREESECT) return S_OK;
    Visited seen(m_fileSectors);
    DWORD s = start;
    while (s != ENDOFCHAIN) {
        // A special value such as FREESECT in mid-chain is larger than any sector number and fails
        // the range tests. The visited test comes last because it needs a number in range; it ends
        // a looping chain after at most one pass over the file's sectors.
        if (s >= m_fileSectors || s >= m_fat.size() || seen.TestAndSet(s)) return STG_E_DOCFILECORRUPT;
        chain.push_back(s);
        s = m_fat[s];
    }
    return S_OK;
}

namespace {

// The `needed` entries of a chain through `table` from `start`, as runs;
// every entry must lie below `limit`, and none may repeat.
HRESULT WalkTable(const std::vector<DWORD>& table, std::size_t limit, DWORD start, ULONGLONG needed, Chain& chain) {
    // More units than there are entries cannot all be distinct. Refusing them here also bounds the
    // work below by limit, whatever size the directory claims.
    if (needed > limit) return STG_E_DOCFILECORRUPT;
    try {
        // A chain whose runs go forward cannot revisit a unit; others are checked.
        bool forward = true;
        DWORD s = start;
        for (ULONGLONG k = 0; k < needed;) {
            if (s >= limit) return STG_E_DOCFILECORRUPT;
            // Where the run from s ends, found by comparing entries with the
            // values a run holds rather than by following them one by one.
            const ULONGLONG stop = std::min<ULONGLONG>(limit, s + (needed - k));
            // Example with needed = 4, start = 3 and a limit of 16: table[3] = 4, table[4] = 5 and
            // table[5] = 9 give the runs {0, 3, 3} and {3, 9, 1}, each being the position in the
            // chain, the first unit and the count.
            ULONGLONG last = s;
            while (last + 1 < stop && table[last] == last + 1) ++last;
            const auto count = static_cast<DWORD>(last - s + 1);
            forward = forward && (chain.empty() || s >= chain.back().first + chain.back().count);
            chain.push_back({k, s, count});
            k += count;
            // After the last needed unit this link is not looked at, so a chain longer than the
            // stream's size is accepted.
            s = table[last];
        }
        if (forward) return S_OK;
        Visited seen(limit);
        for (const ChainRun& run : chain)
            for (DWORD u = 0; u < run.count; ++u)
                if (seen.TestAndSet(run.first + u)) return STG_E_DOCFILECORRUPT;
        return S_OK;
    } catch (const std::bad_alloc&) {
        // The chain is resolved from Content::Read, long after Open's own handler is gone, so
        // running out of memory has to become a status here.
        return STG_E_INSUFFICIENTMEMORY;
    }
}

}  // namespace

HRESULT Image::ResolveChain(DWORD start, ULONGLONG size, bool mini, Chain& chain) const {
    chain.clear();
    if (size == 0) return S_OK;
    const ULONG unit = mini ? kMiniSectorBytes : m_sectorSize;
    const ULONGLONG needed = CeilDiv(size, unit);
    if (mini) {
        // Load only recorded this fault; it surfaces now, when a small stream is first read.
        if (FAILED(m_miniStatus)) return m_miniStatus;
        // A mini sector needs an entry in the mini FAT and a place in the mini stream, so the
        // smaller count is the limit: a mini stream of two 512-byte sectors holds 16 mini sectors,
        // even if the mini FAT has 128 entries.
        const ULONGLONG available =
            std::min<ULONGLONG>(m_miniFat.size(), static_cast<ULONGLONG>(m_miniStream.size()) * m_sectorSize / unit);
        return WalkTable(m_miniFat, static_cast<std::size_t>(available), start, needed, chain);
    }
    return WalkTable(m_fat, std::min<std::size_t>(m_fileSectors, m_fat.size()), start, needed, chain);
}

HRESULT Image::ReadChain(const Chain& chain, bool mini, ULONGLONG offset, void* buffer, ULONG count) const {
    BYTE* out = static_cast<BYTE*>(buffer);
    const ULONG unit = mini ? kMiniSectorBytes : m_sectorSize;
    const ULONGLONG units = chain.empty() ? 0 : chain.back().at + chain.back().count;
    // Where a unit starts in the file; ResolveChain has checked that every
    // mini sector lies inside the mini stream.
    auto unitOffset = [&](ULONGLONG u) -> ULONGLONG {
        if (!mini) return (u + 1) * m_sectorSize;
        // Mini sectors are found through the sector list of the mini stream. With 512-byte
        // sectors, mini sector 10 gives at = 640, which is 128 bytes into the second sector of
        // that list.
        const ULONGLONG at = u * kMiniSectorBytes;
        return (static_cast<ULONGLONG>(m_miniStream[at / m_sectorSize]) + 1) * m_sectorSize + at % m_sectorSize;
    };
    while (count > 0) {
        const ULONGLONG index = offset / unit;
        const ULONG within = static_cast<ULONG>(offset % unit);
        if (index >= units) return STG_E_DOCFILECORRUPT;
        // upper_bound finds the first run that starts behind index, and the run before it holds
        // the unit. There is such a run: an empty chain has units = 0 and was refused above, and
        // the first run starts at 0.
        const auto run = std::prev(std::upper_bound(chain.begin(), chain.end(), index,
                                                    [](ULONGLONG i, const ChainRun& r) { return i < r.at; }));
        // The rest of the run is one read: sectors of a run follow each other
        // in the file, and mini sectors do while their sectors of the mini
        // stream do.
        const ULONGLONG first = run->first + (index - run->at);
        const ULONGLONG last = static_cast<ULONGLONG>(run->first) + run->count - 1;
        const ULONGLONG fileOffset = unitOffset(first) + within;
        // For ordinary sectors the span reaches the end of the run at once; for mini sectors it
        // starts with one unit and the loop adds those that are adjacent in the file. Taking off
        // within makes fileOffset + span a unit boundary, which is what the loop compares. As
        // within is below unit, span is at least 1 and each pass makes progress.
        ULONGLONG span = (mini ? 1 : last - first + 1) * unit - within;
        for (ULONGLONG u = first + 1; mini && span < count && u <= last && unitOffset(u) == fileOffset + span; ++u)
            span += unit;
        const auto length = static_cast<ULONG>(std::min<ULONGLONG>(count, span));
        const HRESULT hr = ReadFileAt(fileOffset, out, length);
        if (FAILED(hr)) return hr;
        out += length;
        offset += length;
        count -= length;
    }
    return S_OK;
}

HRESULT Image::ListFatSectors(const BYTE* header, std::vector<DWORD>& fatSectors) const {
    // 109 FAT sectors are listed in the header, the rest in the DIFAT chain;
    // the list ends at the first entry that names no sector. The header's
    // counts of FAT and DIFAT sectors only repeat what the lists say, and
    // some writers get them wrong: up to the FAT count, every listed sector
    // must lie in the file and the DIFAT chain must be sound; beyond it the
    // walk stops quietly at the first fault (Load then keeps only sectors
    // that the FAT marks as its own). More FAT sectors than the file has
    // sectors cannot all be distinct, and would make the table outgrow the file.
    const DWORD fatCount = Le32(header + 44);
    const ULONG perSector = m_sectorSize / 4;
    bool ended = false;
    auto take = [&](DWORD s) {
        const bool needed = fatSectors.size() < fatCount;
        // An entry above MAXREGSECT ends the list whatever the count says, so a file that lists
        // fewer FAT sectors than its header claims still passes this step.
        if (s > MAXREGSECT || (!needed && (s >= m_fileSectors || fatSectors.size() >= m_fileSectors))) {
            ended = true;
            return S_OK;
        }
        if (s >= m_fileSectors || fatSectors.size() >= m_fileSectors) return STG_E_DOCFILECORRUPT;
        fatSectors.push_back(s);
        return S_OK;
    };
    HRESULT hr = S_OK;
    for (DWORD k = 0; k < 109 && !ended && SUCCEEDED(hr); ++k) hr = take(Le32(header + 76 + 4 * k));
    if (FAILED(hr) || ended) return hr;
    Visited seen(m_fileSectors);
    std::vector<BYTE> sector(m_sectorSize);
    for (DWORD difat = Le32(header + 68); !ended && difat <= MAXREGSECT;) {
        const bool needed = fatSectors.size() < fatCount;
        if (difat >= m_fileSectors || seen.TestAndSet(difat)) return needed ? STG_E_DOCFILECORRUPT : S_OK;
        hr = ReadSector(difat, sector.data());
        if (FAILED(hr)) return hr;
        for (ULONG k = 0; k + 1 < perSector && !ended && SUCCEEDED(hr); ++k) hr = take(Le32(sector.data() + 4 * k));
        if (FAILED(hr)) return hr;
        // The last entry of a DIFAT sector links to the next one, and the others name FAT sectors:
        // 127 names and one link in 512 bytes.
        difat = Le32(sector.data() + m_sectorSize - 4);
    }
    return S_OK;
}

HRESULT Image::Open(ILockBytes* bytes, std::shared_ptr<Image>& image, std::shared_ptr<Node>& root,
                    std::vector<std::shared_ptr<Content>>* contents) {
    if (!bytes) return STG_E_INVALIDPOINTER;
    try {
        std::shared_ptr<Image> made(new Image);
        // Counted before Load runs, so that the destructor's Release is balanced on every way out,
        // a failed load included.
        bytes->AddRef();
        made->m_bytes = bytes;
        std::shared_ptr<Node> tree;
        const HRESULT hr = made->Load(bytes, tree, contents, made);
        if (FAILED(hr)) return hr;
        // The results are handed over only after a successful load, so a failure leaves image and
        // root as they were. contents is filled during the load and may already hold streams of a
        // failed one.
        image = std::move(made);
        root = std::move(tree);
        return S_OK;
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
}

// self is this same object as a shared_ptr, which each stream's Content copies to keep the image
// alive. The order of the steps is forced: the header gives the sector size, that size is needed
// to read the FAT, and the FAT gives the chains of the directory, mini FAT and mini stream.
HRESULT Image::Load(ILockBytes* bytes, std::shared_ptr<Node>& root, std::vector<std::shared_ptr<Content>>* contents,
                    const std::shared_ptr<Image>& self) {
    STATSTG st{};
    HRESULT hr = bytes->Stat(&st, STATFLAG_NONAME);
    if (FAILED(hr)) return hr;
    // The flag asks for no name, but one returned all the same belongs to the caller.
    if (st.pwcsName) CoTaskMemFree(st.pwcsName);
    m_fileSize = st.cbSize.QuadPart;

    BYTE header[kHeaderBytes] = {};
    ULONG got = 0;
    hr = bytes->ReadAt(ULARGE_INTEGER{.QuadPart = 0}, header, kHeaderBytes, &got);
    if (FAILED(hr)) return hr;
    // Bytes without the signature are no compound file at all and get a code of their own; a right
    // start followed by a short or inconsistent header gives STG_E_INVALIDHEADER.
    if (got < sizeof kSignature || std::memcmp(header, kSignature, sizeof kSignature) != 0)
        return STG_E_FILEALREADYEXISTS;
    if (got < kHeaderBytes) return STG_E_INVALIDHEADER;

    const WORD major = Le16(header + 26);
    const WORD shift = Le16(header + 30);
    if (Le16(header + 28) != 0xFFFE) return STG_E_INVALIDHEADER;
    // Version and sector size go together: 3 with 1 << 9 = 512 bytes, 4 with 1 << 12 = 4096.
    if (!((major == 3 && shift == 9) || (major == 4 && shift == 12))) return STG_E_INVALIDHEADER;
    if (Le16(header + 32) != 6 || Le32(header + 56) != kMiniStreamCutoff) return STG_E_INVALIDHEADER;
    m_sectorSize = 1u << shift;

    // Only what follows the header's sector is counted: 1600 bytes with 512-byte sectors leave
    // 1088, which makes 3 sectors, the last one cut short.
    const ULONGLONG dataBytes = m_fileSize > m_sectorSize ? m_fileSize - m_sectorSize : 0;
    // The cap keeps the count within a DWORD and makes every special value, all of them above
    // MAXREGSECT, fail a plain comparison with m_fileSectors.
    m_fileSectors = static_cast<DWORD>(std::min<ULONGLONG>(CeilDiv(dataBytes, m_sectorSize), ULONGLONG{MAXREGSECT} + 1));
    const ULONG perSector = m_sectorSize / 4;

    std::vector<DWORD> fatSectors;
    hr = ListFatSectors(header, fatSectors);
    if (FAILED(hr)) return hr;
    hr = ReadTable(fatSectors, m_fat);
    if (FAILED(hr)) return hr;
    // Sectors listed beyond the header's count are FAT sectors only while
    // the FAT read so far marks them as its own.
    const std::size_t listed = std::min<std::size_t>(Le32(header + 44), fatSectors.size());
    std::size_t kept = listed;
    // The sector's mark must lie in the table up to and including this very FAT sector, so none is
    // vouched for by a later one. With 128 entries per sector, the second FAT sector (kept = 1)
    // must have a number below 256.
    while (kept < fatSectors.size() && fatSectors[kept] < (kept + 1) * perSector && m_fat[fatSectors[kept]] == FATSECT)
        ++kept;
    // The entries of sectors not kept are cut off, so that no chain can run through them.
    m_fat.resize(kept * perSector);

    // Directory.
    std::vector<DWORD> dirChain;
    hr = WalkToEnd(Le32(header + 48), dirChain);
    if (FAILED(hr)) return hr;
    if (dirChain.empty()) return STG_E_DOCFILECORRUPT;
    const ULONG perDirSector = m_sectorSize / kDirEntryBytes;
    // The cap keeps NOSTREAM, which is above MAXREGSECT, from being a valid index. A 512-byte
    // sector holds four entries.
    const std::size_t entryCount = std::min<std::size_t>(dirChain.size() * perDirSector, std::size_t{MAXREGSECT} + 1);
    // Filled whole by the reads (a short file reads as zeros), so not cleared first.
    const auto dir = std::make_unique_for_overwrite<BYTE[]>(dirChain.size() * m_sectorSize);
    hr = ReadSectors(dirChain.data(), dirChain.size(), dir.get());
    if (FAILED(hr)) return hr;
    // There is no range check in here; descend compares an id with entryCount before it calls
    // this.
    auto entry = [&](DWORD id) { return dir.get() + static_cast<std::size_t>(id) * kDirEntryBytes; };
    const BYTE* rootEntry = entry(0);
    // Byte 66 is the entry's type: 5 for the root, which must be entry 0, 1 for a storage and 2
    // for a stream.
    if (rootEntry[66] != 5) return STG_E_DOCFILECORRUPT;
    auto entrySize = [&](const BYTE* e) {
        // Version 3 files may leave junk in the high half of the size.
        return major == 3 ? static_cast<ULONGLONG>(Le32(e + 120)) : Le64(e + 120);
    };

    // Mini FAT and mini stream: a fault here only fails reads of small streams.
    std::vector<DWORD> chain;
    m_miniStatus = WalkToEnd(Le32(header + 60), chain);
    if (SUCCEEDED(m_miniStatus)) m_miniStatus = ReadTable(chain, m_miniFat);
    if (SUCCEEDED(m_miniStatus)) m_miniStatus = WalkToEnd(Le32(rootEntry + 116), m_miniStream);
    // Only damage is put off until a small stream is read; any other failure, such as a read
    // error, ends the load.
    if (FAILED(m_miniStatus) && m_miniStatus != STG_E_DOCFILECORRUPT) return m_miniStatus;

    auto makeNode = [&](const BYTE* e) {
        auto node = std::make_shared<Node>();
        // The stored length is in bytes and includes the closing zero. It is capped at the 64
        // bytes of the field, and the name also ends at its first zero: "Data" with length 10
        // gives units = 4.
        const WORD nameBytes = std::min<WORD>(Le16(e + 64), 64);
        std::size_t units = 0;
        while (2 * units + 1 < nameBytes && Le16(e + 2 * units) != 0) ++units;
        node->name.resize(units);
        for (std::size_t k = 0; k < units; ++k) node->name[k] = static_cast<char16_t>(Le16(e + 2 * k));
        // Besides streams only the root and type 1 get here, since descend lets through no other
        // types.
        node->storage = e[66] != 2;
        if (node->storage) {
            node->clsid = GetGuid(e + 80);
            node->stateBits = Le32(e + 96);
            node->created = GetTime(e + 100);
            node->modified = GetTime(e + 108);
        } else {
            auto content = std::make_shared<Content>();
            content->size = entrySize(e);
            content->image = self;
            content->start = Le32(e + 116);
            // The size alone decides whether start is a mini sector or an ordinary sector.
            // WriteImage divides the streams by the same test, and the two must stay in step.
            content->mini = content->size < kMiniStreamCutoff;
            if (contents) contents->push_back(content);
            node->content = std::move(content);
        }
        return node;
    };

    root = makeNode(rootEntry);
    Visited seen(entryCount);
    seen.TestAndSet(0);
    struct Pending {
        Node* storage;
        DWORD child;
        int depth;
    };
    // A bad sibling link (out of range, to an entry that is neither stream
    // nor storage, or to one reached before) loses only the entries behind
    // it, which then answer "not found"; a storage whose child link is bad
    // fails the file, since none of its contents could be trusted.
    struct Link {
        DWORD id;
        bool sibling;
    };
    std::vector<Pending> storages{{root.get(), Le32(rootEntry + 76), 0}};
    // The sibling tree is walked with a stack on the heap, because a file may string thousands of
    // entries along one side and recursion would go just as deep.
    std::vector<DWORD> stack, level;
    std::vector<std::shared_ptr<Node>> nodes;
    // Pushes the entry of link and the left spine below it.
    auto descend = [&](Link link) {
        // Only the first link can be a child link, whose fault fails the load; the left links
        // followed after it are sibling links, so a fault there just ends the spine.
        for (; link.id != NOSTREAM; link = Link{Le32(entry(link.id) + 68), true}) {
            const DWORD id = link.id;
            const bool usable = id < entryCount && (entry(id)[66] == 1 || entry(id)[66] == 2) && !seen.TestAndSet(id);
            if (!usable) return link.sibling ? S_OK : STG_E_DOCFILECORRUPT;
            stack.push_back(id);
        }
        return S_OK;
    };
    while (!storages.empty()) {
        const Pending p = storages.back();
        storages.pop_back();
        // The storage's entries in tree order, which a sound file keeps
        // sorted: then the level is built in order, without a search per entry.
        stack.clear();
        level.clear();
        hr = descend(Link{p.child, false});
        // In-order walk. If child 2 has 1 on its left and 3 on its right, descend pushes 2 and 1;
        // popping gives 1, then 2, whose right link pushes 3, and level becomes 1, 2, 3.
        while (SUCCEEDED(hr) && !stack.empty()) {
            const DWORD id = stack.back();
            stack.pop_back();
            level.push_back(id);
            hr = descend(Link{Le32(entry(id) + 72), true});
        }
        if (FAILED(hr)) return hr;
        nodes.clear();
        bool sorted = true;
        for (const DWORD id : level) {
            nodes.push_back(makeNode(entry(id)));
            // The comparison is strict, so equal names also clear sorted and take the searching
            // path below, where emplace refuses the second one.
            sorted = sorted && (nodes.size() == 1 || CompareNames(nodes[nodes.size() - 2]->name, nodes.back()->name) < 0);
        }
        auto& children = p.storage->children;
        for (std::size_t k = 0; k < level.size(); ++k) {
            Node* raw = nodes[k].get();
            // Two entries of one name cannot both be reached by name; the
            // first in tree order is kept.
            if (sorted) {
                children.emplace_hint(children.end(), raw->name, std::move(nodes[k]));
            } else if (!children.emplace(raw->name, std::move(nodes[k])).second) {
                // The dropped entry's children are never queued. raw must not be used from here
                // on, as its node may be gone after the failed insertion.
                continue;
            }
            const DWORD child = Le32(entry(level[k]) + 76);
            if (raw->storage) {
                // The root has depth 0, so the deepest storage accepted is at kMaxNesting - 1.
                // DeepCopy and Detach recurse once per level, and the limit bounds their stack use
                // on a loaded tree.
                if (p.depth + 1 >= kMaxNesting) return STG_E_DOCFILECORRUPT;
                storages.push_back({raw, child, p.depth + 1});
            } else if (child != NOSTREAM && child != 0) {
                // A stream has no children. 0 passes like NOSTREAM, since entry 0 is the root and
                // can be nobody's child.
                return STG_E_DOCFILECORRUPT;
            }
        }
    }
    return S_OK;
}

// ---------------------------------------------------------------------------
// Writing

namespace {

// Sequential writes to a byte array, in large pieces.
class Sink {
public:
    explicit Sink(ILockBytes* bytes) : m_bytes(bytes) { m_buffer.reserve(kPiece); }
    HRESULT Put(const void* data, std::size_t count) {
        const BYTE* p = static_cast<const BYTE*>(data);
        while (count > 0) {
            // Data is cut where the buffer fills up: with room for 10 bytes, a Put of 512 adds 10,
            // drains and then keeps the other 502.
            const std::size_t n = std::min(count, kPiece - m_buffer.size());
            m_buffer.insert(m_buffer.end(), p, p + n);
            p += n;
            count -= n;
            if (m_buffer.size() == kPiece) {
                const HRESULT hr = Drain();
                if (FAILED(hr)) return hr;
            }
        }
        return S_OK;
    }
    HRESULT Zeros(std::size_t count) {
        static const BYTE zeros[4096] = {};
        while (count > 0) {
            const std::size_t n = std::min(count, sizeof zeros);
            const HRESULT hr = Put(zeros, n);
            if (FAILED(hr)) return hr;
            count -= n;
        }
        return S_OK;
    }
    HRESULT Drain() {
        std::size_t done = 0;
        while (done < m_buffer.size()) {
            ULONG written = 0;
            const HRESULT hr = m_bytes->WriteAt(ULARGE_INTEGER{.QuadPart = m_offset}, m_buffer.data() + done,
                                                static_cast<ULONG>(m_buffer.size() - done), &written);
            if (FAILED(hr)) return hr;
            // WriteAt may take only part of the data, so the loop goes on from done. A success
            // with nothing written would repeat forever and is made an error.
            if (written == 0) return STG_E_WRITEFAULT;
            done += written;
            m_offset += written;
        }
        m_buffer.clear();
        return S_OK;
    }
    // Counts what has been accepted, whether written or still buffered, so after the last Drain it
    // is the length of the image.
    ULONGLONG offset() const { return m_offset + m_buffer.size(); }

private:
    static constexpr std::size_t kPiece = std::size_t{1} << 20;
    ILockBytes* m_bytes;
    std::vector<BYTE> m_buffer;
    ULONGLONG m_offset = 0;
};

// A directory entry in the making. Its index in the vector is its number in the file, and left,
// right and child are such indices. start is a mini sector or a sector depending on size, and the
// two kinds are assigned in different passes of WriteImage.
struct OutEntry {
    const Node* node;
    DWORD left = NOSTREAM, right = NOSTREAM, child = NOSTREAM;
    bool red = false;
    DWORD start = ENDOFCHAIN;
    ULONGLONG size = 0;
};

// A balanced tree over entries [first, first + count) in name order: the
// middle is the root; the nodes of the one partial level are red.
DWORD BuildTree(std::vector<OutEntry>& out, DWORD first, DWORD lo, DWORD hi, int depth, int redDepth) {
    if (lo >= hi) return NOSTREAM;
    // lo and hi are positions among the siblings, and first turns them into directory indices.
    // Three siblings from first = 1 have mid = 1, so entry 2 is the root with 1 and 3 below it.
    const DWORD mid = lo + (hi - lo) / 2;
    OutEntry& e = out[first + mid];
    e.red = depth == redDepth;
    const DWORD left = BuildTree(out, first, lo, mid, depth + 1, redDepth);
    const DWORD right = BuildTree(out, first, mid + 1, hi, depth + 1, redDepth);
    out[first + mid].left = left;
    out[first + mid].right = right;
    return first + mid;
}

int RedDepth(std::size_t count) {
    // Halving fills every level but the last, so making that one red leaves the same number of
    // black nodes on each path. Five entries give n1 = 6 and level 2: depths 0 and 1 hold three
    // entries, and the other two are red.
    const std::size_t n1 = count + 1;
    if ((n1 & (n1 - 1)) == 0) return -1;  // a perfect tree: all black
    int level = 0;
    while ((std::size_t{2} << level) <= n1) ++level;
    return level;
}

}  // namespace

// The plan comes first because the FAT, written near the front, needs all sector numbers; the
// writes must then follow the planned layout exactly, since the Sink never seeks. bytes must not
// be an array that the contents still read from, as its front is overwritten before they are
// fetched. placements is filled before the first write and counts only if the call succeeds.
HRESULT WriteImage(const Node& root, ULONG sectorSize, ILockBytes* bytes, std::vector<Placement>& placements) {
    if (sectorSize != 512 && sectorSize != 4096) return STG_E_INVALIDPARAMETER;
    try {
        const bool v4 = sectorSize == 4096;
        const ULONG perSector = sectorSize / 4;

        // Directory entries: the root, then each storage's children in a row.
        std::vector<OutEntry> out;
        out.push_back({&root});
        // out grows during the loop, hence the index instead of an iterator and the copied node
        // pointer. Appended storages get their turn later, so the entries end up breadth first
        // with the root at 0.
        for (std::size_t k = 0; k < out.size(); ++k) {
            const Node* node = out[k].node;
            if (!node->storage || node->children.empty()) continue;
            if (out.size() + node->children.size() > MAXREGSECT) return STG_E_DOCFILETOOLARGE;
            const DWORD first = static_cast<DWORD>(out.size());
            // The map's name order passes into the row, and BuildTree relies on it to make a
            // search tree.
            for (const auto& [name, child] : node->children) out.push_back({child.get()});
            const auto count = static_cast<DWORD>(node->children.size());
            out[k].child = BuildTree(out, first, 0, count, 0, RedDepth(count));
        }

        // Streams: small ones into the mini stream, the others after it.
        ULONGLONG miniUnits = 0, dataSectors = 0;
        for (auto& e : out) {
            if (e.node->storage) continue;
            e.size = e.node->content ? e.node->content->size : 0;
            // Load uses only the low 32 bits of a version 3 size, so a larger stream could not be
            // read back whole.
            if (!v4 && e.size > 0xFFFFFFFFull) return STG_E_DOCFILETOOLARGE;
            if (e.size == 0) continue;
            if (e.size < kMiniStreamCutoff) {
                // Mini sectors are given out in directory order, and the loop that writes the
                // small streams must go in the same order. A stream of 100 bytes takes two.
                e.start = static_cast<DWORD>(miniUnits);
                miniUnits += CeilDiv(e.size, kMiniSectorBytes);
            } else {
                dataSectors += CeilDiv(e.size, sectorSize);
            }
        }
        const ULONGLONG dirSectors = CeilDiv(out.size() * kDirEntryBytes, sectorSize);
        const ULONGLONG miniFatSectors = CeilDiv(miniUnits * 4, sectorSize);
        const ULONGLONG miniStreamSectors = CeilDiv(miniUnits * kMiniSectorBytes, sectorSize);
        const ULONGLONG body = dirSectors + miniFatSectors + miniStreamSectors + dataSectors;
        ULONGLONG fatSectors = 0, difatSectors = 0;
        // The FAT also maps its own sectors and those of the DIFAT, so the counts are recomputed
        // until they settle. With 512-byte sectors and a body of 128, a total of 128 gives 1 FAT
        // sector, 129 then gives 2, and 130 gives 2 again.
        for (;;) {
            const ULONGLONG total = body + fatSectors + difatSectors;
            const ULONGLONG fat = CeilDiv(total, perSector);
            const ULONGLONG difat = fat > 109 ? CeilDiv(fat - 109, perSector - 1) : 0;
            if (fat == fatSectors && difat == difatSectors) break;
            fatSectors = fat;
            difatSectors = difat;
        }
        const ULONGLONG totalSectors = body + fatSectors + difatSectors;
        if (totalSectors > MAXREGSECT) return STG_E_DOCFILETOOLARGE;

        // Layout: FAT, DIFAT, directory, mini FAT, mini stream, streams.
        const DWORD firstDifat = static_cast<DWORD>(fatSectors);
        const DWORD firstDir = firstDifat + static_cast<DWORD>(difatSectors);
        const DWORD firstMiniFat = firstDir + static_cast<DWORD>(dirSectors);
        const DWORD firstMiniStream = firstMiniFat + static_cast<DWORD>(miniFatSectors);
        DWORD next = firstMiniStream + static_cast<DWORD>(miniStreamSectors);

        // Entries past the last sector in use keep FREESECT, as the FAT fills whole sectors.
        std::vector<DWORD> fat(static_cast<std::size_t>(fatSectors * perSector), FREESECT);
        // Links count sectors in a row: chain(7, 3) sets fat[7] = 8, fat[8] = 9 and fat[9] =
        // ENDOFCHAIN. A count of 0 writes nothing.
        auto chain = [&](DWORD first, ULONGLONG count) {
            for (ULONGLONG k = 0; k < count; ++k) fat[first + k] = k + 1 < count ? static_cast<DWORD>(first + k + 1) : ENDOFCHAIN;
        };
        for (DWORD k = 0; k < fatSectors; ++k) fat[k] = FATSECT;
        for (DWORD k = 0; k < difatSectors; ++k) fat[firstDifat + k] = DIFSECT;
        chain(firstDir, dirSectors);
        chain(firstMiniFat, miniFatSectors);
        chain(firstMiniStream, miniStreamSectors);
        std::vector<DWORD> miniFat(static_cast<std::size_t>(miniFatSectors * perSector), FREESECT);
        for (auto& e : out) {
            if (e.node->storage || e.size == 0) continue;
            if (e.size < kMiniStreamCutoff) {
                const ULONGLONG units = CeilDiv(e.size, kMiniSectorBytes);
                for (ULONGLONG k = 0; k < units; ++k)
                    miniFat[e.start + k] = k + 1 < units ? static_cast<DWORD>(e.start + k + 1) : ENDOFCHAIN;
            } else {
                // Large streams follow one another from next in directory order, the order in
                // which the last loop writes them.
                e.start = next;
                const ULONGLONG count = CeilDiv(e.size, sectorSize);
                chain(next, count);
                next += static_cast<DWORD>(count);
            }
            // Empty streams were skipped above and get no placement. content is not null here,
            // because a size above 0 was taken from it.
            placements.push_back({e.node->content.get(), e.start, e.size < kMiniStreamCutoff});
        }

        // Header.
        std::vector<BYTE> head(sectorSize, 0);
        std::memcpy(head.data(), kSignature, sizeof kSignature);
        Put16(&head[24], 0x003E);
        Put16(&head[26], v4 ? 4 : 3);
        Put16(&head[28], 0xFFFE);
        Put16(&head[30], v4 ? 12 : 9);
        Put16(&head[32], 6);
        Put32(&head[40], v4 ? static_cast<DWORD>(dirSectors) : 0);
        Put32(&head[44], static_cast<DWORD>(fatSectors));
        Put32(&head[48], firstDir);
        Put32(&head[56], kMiniStreamCutoff);
        Put32(&head[60], miniFatSectors ? firstMiniFat : ENDOFCHAIN);
        Put32(&head[64], static_cast<DWORD>(miniFatSectors));
        Put32(&head[68], difatSectors ? firstDifat : ENDOFCHAIN);
        Put32(&head[72], static_cast<DWORD>(difatSectors));
        // The FAT occupies sectors 0 to fatSectors - 1, so entry k is simply k. The first FREESECT
        // ends the list for ListFatSectors.
        for (DWORD k = 0; k < 109; ++k) Put32(&head[76 + 4 * k], k < fatSectors ? k : FREESECT);

        Sink sink(bytes);
        // hr is shared by the lambdas and loops below: after a failure each remaining step is
        // passed over and the first error is returned.
        HRESULT hr = sink.Put(head.data(), head.size());
        std::vector<BYTE> buffer(sectorSize);
        auto putTable = [&](const std::vector<DWORD>& table) {
            // Both tables were sized in whole sectors, so table[k + e] stays inside them.
            for (std::size_t k = 0; k < table.size() && SUCCEEDED(hr); k += perSector) {
                for (ULONG e = 0; e < perSector; ++e) Put32(&buffer[4 * e], table[k + e]);
                hr = sink.Put(buffer.data(), sectorSize);
            }
        };
        if (SUCCEEDED(hr)) putTable(fat);
        for (DWORD k = 0; k < difatSectors && SUCCEEDED(hr); ++k) {
            for (ULONG e = 0; e + 1 < perSector; ++e) {
                // The DIFAT goes on where the header's list stops: with 512-byte sectors, k = 0
                // starts at FAT sector 109 and k = 1 at 109 + 127 = 236.
                const ULONGLONG index = 109 + static_cast<ULONGLONG>(k) * (perSector - 1) + e;
                Put32(&buffer[4 * e], index < fatSectors ? static_cast<DWORD>(index) : FREESECT);
            }
            Put32(&buffer[sectorSize - 4], k + 1 < difatSectors ? firstDifat + k + 1 : ENDOFCHAIN);
            hr = sink.Put(buffer.data(), sectorSize);
        }

        // Directory; the free entries that fill the last sector have no links.
        const ULONGLONG miniBytes = miniUnits * kMiniSectorBytes;
        for (std::size_t k = 0; k < dirSectors * (sectorSize / kDirEntryBytes) && SUCCEEDED(hr); ++k) {
            BYTE e[kDirEntryBytes] = {};
            Put32(e + 68, NOSTREAM);
            Put32(e + 72, NOSTREAM);
            Put32(e + 76, NOSTREAM);
            if (k < out.size()) {
                const OutEntry& o = out[k];
                const Node& n = *o.node;
                const std::u16string name = k == 0 && n.name.empty() ? u"Root Entry" : n.name.substr(0, kMaxNameUnits);
                for (std::size_t c = 0; c < name.size(); ++c) Put16(e + 2 * c, name[c]);
                // The length is in bytes and counts the closing zero, which comes from e being
                // zero-filled: "Data" gives 2 * 5 = 10.
                Put16(e + 64, static_cast<WORD>(2 * (name.size() + 1)));
                e[66] = k == 0 ? 5 : (n.storage ? 1 : 2);
                e[67] = o.red ? 0 : 1;
                Put32(e + 68, o.left);
                Put32(e + 72, o.right);
                Put32(e + 76, o.child);
                if (n.storage) {
                    PutGuid(e + 80, n.clsid);
                    Put32(e + 96, n.stateBits);
                    PutTime(e + 100, n.created);
                    PutTime(e + 108, n.modified);
                }
                if (k == 0) {
                    // The root entry has no stream of its own; its start and size describe the
                    // mini stream, which Load finds through the same field.
                    Put32(e + 116, miniBytes ? firstMiniStream : ENDOFCHAIN);
                    Put64(e + 120, miniBytes);
                } else if (!n.storage) {
                    Put32(e + 116, o.start);
                    Put64(e + 120, o.size);
                }
            }
            hr = sink.Put(e, sizeof e);
        }
        if (SUCCEEDED(hr)) putTable(miniFat);

        // Stream bytes, each padded to its unit.
        std::vector<BYTE> piece(std::size_t{1} << 20);
        auto putStream = [&](const OutEntry& e, ULONG unit) {
            ULONGLONG done = 0;
            while (done < e.size && SUCCEEDED(hr)) {
                const auto n = static_cast<ULONG>(std::min<ULONGLONG>(piece.size(), e.size - done));
                ULONG got = 0;
                hr = e.node->content->Read(done, piece.data(), n, &got);
                // A content that yields less than its size would shift everything behind it away
                // from the planned sectors.
                if (SUCCEEDED(hr) && got != n) hr = STG_E_READFAULT;
                if (SUCCEEDED(hr)) hr = sink.Put(piece.data(), n);
                done += n;
            }
            // 100 bytes in units of 64 leave a remainder of 36, so 28 zeros bring the stream to
            // 128.
            if (SUCCEEDED(hr) && e.size % unit) hr = sink.Zeros(unit - e.size % unit);
        };
        for (const auto& e : out)
            if (!e.node->storage && e.size > 0 && e.size < kMiniStreamCutoff) putStream(e, kMiniSectorBytes);
        // The small streams together form the mini stream, which must itself end on a sector
        // boundary for the large streams to start where planned: three mini sectors make 192
        // bytes, and 320 zeros fill up 512.
        if (SUCCEEDED(hr) && miniBytes % sectorSize) hr = sink.Zeros(sectorSize - miniBytes % sectorSize);
        for (const auto& e : out)
            if (!e.node->storage && e.size >= kMiniStreamCutoff) putStream(e, sectorSize);
        if (SUCCEEDED(hr)) hr = sink.Drain();
        // Cuts off what a longer earlier content of the byte array would leave behind the image.
        // It comes after Drain, when the buffered tail has been written.
        if (SUCCEEDED(hr)) hr = bytes->SetSize(ULARGE_INTEGER{.QuadPart = sink.offset()});
        return hr;
    } catch (const std::bad_alloc&) {
        return STG_E_INSUFFICIENTMEMORY;
    }
}

}  // namespace qmdl::cfb
