// Damaged documents of every kind and form, read through the reader API: the
// parts, assemblies and drawings (with the part they name beside them) as
// compound files and zip containers, their streams plain and "__ZLB", cut at
// many points, with sectors swapped, with damaged blocks, with version nodes
// missing, with huge counts planted in their display lists and stated by each
// kind of record that stores one, and with huge counts, sizes and offsets and
// looping chains in the container's own records. Each answers a
// result code; the sanitizer presets see any fault. Outside the sanitizers the
// table is read again in a child process whose address space is capped at
// 1 GiB, with a few seconds per document: no document of a few kilobytes may
// ask for more or hang.
//
// And a read leaves the document alone: its bytes, its modification time and
// its folder are the same afterwards.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "api/reader.h"
#include "fixtures/api_walk.h"
#include "fixtures/assembly_document.h"
#include "fixtures/drawing_document.h"
#include "fixtures/part_document.h"
#include "fixtures/zip_image.h"
#include "support/part_document_checks.h"

namespace qmdl {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers reserve terabytes of shadow memory: no cap on the address
// space can be set under them.
constexpr bool kCapInChild = false;
#else
constexpr bool kCapInChild = true;
#endif

// Set in the child that reads the table under the cap.
constexpr const char* kChildVariable = "QMDL_DAMAGED_DOCUMENTS_CHILD";
constexpr rlim_t kAddressSpaceCap = rlim_t{1} << 30;
// A document that takes longer hangs: the alarm ends the process, naming it.
// The sanitizers read some ten times slower.
constexpr unsigned kSecondsPerDocument = kCapInChild ? 10 : 60;
constexpr std::size_t kSectorSize = 512;

using fixtures::Bytes;
using fixtures::DocumentBuilder;
using fixtures::StreamForm;
using test::Container;
using test::Form;

enum class Kind { part, assembly, drawing };

const char* ExtensionOf(Kind kind) {
    return kind == Kind::part ? ".kvtprt" : kind == Kind::assembly ? ".kvtasm" : ".kvtdrw";
}

// The part the drawings name, written sound beside them; a copy cut short,
// and a name no file has.
constexpr const char16_t* kNamedPart = u"named.kvtprt";
constexpr const char16_t* kCutNamedPart = u"cut-named.kvtprt";
constexpr const char16_t* kAbsentPart = u"absent.kvtprt";

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// Changes to a document's fields before it is written, for its kind.
struct FieldChanges {
    std::function<void(fixtures::PartDocumentFields&)> part = [](fixtures::PartDocumentFields&) {};
    std::function<void(fixtures::AssemblyDocumentFields&)> assembly = [](fixtures::AssemblyDocumentFields&) {};
    std::function<void(fixtures::DrawingDocumentFields&)> drawing = [](fixtures::DrawingDocumentFields&) {};
};

DocumentBuilder SoundDocument(Kind kind, StreamForm stream, const char16_t* namedPart = kNamedPart,
                              const FieldChanges& changes = {}) {
    switch (kind) {
    case Kind::part: {
        fixtures::PartDocumentFields f = fixtures::SamplePart();
        f.form = stream;
        changes.part(f);
        return fixtures::PartDocument(f);
    }
    case Kind::assembly: {
        fixtures::AssemblyDocumentFields f = fixtures::SampleAssembly();
        f.form = stream;
        changes.assembly(f);
        return fixtures::AssemblyDocument(f);
    }
    case Kind::drawing: {
        fixtures::ModelRefFields part;
        part.path = namedPart;
        part.external = 1;
        fixtures::DrawingDocumentFields f = fixtures::SampleDrawing(8000, {part});
        f.form = stream;
        changes.drawing(f);
        return fixtures::DrawingDocument(f);
    }
    }
    return DocumentBuilder{};
}

// Counts near 2^31 stated by the records that store one, instead of what
// follows them.
constexpr std::int32_t kHugeCount = 0x7FFFFFF0;

// An item list, a pixel stream or an object array that states a count
// near 2^31 and holds a few bytes.
Bytes HugeCountForm() {
    fixtures::ArchiveWriter w;
    w.count(kHugeCount).u32(0x1011).i32(17);
    return w.bytes();
}

// An array that states a count near 2^31 and holds two elements of size.
fixtures::DynArrayFields HugeArray(std::uint32_t size) {
    fixtures::DynArrayFields a = fixtures::RawArray(size, 2);
    a.count = kHugeCount;
    return a;
}

fixtures::FaceRecordFields* FirstFace(fixtures::PartFields& part) {
    if (part.bodies.empty() || part.bodies[0].fields.faces.empty()) return nullptr;
    return &part.bodies[0].fields.faces[0].fields.record;
}

// Every polyline of a bucket's lists states a huge point count.
void HugePolyCounts(fixtures::BucketFields& bucket) {
    for (auto& list : bucket.lists)
        for (fixtures::PolyFields& poly : list) poly.storedCount = kHugeCount;
}

// The face arrays of a part: a huge count, elements of a huge size, a huge
// strip count, huge texture coordinates.
template <class Fields, class Add>
void AddHugeFaceCounts(Add& add, const std::string& where, fixtures::PartFields* (*partOf)(Fields&)) {
    const auto face = [partOf](void (*change)(fixtures::FaceRecordFields&)) {
        return [partOf, change](Fields& f) {
            if (fixtures::PartFields* part = partOf(f))
                if (fixtures::FaceRecordFields* r = FirstFace(*part)) change(*r);
        };
    };
    add(where + "vertex-count", face([](fixtures::FaceRecordFields& r) { r.vertices = HugeArray(4); }));
    add(where + "normal-element-size", face([](fixtures::FaceRecordFields& r) { r.normals.elementSize = kHugeCount; }));
    add(where + "strip-count", face([](fixtures::FaceRecordFields& r) { r.stripCount = kHugeCount; }));
    add(where + "code-count", face([](fixtures::FaceRecordFields& r) { r.vertexCodes = HugeArray(4); }));
    add(where + "texture-coordinate-count", face([](fixtures::FaceRecordFields& r) { r.textureCoords = HugeArray(4); }));
}

using StatedCounts = std::vector<std::pair<std::string, FieldChanges>>;

StatedCounts HugeStatedCounts(Kind kind) {
    StatedCounts out;
    auto add = [&](const std::string& name, auto change) {
        FieldChanges c;
        if constexpr (std::is_invocable_v<decltype(change), fixtures::PartDocumentFields&>) c.part = change;
        else if constexpr (std::is_invocable_v<decltype(change), fixtures::AssemblyDocumentFields&>) c.assembly = change;
        else c.drawing = change;
        out.emplace_back(name, c);
    };
    if (kind == Kind::part) {
        using Fields = fixtures::PartDocumentFields;
        add("set-count", [](Fields& f) { f.lists.setCount = kHugeCount; });
        add("history-count", [](Fields& f) {
            if (f.history) f.history->storedCount = kHugeCount;
        });
        add("date-code-count", [](Fields& f) {
            if (f.history && !f.history->states.empty()) f.history->states[0].dateCodes.storedCount = kHugeCount;
        });
        add("object-array-count", [](Fields& f) {
            f.lists.objectArray = [](fixtures::ArchiveWriter& w) { w.count(kHugeCount); };
        });
        add("named-point-count", [](Fields& f) {
            fixtures::NamedTransformFields named;
            named.storedPointCount = kHugeCount;
            f.lists.listA = {named};
        });
        add("named-picture-size", [](Fields& f) {
            fixtures::NamedTransformFields named;
            named.width = named.height = 0x7FFF;
            named.bytesPerRow = kHugeCount;
            named.planes = 1;
            named.bitsPerPixel = 24;
            named.pictureBytes = {1, 2, 3, 4};
            f.lists.listB = {named};
        });
        add("picture-size", [](Fields& f) {
            const fixtures::SketchBitmapFields picture = fixtures::PictureOf(u"SketchPicture_1", kHugeCount, kHugeCount);
            f.lists.planes = {{[picture](fixtures::ArchiveWriter& w) { fixtures::WriteSketchBitmapObject(w, 8000, picture); },
                               fixtures::XformFields{}, 1}};
        });
        add("pixel-count", [](Fields& f) {
            for (auto& [name, bytes] : f.pixelStreams) bytes = HugeCountForm();
        });
        AddHugeFaceCounts<Fields>(add, "face-", [](Fields& f) { return &f.part; });
    } else if (kind == Kind::assembly) {
        using Fields = fixtures::AssemblyDocumentFields;
        add("set-count", [](Fields& f) { f.lists.setCount = kHugeCount; });
        add("record-value-count", [](Fields& f) {
            for (auto& [id, record] : f.records) record.storedValueCount = kHugeCount;
        });
        add("poly-point-count", [](Fields& f) {
            for (auto& [id, bucket] : f.viewBuckets) HugePolyCounts(bucket.bucket);
        });
        add("keyed-list-count", [](Fields& f) {
            for (auto& [id, bucket] : f.viewBuckets) bucket.bucket.keyedCount[0] = kHugeCount;
        });
        add("bucket-item-count", [](Fields& f) {
            for (auto& [id, bucket] : f.viewBuckets) bucket.bucket.items = HugeCountForm();
        });
        AddHugeFaceCounts<Fields>(add, "part-face-", [](Fields& f) {
            return f.parts.empty() ? nullptr : &f.parts.begin()->second;
        });
    } else {
        using Fields = fixtures::DrawingDocumentFields;
        add("sheet-count", [](Fields& f) { f.sheetCount = kHugeCount; });
        add("view-count", [](Fields& f) { f.viewCount = kHugeCount; });
        add("sheet-item-count", [](Fields& f) {
            for (fixtures::SheetFields& sheet : f.sheets) sheet.items = HugeCountForm();
        });
        add("view-item-count", [](Fields& f) {
            for (fixtures::ViewFields& view : f.views) view.items = HugeCountForm();
        });
        add("view-object-count", [](Fields& f) {
            for (fixtures::ViewFields& view : f.views)
                view.objects = [](fixtures::ArchiveWriter& w) { w.count(kHugeCount); };
        });
        add("poly-point-count", [](Fields& f) {
            for (auto& [id, bucket] : f.buckets) HugePolyCounts(bucket.bucket);
        });
        add("keyed-list-count", [](Fields& f) {
            for (auto& [id, bucket] : f.buckets) bucket.bucket.keyedCount[0] = kHugeCount;
        });
    }
    return out;
}

Bytes FileBytes(const DocumentBuilder& doc, Container container, const std::string& scratch) {
    if (container == Container::zip) return doc.zipContainer(fixtures::LibraryZipFormat());
    doc.writeCompoundFile(scratch);
    Bytes bytes = fixtures::ReadFileBytes(scratch);
    unlink(scratch.c_str());
    return bytes;
}

bool IsDisplayLists(const std::u16string& name) {
    return name.rfind(u"DisplayLists", 0) == 0 || name.rfind(u"VBLists", 0) == 0;
}

bool IsBlockCompressed(const std::u16string& name) {
    return name.size() > 5 && name.compare(name.size() - 5, 5, u"__ZLB") == 0;
}

// Calls change on every display-list stream of "Contents".
void EachDisplayListStream(DocumentBuilder& doc, const std::function<void(fixtures::DocStream&)>& change) {
    for (fixtures::DocStream& s : doc.root().storage(u"Contents").streams)
        if (IsDisplayLists(s.name)) change(s);
}

void RemoveStorages(DocumentBuilder& doc, const std::u16string& prefix) {
    auto& storages = doc.root().storages;
    storages.erase(std::remove_if(storages.begin(), storages.end(),
                                  [&](const fixtures::DocStorage& s) { return s.name.rfind(prefix, 0) == 0; }),
                   storages.end());
}

void Put16(Bytes& b, std::size_t at, std::uint16_t v) {
    if (at + 2 > b.size()) return;
    for (int k = 0; k < 2; ++k) b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}

void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    if (at + 4 > b.size()) return;
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}

