#include "support/document_builder.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

#include "platform/cstring.h"
#include "platform/ole_storage.h"
#include "support/archive_writer.h"

// Set by the build when the library has its zip storage.
#ifdef QMDL_HAVE_ZIP_STORAGE
#include "storage/zip_signatures.h"
#endif

namespace qmdl::test {

namespace {

constexpr std::uint8_t kZlbSignature[16] = {0x23, 0x1D, 0xD5, 0x71, 0xDA, 0x81, 0x48, 0xA2,
                                            0xA8, 0x58, 0x98, 0xB2, 0x1B, 0x89, 0xEF, 0x99};
constexpr std::size_t kZlbBlock = 0x100000;

// The DOS date and time of every entry: 2020-01-01 00:00:00.
constexpr std::uint16_t kDosDate = ((2020 - 1980) << 9) | (1 << 5) | 1;
constexpr std::uint16_t kDosTime = 0;

void Fail(const std::string& what) { throw std::runtime_error("document builder: " + what); }

void PutLE16(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void PutLE32(Bytes& out, std::uint32_t v) {
    PutLE16(out, v & 0xFFFF);
    PutLE16(out, v >> 16);
}
void PutBE32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}
void Append(Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); }

std::u16string StoredName(const std::u16string& name, StreamForm form) {
    return form == StreamForm::zlb ? name + u"__ZLB" : name;
}

Bytes StoredBytes(const Bytes& bytes, StreamForm form) { return form == StreamForm::zlb ? ZlbStream(bytes) : bytes; }

std::u16string Decimal(std::uint32_t v) { return Utf8ToUtf16(std::to_string(v)); }

Bytes RawDeflate(const Bytes& data) {
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) Fail("deflateInit2");
    Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) Fail("deflate");
    return out;
}

std::uint32_t Crc32(const Bytes& data) {
    return static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), data.data(), static_cast<uInt>(data.size())));
}

// Every stream and every empty storage of the tree as zip entries, depth
// first: "Contents/DisplayLists", "_DL_VERSION_628/".
void CollectEntries(const DocStorage& storage, const std::string& prefix, std::vector<ZipEntry>& out) {
    for (const DocStream& s : storage.streams) out.push_back({prefix + Utf16ToUtf8(s.name), s.data});
    for (const DocStorage& child : storage.storages) {
        const std::string folder = prefix + Utf16ToUtf8(child.name) + "/";
        if (child.streams.empty() && child.storages.empty()) {
            out.push_back({folder, {}});
        } else {
            CollectEntries(child, folder, out);
        }
    }
}

class ComStorage {
public:
    ComStorage() = default;
    ~ComStorage() {
        if (m_p) m_p->Release();
    }
    ComStorage(const ComStorage&) = delete;
    ComStorage& operator=(const ComStorage&) = delete;
    IStorage** out() { return &m_p; }
    IStorage* operator->() const { return m_p; }
    IStorage* get() const { return m_p; }

private:
    IStorage* m_p = nullptr;
};

constexpr DWORD kCreateMode = STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE;

void WriteTree(IStorage* target, const DocStorage& storage) {
    for (const DocStream& s : storage.streams) {
        IStream* stream = nullptr;
        if (FAILED(target->CreateStream(s.name.c_str(), kCreateMode, 0, 0, &stream)))
            Fail("CreateStream " + Utf16ToUtf8(s.name));
        ULONG written = 0;
        const HRESULT hr = s.data.empty() ? S_OK
                                          : stream->Write(s.data.data(), static_cast<ULONG>(s.data.size()), &written);
        stream->Release();
        if (FAILED(hr) || written != s.data.size()) Fail("Write " + Utf16ToUtf8(s.name));
    }
    for (const DocStorage& child : storage.storages) {
        ComStorage sub;
        if (FAILED(target->CreateStorage(child.name.c_str(), kCreateMode, 0, 0, sub.out())))
            Fail("CreateStorage " + Utf16ToUtf8(child.name));
        WriteTree(sub.get(), child);
        if (FAILED(sub->Commit(STGC_DEFAULT))) Fail("Commit " + Utf16ToUtf8(child.name));
    }
}

}  // namespace

