// The document builder, pinned by goldens transcribed from the byte layouts
// of the block-compressed stream and the zip container, and read back by
// tools that nobody on the project wrote (Python's zlib, zipfile, olefile).
#include "fixtures/document_builder.h"

#include <gtest/gtest.h>

#include "fixtures/archive_writer.h"
#include "fixtures/bytes.h"
#include "fixtures/compound_document.h"
#include "fixtures/compressed_streams.h"
#include "support/storage_reads.h"

namespace qmdl::test {
using namespace fixtures;
namespace {

// Compact lower-case hex, as Python's bytes.hex() prints it.
std::string PyHex(const Bytes& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

constexpr const char* kZlbSignatureHex = "231DD571DA8148A2A85898B21B89EF99";

ZipFormat TestFormat(std::uint32_t version = 4, bool deflate = true) {
    ZipFormat f;
    f.containerSignature = 0x11223344;
    f.version = version;
    f.localSignature = 0xA1B2C3D4;
    f.centralSignature = 0xA5B6C7D8;
    f.endSignature = 0xA9BACBDC;
    f.deflate = deflate;
    return f;
}

TEST(DocumentBuilder, ZlbGoldens) {
    EXPECT_EQ(ToHex(ZlbStream({})), ToHex(FromHex(std::string(kZlbSignatureHex) + "0000000000000000")));
    // One block: u = 3, c = 11, zlib at level 9 of "abc", then the terminator.
    EXPECT_EQ(ToHex(ZlbStream({'a', 'b', 'c'})),
              ToHex(FromHex(std::string(kZlbSignatureHex) +
                            "03000000 0B000000 78DA4B4C4A0600024D0127 0000000000000000")));
}

// Python's zlib decodes the blocks and checks their layout; for the same
// input its encoder gives the same bytes.
TEST(DocumentBuilder, ZlbBlocksCutAtOneMebibyte) {
    for (const std::size_t size : {std::size_t{0x100000}, std::size_t{0x100001}}) {
        SCOPED_TRACE(size);
        const Bytes data = SampleDocumentBytes(size);
        const Bytes zlb = ZlbStream(data);
        EXPECT_TRUE(PythonDecodeBlockStream(zlb) == data);
        // The first block is a full one; the second, when there is one, holds the rest.
        EXPECT_EQ(LoadLE32(&zlb[16]), 0x100000u);
        const std::size_t second = 24 + LoadLE32(&zlb[20]);
        EXPECT_EQ(LoadLE32(&zlb[second]), size - 0x100000);
    }
    const Bytes small = SampleDocumentBytes(5000);
    EXPECT_TRUE(ZlbStream(small) == PythonBlockStream(small));
}

TEST(DocumentBuilder, ZipContainerGoldenStored) {
    // One stored entry "a/b" holding "xyz", version 4 (names nibble-swapped).
    DocumentBuilder doc;
    doc.root().storage(u"a").stream(u"b", {'x', 'y', 'z'});
    const std::string crc = "67BA8EEB";  // CRC-32 of "xyz", little-endian
    const std::string time = "0000 2100";  // 1980-01-01 00:00
    const Bytes golden = FromHex(
        "11223344 00000004"                                    // container header, big-endian
        "D4C3B2A1 1400 0000 0000 " + time + crc + "03000000 03000000 0300 0000"
        "16F226 78797A"                                        // local header, name, data
        "D8C7B6A5 0000 1400 0000 0000 " + time + crc + "03000000 03000000 0300 0000 0000"
        "0000 0000 00000000 00000000 16F226"                   // central record
        "DCCBBAA9 0000 0000 0100 0100 31000000 24000000 0000");  // end record
    EXPECT_EQ(ToHex(doc.zipContainer(TestFormat(4, false))), ToHex(golden));
    // Up to version 2 the names are plain.
    const Bytes plain = doc.zipContainer(TestFormat(2, false));
    EXPECT_EQ(PyHex(Bytes(plain.begin() + 38, plain.begin() + 41)), "612f62");
    EXPECT_EQ(PyHex(Bytes(plain.begin() + 4, plain.begin() + 8)), "00000002");
}

// The container read by Python's zipfile once its header is cut off, its
// record signatures are set to the standard ones and its names swapped back.
TEST(DocumentBuilder, DocumentAsZipContainerReadsWithZipfile) {
    DocumentBuilder doc;
    doc.fileVersion(8000).dlVersion(7500).history({1, 2}).displayLists({9, 8, 7, 6}, StreamForm::zlb);
    doc.textureNames({u"wood"}).texture(0, {5, 5, 5, 5});
    TempDir dir;
    doc.writeZipContainer(dir.file("m.kvtprt"), TestFormat());
    std::string out;
    ASSERT_EQ(RunPython("import zipfile, io, struct\n"
                        "b = bytearray(open(r'" + dir.file("m.kvtprt") + "','rb').read())\n"
                        "assert b[:8] == bytes.fromhex('1122334400000004')\n"
                        "z = b[8:]\n"
                        "end = len(z) - 22\n"
                        "assert struct.unpack_from('<I', z, end)[0] == 0xA9BACBDC\n"
                        "n, size, off = struct.unpack_from('<HII', z, end + 10)\n"
                        "struct.pack_into('<I', z, end, 0x06054b50)\n"
                        "p = off\n"
                        "for i in range(n):\n"
                        "    assert struct.unpack_from('<I', z, p)[0] == 0xA5B6C7D8\n"
                        "    struct.pack_into('<I', z, p, 0x02014b50)\n"
                        "    local = struct.unpack_from('<I', z, p + 42)[0]\n"
                        "    assert struct.unpack_from('<I', z, local)[0] == 0xA1B2C3D4\n"
                        "    struct.pack_into('<I', z, local, 0x04034b50)\n"
                        "    ln, le, lc = struct.unpack_from('<HHH', z, p + 28)\n"
                        "    p += 46 + ln + le + lc\n"
                        "f = zipfile.ZipFile(io.BytesIO(bytes(z)))\n"
                        "for info in f.infolist():\n"
                        "    raw = info.orig_filename.encode('cp437')\n"
                        "    name = bytes(((c << 4) | (c >> 4)) & 0xFF for c in raw).decode()\n"
                        "    print(name, info.compress_type, f.read(info).hex())\n",
                        &out),
              0)
        << out;
    EXPECT_EQ(out, "_MO_VERSION_8000/History 8 0102\n"
                   "_DL_VERSION_7500/ 0 \n"
                   "Contents/DisplayLists__ZLB 8 " + PyHex(ZlbStream({9, 8, 7, 6})) + "\n"
                   "UserTextures/TextureNameMap 8 01000000fffeff0477006f006f006400\n"
                   "UserTextures/Texture_0 8 05050505\n");
}

TEST(DocumentBuilder, DocumentAsCompoundFileReadsWithOlefile) {
    if (!HaveOlefile()) GTEST_SKIP() << "python3-olefile is not installed";
    DocumentBuilder doc;
    doc.fileVersion(8000).dlVersion(8000).displayLists({1, 2, 3}).auxiliaryHeader({4});
    doc.textureNames({u"a", u"b"}).texture(1, {7, 7}, StreamForm::zlb);
    TempDir dir;
    doc.writeCompoundFile(dir.file("m.kvtasm"));
    std::string out;
    ASSERT_EQ(RunPython("import olefile\n"
                        "ole = olefile.OleFileIO(r'" + dir.file("m.kvtasm") + "')\n"
                        "for e in sorted(ole.listdir(streams=True, storages=True)):\n"
                        "    p = '/'.join(e)\n"
                        "    if ole.get_type(p) == olefile.STGTY_STREAM:\n"
                        "        print(p, ole.openstream(p).read().hex())\n"
                        "    else:\n"
                        "        print(p)\n",
                        &out),
              0)
        << out;
    EXPECT_EQ(out, "AuxiliaryHeader 04\n"
                   "Contents\n"
                   "Contents/DisplayLists 010203\n"
                   "UserTextures\n"
                   "UserTextures/TextureNameMap 02000000fffeff016100fffeff016200\n"
                   "UserTextures/Texture_1__ZLB " + PyHex(ZlbStream({7, 7})) + "\n"
                   "_DL_VERSION_8000\n"
                   "_MO_VERSION_8000\n");
}

}  // namespace
}  // namespace qmdl::test