// The compound file's header fields, its allocation table and its
// directory entries at the format's offsets.
constexpr std::size_t kHeaderSectorShift = 0x1E;
constexpr std::size_t kHeaderFatSectors = 0x2C;
constexpr std::size_t kHeaderFirstDirectorySector = 0x30;
constexpr std::size_t kHeaderMiniCutoff = 0x38;
constexpr std::size_t kHeaderMiniFatSectors = 0x40;
constexpr std::size_t kHeaderFirstDifatSector = 0x44;
constexpr std::size_t kHeaderDifatSectors = 0x48;
constexpr std::size_t kHeaderDifat = 0x4C;
constexpr std::size_t kEntrySize = 128;
constexpr std::size_t kEntryType = 66;
constexpr std::size_t kEntryLeft = 68;
constexpr std::size_t kEntryChild = 76;
constexpr std::size_t kEntryStart = 116;
constexpr std::size_t kEntrySize32 = 120;
constexpr std::uint8_t kStorageEntry = 1;
constexpr std::uint8_t kStreamEntry = 2;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;

std::size_t SectorOffset(std::uint32_t sector) { return (std::size_t{sector} + 1) * kSectorSize; }

// The directory entries' offsets: the directory's chain through the first
// sector of the allocation table (which covers every file the table
// writes).
std::vector<std::size_t> DirectoryEntries(const Bytes& file) {
    std::vector<std::size_t> entries;
    const std::size_t fat = SectorOffset(fixtures::LoadLE32(&file[kHeaderDifat]));
    std::uint32_t sector = fixtures::LoadLE32(&file[kHeaderFirstDirectorySector]);
    for (int steps = 0; sector < kSectorSize / 4 && steps < 64; ++steps) {
        for (std::size_t e = 0; e < kSectorSize / kEntrySize; ++e) {
            const std::size_t at = SectorOffset(sector) + e * kEntrySize;
            if (at + kEntrySize <= file.size()) entries.push_back(at);
        }
        if (fat + 4 * (sector + 1) > file.size()) break;
        sector = fixtures::LoadLE32(&file[fat + 4 * sector]);
    }
    return entries;
}