Bytes ZlbStream(const Bytes& data) {
    Bytes out(std::begin(kZlbSignature), std::end(kZlbSignature));
    for (std::size_t pos = 0; pos < data.size(); pos += kZlbBlock) {
        const std::size_t n = std::min(kZlbBlock, data.size() - pos);
        uLongf size = compressBound(static_cast<uLong>(n));
        Bytes block(size);
        if (compress2(block.data(), &size, data.data() + pos, static_cast<uLong>(n), 9) != Z_OK) Fail("compress2");
        PutLE32(out, static_cast<std::uint32_t>(n));
        PutLE32(out, static_cast<std::uint32_t>(size));
        out.insert(out.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(size));
    }
    out.resize(out.size() + 8, 0);
    return out;
}

DocStorage& DocStorage::storage(const std::u16string& childName) {
    for (DocStorage& child : storages)
        if (child.name == childName) return child;
    storages.push_back({childName, {}, {}});
    return storages.back();
}

DocStorage& DocStorage::stream(const std::u16string& streamName, const Bytes& bytes, StreamForm form) {
    streams.push_back({StoredName(streamName, form), StoredBytes(bytes, form)});
    return *this;
}

DocumentBuilder DocumentBuilder::Standard(std::uint32_t fileVersion, std::uint32_t dlVersion) {
    DocumentBuilder doc;
    doc.fileVersion(fileVersion).history({});
    if (dlVersion != 0) {
        doc.dlVersion(dlVersion);
        doc.root().storage(u"_DL_VERSION_" + Decimal(dlVersion)).stream(u"Stamp", {});
    }
    doc.root().stream(u"Header2", {}).stream(u"Preview", {});
    doc.contents();
    return doc;
}

DocumentBuilder& DocumentBuilder::fileVersion(std::uint32_t version) {
    m_fileVersionNode = u"_MO_VERSION_" + Decimal(version);
    m_root.storage(m_fileVersionNode);
    return *this;
}

DocumentBuilder& DocumentBuilder::dlVersion(std::uint32_t version) {
    m_root.storage(u"_DL_VERSION_" + Decimal(version));
    return *this;
}

