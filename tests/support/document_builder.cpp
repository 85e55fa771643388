/*
 * Collects a document as a tree of storages and streams in memory, then writes that one tree
 * either as a compound file or as a zip-like container. Block compression of a stream happens when
 * it is added, while the container's own deflate is applied on writing, so a stream can be
 * compressed twice. The setters find or create their storage and return the builder for chaining;
 * their order matters only where one depends on a name set by another. Errors found here are
 * thrown as exceptions.
 */
#include "support/document_builder.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

#include "platform/cstring.h"
#include "storage/zip_signatures.h"
#include "support/archive_writer.h"
#include "support/compound_document.h"
#include "support/zip_image.h"

namespace qmdl::test {

namespace {

// The same 16 bytes appear as a hex string in the Python block-stream scripts; the two must stay
// equal for either side to read the other's output.
constexpr std::uint8_t kZlbSignature[16] = {0x23, 0x1D, 0xD5, 0x71, 0xDA, 0x81, 0x48, 0xA2,
                                            0xA8, 0x58, 0x98, 0xB2, 0x1B, 0x89, 0xEF, 0x99};
constexpr std::size_t kZlbBlock = 0x100000;

void Fail(const std::string& what) { throw std::runtime_error("document builder: " + what); }

// Lowest byte first: 0x100000 becomes 00 00 10 00.
void PutLE32(Bytes& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Name and bytes are chosen by the same form, so the suffix and the block format go together.
std::u16string StoredName(const std::u16string& name, StreamForm form) {
    return form == StreamForm::zlb ? name + u"__ZLB" : name;
}

Bytes StoredBytes(const Bytes& bytes, StreamForm form) { return form == StreamForm::zlb ? ZlbStream(bytes) : bytes; }

std::u16string Decimal(std::uint32_t v) { return Utf8ToUtf16(std::to_string(v)); }

Bytes RawDeflate(const Bytes& data) {
    z_stream z{};
    // Negative window bits give a bare deflate stream without zlib header or checksum, as zip
    // method 8 expects.
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) Fail("deflateInit2");
    // The bound leaves room for the whole result, so a single deflate call with Z_FINISH can
    // complete.
    Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    // Checked after deflateEnd, so zlib's state is released before the exception leaves.
    if (rc != Z_STREAM_END) Fail("deflate");
    return out;
}

// One entry as the container stores it: the name nibble-swapped from
// version 3 on, the data deflated (flag bits 1-2 of level 1) or stored.
ZipImageEntry Entry(const std::string& name, const Bytes& data, const ZipFormat& format) {
    // A folder entry has no data and stays stored even when deflate is on.
    const bool folder = !name.empty() && name.back() == '/';
    // The entry is made from the plain data first; deflating then replaces just the stored bytes,
    // the method and the flag.
    ZipImageEntry e = StoredEntry(format.version >= 3 ? NibbleSwapped(name) : name, data);
    if (format.deflate && !folder) {
        e.stored = RawDeflate(data);
        e.method = 8;
        e.flag = 6;
    }
    return e;
}

// Every stream and every empty storage of the tree, depth first:
// "Contents/DisplayLists", "_DL_VERSION_628/".
void CollectEntries(const DocStorage& storage, const std::string& prefix, const ZipFormat& format,
                    std::vector<ZipImageEntry>& out) {
    for (const DocStream& s : storage.streams) out.push_back(Entry(prefix + Utf16ToUtf8(s.name), s.data, format));
    for (const DocStorage& child : storage.storages) {
        const std::string folder = prefix + Utf16ToUtf8(child.name) + "/";
        // Only an empty storage needs an entry of its own, since any other is implied by the paths
        // below it.
        if (child.streams.empty() && child.storages.empty()) {
            out.push_back(Entry(folder, {}, format));
        } else {
            CollectEntries(child, folder, format, out);
        }
    }
}

// The tree as the compound-file writer's node list: each storage
// ("Contents/"), then its streams and storages, depth first.
void CollectNodes(const DocStorage& storage, const std::string& prefix, std::vector<NodeSpec>& out) {
    for (const DocStream& s : storage.streams) out.push_back({prefix + Utf16ToUtf8(s.name), s.data});
    for (const DocStorage& child : storage.storages) {
        const std::string folder = prefix + Utf16ToUtf8(child.name) + "/";
        // The writer would create a filled storage from its streams' paths anyway; this node is
        // what keeps an empty one.
        out.push_back({folder, {}});
        CollectNodes(child, folder, out);
    }
}

}  // namespace

// With a block size of 4, ten bytes become blocks of 4, 4 and 2. Empty data skips the loop and
// leaves the signature and terminator.
Bytes ZlbStream(const Bytes& data, std::size_t blockSize, int level) {
    if (blockSize == 0 || blockSize > kZlbBlock) Fail("block size");
    Bytes out(std::begin(kZlbSignature), std::end(kZlbSignature));
    for (std::size_t pos = 0; pos < data.size(); pos += blockSize) {
        const std::size_t n = std::min(blockSize, data.size() - pos);
        // On entry to compress2 size is the buffer's capacity, afterwards the compressed length.
        // The length fields are therefore written after the call, and only that many bytes are
        // copied.
        uLongf size = compressBound(static_cast<uLong>(n));
        Bytes block(size);
        if (compress2(block.data(), &size, data.data() + pos, static_cast<uLong>(n), level) != Z_OK) Fail("compress2");
        PutLE32(out, static_cast<std::uint32_t>(n));
        PutLE32(out, static_cast<std::uint32_t>(size));
        out.insert(out.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(size));
    }
    // Two zero lengths end the stream. A real block holds at least one byte, so it cannot look
    // like this.
    out.resize(out.size() + 8, 0);
    return out;
}

// Finds a child by exact name or appends an empty one, so repeated calls do not duplicate a
// storage. Use the reference at once: adding a sibling later may move the elements.
DocStorage& DocStorage::storage(const std::u16string& childName) {
    for (DocStorage& child : storages)
        if (child.name == childName) return child;
    storages.push_back({childName, {}, {}});
    return storages.back();
}

// Does not look for an existing stream, so adding the same name twice leaves two entries. The
// returned reference is this storage, not the stream.
DocStorage& DocStorage::stream(const std::u16string& streamName, const Bytes& bytes, StreamForm form) {
    streams.push_back({StoredName(streamName, form), StoredBytes(bytes, form)});
    return *this;
}

DocumentBuilder DocumentBuilder::Standard(std::uint32_t fileVersion, std::uint32_t dlVersion) {
    DocumentBuilder doc;
    doc.fileVersion(fileVersion).history({});
    // Zero leaves the display-list storage out. With 628, dlVersion creates "_DL_VERSION_628" and
    // the next line finds that same storage to add its stream.
    if (dlVersion != 0) {
        doc.dlVersion(dlVersion);
        doc.root().storage(u"_DL_VERSION_" + Decimal(dlVersion)).stream(u"Stamp", {});
    }
    doc.root().stream(u"Header2", {}).stream(u"Preview", {});
    // Contents stays empty until a later call fills it; in the zip form it is then the folder
    // entry "Contents/".
    doc.contents();
    return doc;
}

DocumentBuilder& DocumentBuilder::fileVersion(std::uint32_t version) {
    // The name is kept so that history can find this storage. A second call with another version
    // adds a second storage and sends later history there, while the first remains.
    m_fileVersionNode = u"_MO_VERSION_" + Decimal(version);
    m_root.storage(m_fileVersionNode);
    return *this;
}

DocumentBuilder& DocumentBuilder::dlVersion(std::uint32_t version) {
    m_root.storage(u"_DL_VERSION_" + Decimal(version));
    return *this;
}

DocumentBuilder& DocumentBuilder::history(const Bytes& archive) {
    // Without the remembered name the stream would land in a storage with an empty name.
    if (m_fileVersionNode.empty()) Fail("history before fileVersion");
    m_root.storage(m_fileVersionNode).stream(u"History", archive);
    return *this;
}

DocumentBuilder& DocumentBuilder::contents() {
    m_root.storage(u"Contents");
    return *this;
}

DocumentBuilder& DocumentBuilder::displayLists(const Bytes& archive, StreamForm form) {
    return contentsStream(u"DisplayLists", archive, form);
}

DocumentBuilder& DocumentBuilder::contentsStream(const std::u16string& name, const Bytes& bytes, StreamForm form) {
    m_root.storage(u"Contents").stream(name, bytes, form);
    return *this;
}

// Writes a 32-bit count followed by the names as wide strings. The texture data is added
// separately, through texture.
DocumentBuilder& DocumentBuilder::textureNames(const std::vector<std::u16string>& names) {
    ArchiveWriter map;
    map.u32(static_cast<std::uint32_t>(names.size()));
    for (const std::u16string& name : names) map.wstr(name);
    m_root.storage(u"UserTextures").stream(u"TextureNameMap", map.bytes());
    return *this;
}

DocumentBuilder& DocumentBuilder::texture(int index, const Bytes& bytes, StreamForm form) {
    // The suffix for the compressed form follows the number, as in "Texture_0__ZLB".
    m_root.storage(u"UserTextures").stream(u"Texture_" + Utf8ToUtf16(std::to_string(index)), bytes, form);
    return *this;
}

DocumentBuilder& DocumentBuilder::auxiliaryHeader(const Bytes& bytes) {
    m_root.stream(u"AuxiliaryHeader", bytes);
    return *this;
}

void DocumentBuilder::writeCompoundFile(const std::string& path) const {
    std::vector<NodeSpec> nodes;
    CollectNodes(m_root, "", nodes);
    // Failures in this call are reported as test failures, not thrown, so the caller gets control
    // back either way.
    WriteCompoundFile(path, nodes);
}

Bytes DocumentBuilder::zipContainer(const ZipFormat& format) const {
    std::vector<ZipImageEntry> entries;
    CollectEntries(m_root, "", format, entries);
    // The version goes into the header and also decides whether entry names are nibble-swapped, so
    // both must come from the same format.
    Bytes out = ContainerHeader(format.containerSignature, format.version);
    const Bytes image =
        BuildZipImage(entries, ZipTriple{format.localSignature, format.centralSignature, format.endSignature});
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

void DocumentBuilder::writeZipContainer(const std::string& path, const ZipFormat& format) const {
    if (!WriteFileBytes(path, zipContainer(format))) Fail("cannot write " + path);
}

ZipFormat LibraryZipFormat(std::size_t index) {
    ZipFormat format;
    // An index out of range throws here. The same index selects the three record signatures, which
    // keeps the set matched; the other fields of the format keep their defaults.
    format.containerSignature = kContainerSignatures.at(index);
    const ZipTriple triple = TripleOf(index);
    format.localSignature = triple.local;
    format.centralSignature = triple.central;
    format.endSignature = triple.end;
    return format;
}

}  // namespace qmdl::test