using RecordDamage = std::pair<const char*, std::function<void(Bytes&)>>;

// Huge counts, sizes and offsets in the compound file's own records, and
// chains and trees that loop.
std::vector<RecordDamage> CompoundRecordDamages() {
    const auto header = [](std::size_t at, std::uint32_t v) { return [at, v](Bytes& b) { Put32(b, at, v); }; };
    const auto entries = [](std::function<void(Bytes&, std::size_t, std::size_t)> change) {
        return [change](Bytes& b) {
            const std::vector<std::size_t> list = DirectoryEntries(b);
            for (std::size_t i = 0; i < list.size(); ++i) change(b, list[i], i);
        };
    };
    return {
        {"header-fat-sectors", header(kHeaderFatSectors, kHugeCount)},
        {"header-directory-sector", header(kHeaderFirstDirectorySector, kHugeCount)},
        {"header-mini-cutoff", header(kHeaderMiniCutoff, 0xFFFFFFFF)},
        {"header-mini-fat-sectors", header(kHeaderMiniFatSectors, kHugeCount)},
        {"header-difat-sectors",
         [](Bytes& b) {
             Put32(b, kHeaderFirstDifatSector, 0);
             Put32(b, kHeaderDifatSectors, kHugeCount);
         }},
        {"header-sector-shift", [](Bytes& b) { Put16(b, kHeaderSectorShift, 31); }},
        {"fat-loops",
         [](Bytes& b) {
             const std::size_t fat = SectorOffset(fixtures::LoadLE32(&b[kHeaderDifat]));
             for (std::uint32_t i = 0; i < kSectorSize / 4; ++i)
                 if (fixtures::LoadLE32(&b[fat + 4 * i]) < kEndOfChain - 3) Put32(b, fat + 4 * i, i);
         }},
        {"stream-sizes", entries([](Bytes& b, std::size_t at, std::size_t) {
             if (b[at + kEntryType] == kStreamEntry) Put32(b, at + kEntrySize32, kHugeCount);
         })},
        {"stream-starts", entries([](Bytes& b, std::size_t at, std::size_t) {
             if (b[at + kEntryType] == kStreamEntry) Put32(b, at + kEntryStart, kHugeCount);
         })},
        {"sibling-loops", entries([](Bytes& b, std::size_t at, std::size_t i) {
             if (i > 0 && b[at + kEntryType] != 0) Put32(b, at + kEntryLeft, static_cast<std::uint32_t>(i));
         })},
        {"child-loops", entries([](Bytes& b, std::size_t at, std::size_t) {
             if (b[at + kEntryType] == kStorageEntry) Put32(b, at + kEntryChild, 0);
         })},
    };
}

