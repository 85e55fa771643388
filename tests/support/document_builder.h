// A builder of whole display-list documents for fixtures: a tree of storages
// and streams with the document's well-known nodes, written as a compound
// file (through the engine's IStorage interfaces) or as a zip container laid
// out byte by byte from the container's documented format, so that fixtures
// do not depend on the library's own zip writer.
//
// Failures throw std::runtime_error.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "support/bytes.h"

namespace qmdl::test {

// How a stream's bytes are stored.
enum class StreamForm {
    plain,  // under its own name
    zlb,    // block-compressed, under the name + "__ZLB"
};

// The block-compressed form: the 16-byte signature, blocks of at most
// 1,048,576 bytes (u32 uncompressed length, u32 compressed length, zlib data
// at level 9), then eight zero bytes. A blockSize below 1,048,576 cuts every
// block shorter, as a damaged or hostile writer may; another level gives
// other zlib data of the same layout (faster to build for large fixtures).
Bytes ZlbStream(const Bytes& data, std::size_t blockSize = 0x100000, int level = 9);

struct DocStream {
    std::u16string name;  // the stored name, suffix included
    Bytes data;
};

struct DocStorage {
    std::u16string name;
    std::vector<DocStream> streams;
    std::vector<DocStorage> storages;

    // The child storage of that name, added when missing.
    DocStorage& storage(const std::u16string& childName);
    // Adds a stream (a name given twice is kept twice: the writer decides).
    DocStorage& stream(const std::u16string& streamName, const Bytes& bytes, StreamForm form = StreamForm::plain);
};

// The record signatures of one zip container: what its header names.
struct ZipFormat {
    std::uint32_t containerSignature = 0;
    std::uint32_t version = 4;  // names are nibble-swapped from 3 on
    std::uint32_t localSignature = 0;
    std::uint32_t centralSignature = 0;
    std::uint32_t endSignature = 0;
    bool deflate = true;  // raw deflate (level 1) or stored entries
};

class DocumentBuilder {
public:
    // A document as the programs write it, without display lists: the
    // version nodes (the display-list node only when dlVersion is not 0),
    // each holding a stream, since a zip container keeps a folder only
    // through the entries below it ("History" in the file-version node,
    // "Stamp" in the other); "Contents"; and the root streams "Header2" and
    // "Preview": a compound file's version nodes are read only from a root of
    // more than three elements.
    static DocumentBuilder Standard(std::uint32_t fileVersion, std::uint32_t dlVersion);

    // The version nodes: child storages "_MO_VERSION_%d" and "_DL_VERSION_%d"
    // of the root.
    DocumentBuilder& fileVersion(std::uint32_t version);
    DocumentBuilder& dlVersion(std::uint32_t version);
    // The "History" stream in the file-version node (fileVersion first).
    DocumentBuilder& history(const Bytes& archive);
    // The "Contents" storage, empty until streams are put in it.
    DocumentBuilder& contents();
    // "Contents"/"DisplayLists" with the archive bytes given.
    DocumentBuilder& displayLists(const Bytes& archive, StreamForm form = StreamForm::plain);
    DocumentBuilder& contentsStream(const std::u16string& name, const Bytes& bytes,
                                    StreamForm form = StreamForm::plain);
    // "UserTextures"/"TextureNameMap": a u32 count and the names as archive
    // strings.
    DocumentBuilder& textureNames(const std::vector<std::u16string>& names);
    // "UserTextures"/"Texture_<index>".
    DocumentBuilder& texture(int index, const Bytes& bytes, StreamForm form = StreamForm::plain);
    // The top-level "AuxiliaryHeader" stream.
    DocumentBuilder& auxiliaryHeader(const Bytes& bytes);

    // Everything else goes straight into the tree.
    DocStorage& root() { return m_root; }
    const DocStorage& root() const { return m_root; }

    // Creates (or replaces) a compound file at path; failures are test
    // failures.
    void writeCompoundFile(const std::string& path) const;
    // The zip container's bytes: the 8-byte header, then the entries depth
    // first ("Contents/DisplayLists"), raw deflate at level 1 or stored, in
    // the layout of the zip image builder. Empty storages become folder
    // entries ("name/"), which the container's name table does not list.
    Bytes zipContainer(const ZipFormat& format) const;
    void writeZipContainer(const std::string& path, const ZipFormat& format) const;

private:
    std::u16string m_fileVersionNode;
    DocStorage m_root;
};

// The zip format of the library's own containers: a container signature of
// its table (entry index) with its record signatures, version 4.
ZipFormat LibraryZipFormat(std::size_t index = 0);

}  // namespace qmdl::test