DocumentBuilder& DocumentBuilder::history(const Bytes& archive) {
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

DocumentBuilder& DocumentBuilder::textureNames(const std::vector<std::u16string>& names) {
    ArchiveWriter map;
    map.u32(static_cast<std::uint32_t>(names.size()));
    for (const std::u16string& name : names) map.wstr(name);
    m_root.storage(u"UserTextures").stream(u"TextureNameMap", map.bytes());
    return *this;
}

DocumentBuilder& DocumentBuilder::texture(int index, const Bytes& bytes, StreamForm form) {
    m_root.storage(u"UserTextures").stream(u"Texture_" + Utf8ToUtf16(std::to_string(index)), bytes, form);
    return *this;
}

DocumentBuilder& DocumentBuilder::auxiliaryHeader(const Bytes& bytes) {
    m_root.stream(u"AuxiliaryHeader", bytes);
    return *this;
}

void DocumentBuilder::writeCompoundFile(const std::string& path) const {
    const std::u16string widePath = Utf8ToUtf16(path);
    ComStorage root;
    if (FAILED(StgCreateDocfile(widePath.c_str(), kCreateMode, 0, root.out()))) Fail("StgCreateDocfile " + path);
    WriteTree(root.get(), m_root);
    if (FAILED(root->Commit(STGC_DEFAULT))) Fail("Commit " + path);
}

Bytes DocumentBuilder::zipContainer(const ZipFormat& format) const {
    std::vector<ZipEntry> entries;
    CollectEntries(m_root, "", entries);
    return BuildZipContainer(entries, format);
}

void DocumentBuilder::writeZipContainer(const std::string& path, const ZipFormat& format) const {
    if (!WriteFileBytes(path, zipContainer(format))) Fail("cannot write " + path);
}

bool HaveZipStorage() {
#ifdef QMDL_HAVE_ZIP_STORAGE
    return true;
#else
    return false;
#endif
}

ZipFormat LibraryZipFormat() {
    ZipFormat format;
#ifdef QMDL_HAVE_ZIP_STORAGE
    format.containerSignature = kContainerSignatures[0];
    format.localSignature = kContainerSignatureTriples[0].local;
    format.centralSignature = kContainerSignatureTriples[0].central;
    format.endSignature = kContainerSignatureTriples[0].end;
#endif
    return format;
}

Bytes BuildZipContainer(const std::vector<ZipEntry>& entries, const ZipFormat& format) {
    Bytes out;
    PutBE32(out, format.containerSignature);
    PutBE32(out, format.version);
    Bytes central;
    for (const ZipEntry& entry : entries) {
        // Offsets inside the archive count from the first byte after the
        // container's header.
        const std::uint32_t offset = static_cast<std::uint32_t>(out.size() - 8);
        Bytes name(entry.name.begin(), entry.name.end());
        if (format.version >= 3) {
            for (std::uint8_t& b : name) b = static_cast<std::uint8_t>((b << 4) | (b >> 4));
        }
        const bool folder = !entry.name.empty() && entry.name.back() == '/';
        const bool deflate = format.deflate && !folder;
        const Bytes stored = deflate ? RawDeflate(entry.data) : entry.data;
        const std::uint16_t method = deflate ? 8 : 0;
        const std::uint16_t flag = deflate ? 6 : 0;  // bits 1-2 for level 1
        const std::uint32_t crc = Crc32(entry.data);

        PutLE32(out, format.localSignature);
        PutLE16(out, 20);
        PutLE16(out, flag);
        PutLE16(out, method);
        PutLE16(out, kDosTime);
        PutLE16(out, kDosDate);
        PutLE32(out, crc);
        PutLE32(out, static_cast<std::uint32_t>(stored.size()));
        PutLE32(out, static_cast<std::uint32_t>(entry.data.size()));
        PutLE16(out, static_cast<std::uint32_t>(name.size()));
        PutLE16(out, 0);
        Append(out, name);
        Append(out, stored);

        PutLE32(central, format.centralSignature);
        PutLE16(central, 0);  // made by
        PutLE16(central, 20);
        PutLE16(central, flag);
        PutLE16(central, method);
        PutLE16(central, kDosTime);
        PutLE16(central, kDosDate);
        PutLE32(central, crc);
        PutLE32(central, static_cast<std::uint32_t>(stored.size()));
        PutLE32(central, static_cast<std::uint32_t>(entry.data.size()));
        PutLE16(central, static_cast<std::uint32_t>(name.size()));
        PutLE16(central, 0);  // extra
        PutLE16(central, 0);  // comment
        PutLE16(central, 0);  // disk
        PutLE16(central, 0);  // internal attributes
        PutLE32(central, 0);  // external attributes
        PutLE32(central, offset);
        Append(central, name);
    }
    const std::uint32_t centralOffset = static_cast<std::uint32_t>(out.size() - 8);
    Append(out, central);
    PutLE32(out, format.endSignature);
    PutLE16(out, 0);
    PutLE16(out, 0);
    PutLE16(out, static_cast<std::uint32_t>(entries.size()));
    PutLE16(out, static_cast<std::uint32_t>(entries.size()));
    PutLE32(out, static_cast<std::uint32_t>(central.size()));
    PutLE32(out, centralOffset);
    PutLE16(out, 0);
    return out;
}

}  // namespace qmdl::test