// The same in the zip container's records: the end record's counts, size
// and offset, each entry's sizes, name and extra lengths, offset and method.
std::vector<RecordDamage> ZipRecordDamages() {
    const fixtures::ZipFormat format = fixtures::LibraryZipFormat();
    const fixtures::ZipTriple triple{format.localSignature, format.centralSignature, format.endSignature};
    constexpr std::size_t kBase = 8;
    using Change = std::function<void(Bytes&, const fixtures::ZipRecords&)>;
    const auto records = [triple](Change change) {
        return [triple, change](Bytes& b) { change(b, fixtures::WalkZipImage(b, triple, kBase)); };
    };
    const auto each = [records](std::size_t centralAt, std::size_t localAt, std::uint32_t v, bool wide) {
        return records([=](Bytes& b, const fixtures::ZipRecords& r) {
            for (const std::size_t c : r.central) wide ? Put32(b, c + centralAt, v) : Put16(b, c + centralAt, static_cast<std::uint16_t>(v));
            for (const std::size_t l : r.local) wide ? Put32(b, l + localAt, v) : Put16(b, l + localAt, static_cast<std::uint16_t>(v));
        });
    };
    return {
        {"zip-entry-count", records([](Bytes& b, const fixtures::ZipRecords& r) {
             Put16(b, r.endRecord + 8, 0xFFFF);
             Put16(b, r.endRecord + 10, 0xFFFF);
         })},
        {"zip-directory-size", records([](Bytes& b, const fixtures::ZipRecords& r) {
             Put32(b, r.endRecord + 12, kHugeCount);
         })},
        {"zip-directory-offset", records([](Bytes& b, const fixtures::ZipRecords& r) {
             Put32(b, r.endRecord + 16, kHugeCount);
         })},
        {"zip-packed-sizes", each(20, 18, kHugeCount, true)},
        {"zip-unpacked-sizes", each(24, 22, 0xFFFFFFF0, true)},
        {"zip-name-lengths", each(28, 26, 0xFFFF, false)},
        {"zip-extra-lengths", each(30, 28, 0xFFFF, false)},
        {"zip-methods", each(10, 8, 99, false)},
        {"zip-local-offsets", records([](Bytes& b, const fixtures::ZipRecords& r) {
             for (const std::size_t c : r.central) Put32(b, c + 42, kHugeCount);
         })},
    };
}

struct DamagedDocument {
    std::string name;  // also the file's name, without the extension
    Kind kind;
    Bytes bytes;
    bool sound = false;
};

struct TableForm {
    Kind kind;
    Container container;
    StreamForm stream;
};

// A sound document the table damages: its form, the start of its copies'
// names, changes to the sample's fields, how many cuts and planted counts,
// and whether the stated counts of its kind are tried.
struct TableBase {
    TableForm form;
    std::string name;
    FieldChanges changes;
    int cuts = 24;
    int plants = 32;
    bool stated = true;
};

// The sound document and its damaged copies. With `fewer`, one copy of
// each kind of damage.
void AddDamagedCopies(std::vector<DamagedDocument>& table, const TableBase& from, const std::string& scratch,
                      bool fewer) {
    const Kind kind = from.form.kind;
    const Container container = from.form.container;
    const StreamForm stream = from.form.stream;
    const std::string& base = from.name;
    const DocumentBuilder sound = SoundDocument(kind, stream, kNamedPart, from.changes);
    const Bytes file = FileBytes(sound, container, scratch);
    auto add = [&](const std::string& damage, Bytes bytes) {
        table.push_back({base + "-" + damage, kind, std::move(bytes), false});
    };
    auto addDoc = [&](const std::string& damage, const DocumentBuilder& doc) {
        add(damage, FileBytes(doc, container, scratch));
    };
    table.push_back({base + "-sound", kind, file, true});
    if (kind == Kind::drawing && from.stated) {
        for (const char16_t* named : {kCutNamedPart, kAbsentPart})
            add("names-" + Narrow(named), FileBytes(SoundDocument(kind, stream, named), container, scratch));
    }

    // The file cut short, from the first bytes to the last one.
    for (int i = 0; i < from.cuts; ++i) {
        const std::size_t at = fewer ? file.size() / 2 : std::max<std::size_t>(1, file.size() * i / from.cuts);
        add("cut" + std::to_string(at), Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at)));
    }
    add("cut-last-byte", Bytes(file.begin(), file.end() - 1));

    // Sectors swapped: the header stays, the tables and streams move.
    if (container == Container::compound) {
        const std::size_t sectors = file.size() / kSectorSize - 1;
        const std::vector<std::pair<std::size_t, std::size_t>> swaps =
            fewer ? std::vector<std::pair<std::size_t, std::size_t>>{{0, sectors - 1}}
                  : std::vector<std::pair<std::size_t, std::size_t>>{
                        {0, 1}, {0, sectors - 1}, {1, sectors / 2}, {sectors / 2, sectors - 1}, {2, 3}};
        for (const auto& [a, b] : swaps) {
            if (a == b || b >= sectors) continue;
            Bytes swapped = file;
            std::swap_ranges(swapped.begin() + static_cast<std::ptrdiff_t>((a + 1) * kSectorSize),
                             swapped.begin() + static_cast<std::ptrdiff_t>((a + 2) * kSectorSize),
                             swapped.begin() + static_cast<std::ptrdiff_t>((b + 1) * kSectorSize));
            add("sectors" + std::to_string(a) + "-" + std::to_string(b), swapped);
        }
    }

    // Huge counts, sizes and offsets, and loops, in the
    // container's own records.
    for (const auto& [name, change] :
         container == Container::compound ? CompoundRecordDamages() : ZipRecordDamages()) {
        Bytes damaged = file;
        change(damaged);
        add(name, damaged);
        if (fewer) break;
    }

    // Damaged blocks: zlib data changed, and lengths beyond any
    // stream (an uncompressed length of almost 4 GiB, a compressed
    // length past the end).
    if (stream == StreamForm::zlb) {
        struct BlockDamage {
            const char* name;
            void (*change)(Bytes&);
        } damages[] = {
            {"block-data", [](Bytes& b) { b[b.size() / 2] ^= 0x5A; }},
            {"block-length", [](Bytes& b) { std::fill(b.begin() + 16, b.begin() + 20, 0xFF); }},
            {"block-packed-length", [](Bytes& b) { std::fill(b.begin() + 20, b.begin() + 24, 0x7F); }},
        };
        for (const BlockDamage& d : damages) {
            if (fewer && &d != &damages[0]) continue;
            DocumentBuilder doc = sound;
            EachDisplayListStream(doc, [&](fixtures::DocStream& s) {
                if (IsBlockCompressed(s.name) && s.data.size() > 24) d.change(s.data);
            });
            addDoc(d.name, doc);
        }
    }

    // Version nodes missing.
    for (const std::u16string& prefix : {std::u16string(u"_MO_VERSION_"), std::u16string(u"_DL_VERSION_")}) {
        DocumentBuilder doc = sound;
        RemoveStorages(doc, prefix);
        addDoc(prefix == u"_MO_VERSION_" ? "no-file-version" : "no-display-list-version", doc);
        if (fewer) break;
    }
    if (!fewer) {
        DocumentBuilder doc = sound;
        RemoveStorages(doc, u"_MO_VERSION_");
        RemoveStorages(doc, u"_DL_VERSION_");
        addDoc("no-version-nodes", doc);
    }

    for (const auto& [name, changes] : from.stated ? HugeStatedCounts(kind) : StatedCounts{}) {
        addDoc("stated-" + name, SoundDocument(kind, stream, kNamedPart, changes));
        if (fewer) break;
    }

    // Huge counts planted through the plain display lists,
    // wherever they fall: a 16-bit count's escape followed by a
    // 32-bit count near 2^31, over whatever record is there.
    for (int i = 0; stream == StreamForm::plain && i < from.plants; ++i) {
        DocumentBuilder doc = sound;
        EachDisplayListStream(doc, [&](fixtures::DocStream& s) {
            if (s.data.size() < 8) return;
            const std::size_t at = 2 + (s.data.size() - 8) * static_cast<std::size_t>(i + 1) / (from.plants + 1);
            const std::uint8_t huge[] = {0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0x7F};
            std::copy(std::begin(huge), std::end(huge), s.data.begin() + static_cast<std::ptrdiff_t>(at));
        });
        addDoc("huge-count" + std::to_string(i), doc);
    }
}

// The table: for every kind and form, the sample document and its damaged
// copies, and a part of some hundreds of kilobytes cut and planted with huge
// counts, whose reads must stay as bounded. With `fewer`, one copy of each
// kind of damage of the samples.
std::vector<DamagedDocument> DamagedTable(const std::string& scratch, bool fewer) {
    std::vector<DamagedDocument> table;
    const int cuts = fewer ? 1 : 24;
    const int plants = fewer ? 1 : 32;
    for (const Kind kind : {Kind::part, Kind::assembly, Kind::drawing}) {
        for (const Container container : {Container::compound, Container::zip}) {
            for (const StreamForm stream : {StreamForm::plain, StreamForm::zlb}) {
                const std::string name = std::string(ExtensionOf(kind) + 1) + "-" + test::FormName({container, stream});
                AddDamagedCopies(table, {{kind, container, stream}, name, {}, cuts, plants}, scratch, fewer);
            }
        }
    }
    if (fewer) return table;
    FieldChanges large;
    large.part = [](fixtures::PartDocumentFields& f) { f.part = fixtures::SyntheticPart(8, 8, 4, 60, true); };
    for (const Container container : {Container::compound, Container::zip}) {
        for (const StreamForm stream : {StreamForm::plain, StreamForm::zlb}) {
            const std::string name = "large-kvtprt-" + test::FormName({container, stream});
            AddDamagedCopies(table, {{Kind::part, container, stream}, name, large, 8, 12, false}, scratch, false);
        }
    }
    return table;
}

// Writes the table into the folder, the named part beside the drawings;
// answers the paths in the table's order.
std::vector<std::string> WriteTable(const std::vector<DamagedDocument>& table, const fixtures::TempDir& dir) {
    fixtures::PartDocumentFields named = fixtures::SamplePart();
    named.form = StreamForm::plain;
    const std::string namedPath = dir.file(Narrow(kNamedPart));
    fixtures::PartDocument(named).writeCompoundFile(namedPath);
    const Bytes namedBytes = fixtures::ReadFileBytes(namedPath);
    EXPECT_TRUE(fixtures::WriteFileBytes(dir.file(Narrow(kCutNamedPart)),
                                         Bytes(namedBytes.begin(), namedBytes.begin() + namedBytes.size() / 2)));
    std::vector<std::string> paths;
    for (const DamagedDocument& d : table) {
        paths.push_back(dir.file(d.name + ExtensionOf(d.kind)));
        EXPECT_TRUE(fixtures::WriteFileBytes(paths.back(), d.bytes)) << paths.back();
    }
    return paths;
}

bool IsResultCode(QMXDLReader_FileLoadResult r) {
    return r >= QMXDLReader_FileLoad_OK && r <= QMXDLReader_FileLoad_EmptyDocument;
}

// Opens, walks what opens, and closes.
QMXDLReader_FileLoadResult OpenAndWalk(const std::string& path) {
    QMXIDLReader* reader = QMXIDLReader::CreateDLReader();
    QMXIDLDocument* document = nullptr;
    const QMXDLReader_FileLoadResult result = reader->OpenFile(QMXDLAPIString(path.c_str()), &document);
    if (document) {
        fixtures::ApiWalk walk;
        walk.document(*document);
    }
    QMXIDLReader::DestroyDLReader(reader);
    return result;
}

// The document being read, for the alarm's message.
const char* g_reading = "";

void OnAlarm(int) {
    constexpr char kHung[] = "this document hung: ";
    (void)!write(STDERR_FILENO, kHung, sizeof kHung - 1);
    (void)!write(STDERR_FILENO, g_reading, std::strlen(g_reading));
    (void)!write(STDERR_FILENO, "\n", 1);
    std::signal(SIGALRM, SIG_DFL);
    std::raise(SIGALRM);
}

void ReadTable() {
    fixtures::TempDir dir;
    const std::vector<DamagedDocument> table = DamagedTable(dir.file("scratch"), false);
    const std::vector<std::string> paths = WriteTable(table, dir);
    std::signal(SIGALRM, OnAlarm);
    int opened = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].name);
        g_reading = paths[i].c_str();
        alarm(kSecondsPerDocument);
        const QMXDLReader_FileLoadResult result = OpenAndWalk(paths[i]);
        EXPECT_TRUE(IsResultCode(result)) << result;
        if (table[i].sound) {
            EXPECT_EQ(result, QMXDLReader_FileLoad_OK);
        }
        opened += result == QMXDLReader_FileLoad_OK;
    }
    alarm(0);
    std::signal(SIGALRM, SIG_DFL);
    EXPECT_GT(table.size(), 500u);
    EXPECT_GT(opened, 12);
    std::printf("%zu damaged documents, %d opened\n", table.size(), opened);
}

TEST(DamagedDocuments, EachAnswersAResultCode) {
    if (!kCapInChild || std::getenv(kChildVariable)) {
        ReadTable();
        return;
    }
    // This test again, in a process of its own under the cap.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit cap{kAddressSpaceCap, kAddressSpaceCap};
        setrlimit(RLIMIT_AS, &cap);
        setenv(kChildVariable, "1", 1);
        execl("/proc/self/exe", "/proc/self/exe", "--gtest_filter=DamagedDocuments.EachAnswersAResultCode",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0)
                                   << (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM ? " (a document hung)" : "");
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << "the table failed under a 1 GiB address space";
}

struct FileState {
    Bytes bytes;
    timespec modified{};
};

std::set<std::string> EntriesOf(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) names.insert(e->d_name);
        closedir(d);
    }
    return names;
}

TEST(DamagedDocuments, ReadingWritesNothing) {
    fixtures::TempDir dir;
    const std::vector<DamagedDocument> table = DamagedTable(dir.file("scratch"), true);
    const std::vector<std::string> paths = WriteTable(table, dir);
    // Every file dated in the past, so that any write shows in its time.
    const utimbuf past{1000000000, 1000000000};
    std::vector<std::string> files;
    for (const std::string& name : EntriesOf(dir.path()))
        if (name != "." && name != "..") files.push_back(dir.file(name));
    std::vector<FileState> before;
    for (const std::string& path : files) {
        ASSERT_EQ(utime(path.c_str(), &past), 0) << path;
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
        before.push_back({fixtures::ReadFileBytes(path), st.st_mtim});
    }
    const std::set<std::string> entries = EntriesOf(dir.path());
    std::set<QMXDLReader_FileLoadResult> results;
    for (const std::string& path : paths) {
        results.insert(OpenAndWalk(path));
        EXPECT_EQ(EntriesOf(dir.path()), entries) << "after reading " << path;
    }
    // Sound and damaged documents were read.
    EXPECT_TRUE(results.count(QMXDLReader_FileLoad_OK));
    EXPECT_GT(results.size(), 1u);
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        struct stat st {};
        ASSERT_EQ(stat(files[i].c_str(), &st), 0);
        EXPECT_EQ(st.st_mtim.tv_sec, before[i].modified.tv_sec);
        EXPECT_EQ(st.st_mtim.tv_nsec, before[i].modified.tv_nsec);
        EXPECT_TRUE(fixtures::ReadFileBytes(files[i]) == before[i].bytes);
    }
}

}  // namespace
}  // namespace qmdl
