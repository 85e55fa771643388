/*
 * Checks how an archive reads and writes primitives, strings and linked objects, against bytes
 * typed as hex or built by ArchiveWriter. Loader puts such bytes behind a loading archive, from
 * memory or from a stream, and CauseOf demands that both sources fail alike. Small serializable
 * classes serve as records, and a count of living TNode objects exposes leaks. Classes and objects
 * share one sequence of indexes that starts at 1, so the first object of a first class has index
 * 2; many expected bytes rest on this. Reads must follow the order in which the bytes were
 * written, since the format names no fields.
 */
#include "framework/archive.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "fixtures/archive_writer.h"
#include "fixtures/bytes.h"
#include "fixtures/stream_file.h"

namespace qmdl::test {
using namespace fixtures;
namespace {

// A versionable record: a value, an owned child and a peer it only looks at.
class TNode : public CObject {
    // Together with IMPLEMENT_SERIAL below, this registers the class under its name, which lets
    // the archive create it from a name found in the data.
    DECLARE_SERIAL(TNode)

public:
    // Constructions minus destructions, shared by all tests in this program. A test that left
    // nodes behind would also upset the counts of later ones.
    static inline int live = 0;
    TNode() { ++live; }
    ~TNode() override {
        // Deletes the child, which deletes its own child in turn. The peer is left alone, as it
        // may belong to someone else, be gone already or be this very object.
        delete child;
        --live;
    }
    // Both branches must keep the order value, child, peer, because the data carries nothing to
    // tell them apart.
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << value;
            ar.WriteObject(child);
            ar.WriteObject(peer);
        } else {
            ar >> value;
            // The child is owned, which is the default way to take an object. If this read throws,
            // the pointer is still null, so the half-read node can be destroyed.
            child = ar.ReadObject(nullptr);
            // Taken as a look, so ownership stays with the archive or with whoever owns the
            // object. This is what allows a peer to point back at an object that is still being
            // read.
            peer = ar.ReadObject(nullptr, CArchive::Take::none);
        }
    }
    DWORD value = 0;
    CObject* child = nullptr;
    CObject* peer = nullptr;
};
// The versionable flag makes the archive accept a stored schema other than 1; SchemaRules reads
// one with schema 2.
IMPLEMENT_SERIAL(TNode, CObject, VERSIONABLE_SCHEMA | 1)

// Non-versionable records of schema 1 and 0, with one WORD each.
class TFixed : public CObject {
    DECLARE_SERIAL(TFixed)

public:
    // Loads its WORD but stores nothing, since the tests write such records with ArchiveWriter.
    void Serialize(CArchive& ar) override {
        if (ar.IsLoading()) ar >> w;
    }
    WORD w = 0;
};
// Without the versionable flag the stored schema has to equal 1, otherwise the read ends in
// badSchema.
IMPLEMENT_SERIAL(TFixed, CObject, 1)

class TRect : public CObject {
    // Does not override Serialize, so a stored record consists of its tag alone and no field bytes
    // follow.
    DECLARE_SERIAL(TRect)
};
IMPLEMENT_SERIAL(TRect, CObject, 0)

class TDerived : public TFixed {
    // Inherits the Serialize of TFixed, so its record also holds one WORD. It serves to show that
    // a derived object satisfies a required base class.
    DECLARE_SERIAL(TDerived)
};
IMPLEMENT_SERIAL(TDerived, TFixed, 1)

// A class that may be created but never read.
class TDynamic : public CObject {
    DECLARE_DYNCREATE(TDynamic)
};
IMPLEMENT_DYNCREATE(TDynamic, CObject)

// The longest class name that an archive can carry.
class ArchiveClassNameLimit_SixtyThreeCharacters_abcdefghijklmnopqrst : public CObject {
    DECLARE_SERIAL(ArchiveClassNameLimit_SixtyThreeCharacters_abcdefghijklmnopqrst)
};
IMPLEMENT_SERIAL(ArchiveClassNameLimit_SixtyThreeCharacters_abcdefghijklmnopqrst, CObject, 1)

// An archive over fixture bytes, loading: from a memory file, which it reads
// in place, or from a stream, which it copies through its buffer.
enum class Source { memory, stream };

// Keeps the bytes, the file and the archive alive together. A small buffer size makes reads cross
// the borders of the buffer, which the default of 4096 would hide for short data.
struct Loader {
    explicit Loader(const Bytes& bytes, Source source = Source::memory, int bufferSize = 4096)
        : data(bytes),
          file(source == Source::stream ? std::make_unique<StreamFile>(data)
                                        : std::make_unique<CMemFile>(data.data(), data.size())),
          ar(file.get(), CArchive::load, bufferSize) {
        // The name is set on both so that an exception has something to report; the failure cases
        // check whether it comes along.
        file->SetFilePath(u"fixture.bin");
        ar.m_strFileName = u"fixture.bin";
    }
    // The order of these members matters: the file refers to the copied bytes and the archive to
    // the file. They are built from top to bottom and destroyed in reverse, so the archive goes
    // before what it reads from.
    Bytes data;
    std::unique_ptr<CMemFile> file;
    CArchive ar;
};

// The cause that the read ends in (0: none), the same from a memory file and
// from a stream.
int CauseOf(const std::function<void(CArchive&)>& read, const Bytes& bytes, CString* fileName = nullptr) {
    int causes[2] = {0, 0};
    for (const Source source : {Source::memory, Source::stream}) {
        // A fresh loader for each source starts again at the first byte. Exceptions of other types
        // are not caught here and fail the test.
        Loader l(bytes, source);
        try {
            read(l.ar);
        } catch (const CArchiveException& e) {
            // When both sources fail, the name kept is the one from the stream, which runs second.
            if (fileName) *fileName = e.m_strFileName;
            causes[static_cast<int>(source)] = e.m_cause;
        }
    }
    EXPECT_EQ(causes[0], causes[1]) << "the memory file and the stream disagree";
    return causes[0];
}

// Reads a reference and leaves the object to the archive.
CObject* ReadAny(CArchive& ar) { return ar.ReadObject(nullptr, CArchive::Take::none); }

TEST(ArchiveFailures, EachCauseFromHandBuiltBytes) {
    // The bytes come from a function so that a case can build them with ArchiveWriter. The last
    // member tells whether the exception is expected to carry a file name, which here holds for
    // the object and class errors and not for the primitive ones.
    struct Case {
        const char* what;
        std::function<Bytes()> bytes;
        std::function<void(CArchive&)> read;
        int cause;
        bool fileName;
    };
    const auto readString = [](CArchive& ar) {
        CString s;
        ar >> s;
    };
    const auto readDword = [](CArchive& ar) {
        DWORD d;
        ar >> d;
    };
    // A narrow length grows by escapes: FF leads to a WORD, FF FF there to a DWORD, and FF FF FF
    // FF there to eight bytes. The first case has these seven FF bytes and then 0x80000000, one
    // above the limit. Tags are little-endian WORDs: "05 00" is object index 5, "09 80" is class
    // index 9 with the bit 0x8000, and "FF FF" introduces a new class.
    const std::vector<Case> cases = {
        {"64-bit string length above 0x7FFFFFFF", [] { return FromHex("FF FF FF FF FF FF FF 00 00 00 80 00 00 00 00"); },
         readString, CArchiveException::genericException, false},
        {"32-bit string length above 0x7FFFFFFF", [] { return FromHex("FF FF FF 00 00 00 80"); }, readString,
         CArchiveException::genericException, false},
        {"data ends inside a primitive", [] { return FromHex("01 02 03"); }, readDword, CArchiveException::endOfFile,
         false},
        {"data ends inside a string", [] { return FromHex("05 61 62"); }, readString, CArchiveException::endOfFile,
         false},
        {"data ends inside a DWORD array",
         [] { return FromHex("03 00 01 00 00 00 02 00 00 00"); },
         [](CArchive& ar) {
             // The count says 3 but the data holds two DWORDs, so the array must fail as a whole.
             std::vector<DWORD> v;
             ar.ReadArray(v, ar.ReadCount());
         },
         CArchiveException::endOfFile, false},
        {"object index beyond the entries", [] { return FromHex("05 00"); }, ReadAny, CArchiveException::badIndex, true},
        {"class tag with index 0", [] { return FromHex("00 80"); }, ReadAny, CArchiveException::badIndex, true},
        {"class index beyond the entries", [] { return FromHex("09 80"); }, ReadAny, CArchiveException::badIndex, true},
        {"class index used as an object",
         [] {
             // The class takes index 1 and its object index 2. The reference to 1 is within range
             // but names a class, so a range check alone would not catch it.
             ArchiveWriter w;
             w.object("TFixed", 1);
             w.u16(7).ref(1);
             return w.bytes();
         },
         [](CArchive& ar) {
             ReadAny(ar);
             ReadAny(ar);
         },
         CArchiveException::badIndex, true},
        {"object index used as a class",
         [] {
             // The reverse mix: 0x8002 asks for class 2, while that entry is the object.
             ArchiveWriter w;
             w.object("TFixed", 1);
             w.u16(7).u16(0x8002);
             return w.bytes();
         },
         [](CArchive& ar) {
             // The first read must succeed to fill the entries; the second one meets the bad tag.
             ReadAny(ar);
             ReadAny(ar);
         },
         CArchiveException::badIndex, true},
        {"object tag where only a class may stand", [] { return FromHex("00 00"); },
         [](CArchive& ar) { ar.ReadClass(); }, CArchiveException::badIndex, true},
        {"unknown class name",
         [] {
             ArchiveWriter w;
             w.object("NoSuchClass", 1);
             return w.bytes();
         },
         ReadAny, CArchiveException::badClass, true},
        {"class name differing in case",
         [] {
             // The WORD for the field is supplied, so the data is complete and just the spelling
             // of the name can be at fault.
             ArchiveWriter w;
             w.object("tfixed", 1);
             w.u16(0);
             return w.bytes();
         },
         ReadAny, CArchiveException::badClass, true},
        {"class name of 64 bytes",
         [] {
             // One byte more than the 63 that SchemaRules reads successfully.
             ArchiveWriter w;
             w.object(std::string(64, 'A'), 1);
             return w.bytes();
         },
         ReadAny, CArchiveException::badClass, true},
        {"class name cut short", [] { return FromHex("FF FF 01 00 06 00 54 46 69"); }, ReadAny,
         CArchiveException::badClass, true},
        {"new object not of the required class",
         [] {
             ArchiveWriter w;
             w.object("TRect", 0);
             return w.bytes();
         },
         [](CArchive& ar) { ar.ReadObject(RUNTIME_CLASS(TFixed)); }, CArchiveException::badClass, true},
        {"back-reference not of the required class",
         [] {
             // The object loads without a requirement and is then referred to as a TRect. The
             // class check thus has to cover objects that exist already, not just new ones.
             ArchiveWriter w;
             w.object("TFixed", 1);
             w.u16(1).ref(2);
             return w.bytes();
         },
         [](CArchive& ar) {
             ar.ReadObject(nullptr, CArchive::Take::none);
             ar.ReadObject(RUNTIME_CLASS(TRect));
         },
         CArchiveException::badClass, true},
        {"stored schema differs for a class of schema 1",
         [] {
             ArchiveWriter w;
             w.object("TFixed", 2);
             w.u16(0);
             return w.bytes();
         },
         ReadAny, CArchiveException::badSchema, true},
        {"stored schema differs for a class of schema 0",
         [] {
             ArchiveWriter w;
             w.object("TRect", 1);
             return w.bytes();
         },
         ReadAny, CArchiveException::badSchema, true},
    };
    for (const auto& c : cases) {
        CString fileName;
        EXPECT_EQ(CauseOf(c.read, c.bytes(), &fileName), c.cause) << c.what;
        EXPECT_EQ(fileName.IsEmpty(), !c.fileName) << c.what;
    }
    EXPECT_EQ(TNode::live, 0);
}

TEST(ArchiveFailures, DirectionIsCheckedBeforeAnyByte) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        EXPECT_THROW(ar.ReadObject(nullptr), CArchiveException);
        try {
            DWORD d;
            ar >> d;
            FAIL() << "a primitive read from a storing archive";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::writeOnly);
        }
        try {
            ar.ReadObject(nullptr);
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::writeOnly);
        }
        try {
            ar.ReadClass();
        } catch (const CArchiveException& e) {
            // Reading a class in the wrong direction has a different cause from the other reads,
            // which report writeOnly.
            EXPECT_EQ(e.m_cause, CArchiveException::genericException) << "class reading on a storing archive";
        }
        // The archive remains usable after the refused reads, and these four bytes are all that
        // reaches the file.
        ar << static_cast<DWORD>(7);
    }
    // Checked after the archive's scope has closed, because until then the bytes may still sit in
    // its buffer.
    EXPECT_EQ(file.GetLength(), 4u) << "the failed reads consumed and wrote nothing";

    Loader l(FromHex("01 00 00 00"));
    try {
        l.ar << static_cast<DWORD>(1);
        FAIL();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::readOnly);
    }
    // The refused write must not move the read position: the DWORD still starts at the first byte
    // and gives 1.
    DWORD d = 0;
    l.ar >> d;
    EXPECT_EQ(d, 1u);
}

TEST(ArchiveFailures, ClassThatMayNotBeReadIsNotSupported) {
    // The bytes are a null tag, which for a readable class would simply answer null. The exception
    // therefore comes from the required class, not from the data.
    Loader l(FromHex("00 00"));
    EXPECT_THROW(l.ar.ReadObject(RUNTIME_CLASS(TDynamic)), CNotSupportedException);
}

TEST(ArchiveStrings, PrefixForms) {
    struct Case {
        const char* hex;
        std::u16string text;
    };
    // FF FE FF announces UTF-16 text, and a length follows in the same growing forms as for narrow
    // text. In the last case this is FF, then FF FF, then the DWORD 2, and then two units of two
    // bytes each.
    const std::vector<Case> cases = {
        {"00", u""},
        {"05 68 65 6C 6C 6F", u"hello"},
        {"FF FE FF 03 61 00 62 00 63 00", u"abc"},
        {"FF FE FF 00", u""},
        {"03 80 E9 9F", u"\u20AC\u00E9\u0178"},  // narrow text in the writer's code page
        {"FF 05 00 61 62 63 64 65", u"abcde"},   // a WORD length for a short text is still read
        {"FF FF FF 02 00 00 00 61 62", u"ab"},
        {"FF FF FF FF FF FF FF 01 00 00 00 00 00 00 00 7A", u"z"},
        {"FF FE FF FF FF FF 02 00 00 00 78 00 79 00", u"xy"},
    };
    for (const auto& c : cases) {
        Loader l(FromHex(c.hex));
        CString s;
        l.ar >> s;
        EXPECT_EQ(s.str(), c.text) << c.hex;
        // One more byte must not be available, which proves that the read stopped exactly at the
        // end of the text.
        EXPECT_THROW(l.ar.ReadExact(&s, 1), CArchiveException) << c.hex << ": the whole prefix and text were read";
    }
}

TEST(ArchiveStrings, SecondAnnouncementIsTheLength65534) {
    // The first FF FE FF announces wide text. After it, FF leads to a WORD, and FE FF is then the
    // plain length 0xFFFE, not a second announcement.
    Bytes bytes = FromHex("FF FE FF FF FE FF");
    bytes.resize(bytes.size() + 65534 * 2, 0x41);
    Loader l(bytes);
    CString s;
    l.ar >> s;
    EXPECT_EQ(s.GetLength(), 65534);
    // Each unit consists of two filler bytes 0x41, hence 0x4141.
    EXPECT_EQ(s[0], 0x4141);
}

TEST(ArchiveStrings, HostileLengthEndsAtTheData) {
    // 0x7FFFFFFF characters claimed over 10 bytes: end of file, with memory
    // bounded by the pieces read (the sanitizer run would report a 2 GiB block).
    Bytes bytes = FromHex("FF FF FF FF FF FF 7F");
    // The claimed length is the largest one allowed, so it passes the limit check and the failure
    // has to come from the end of the data.
    bytes.resize(bytes.size() + 10, 0x61);
    EXPECT_EQ(CauseOf([](CArchive& ar) {
                  CString s;
                  ar >> s;
              },
              bytes),
              CArchiveException::endOfFile);
    // The same claim for wide text, where the ten bytes would hold five units.
    bytes = FromHex("FF FE FF FF FF FF FF FF FF 7F");
    bytes.resize(bytes.size() + 10, 0x61);
    EXPECT_EQ(CauseOf([](CArchive& ar) {
                  CString s;
                  ar >> s;
              },
              bytes),
              CArchiveException::endOfFile);
}

TEST(ArchivePrimitives, CountsTimesAndLittleEndianImages) {
    // The first count escapes with FF FF to the DWORD 0x00011170, which is 70000; the second fits
    // its WORD. A time of four bytes is taken as it is, so FF FF FF FF gives -1, while 0A 00 00 80
    // is followed by an eight-byte time, here 100000000.
    Loader l(FromHex("FF FF 70 11 01 00  34 12  FF FF FF FF  0A 00 00 80 00 E1 F5 05 00 00 00 00 "
                     "00 00 80 3F  00 00 00 00 00 00 F0 BF  FE FF  01  00"));
    EXPECT_EQ(l.ar.ReadCount(), 70000u);
    EXPECT_EQ(l.ar.ReadCount(), 0x1234u);
    CTime t;
    l.ar >> t;
    EXPECT_EQ(t.GetTime(), -1);
    l.ar >> t;
    EXPECT_EQ(t.GetTime(), 100000000);
    float f;
    double d;
    short s;
    bool b1, b2;
    l.ar >> f >> d >> s >> b1 >> b2;
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(d, -1.0);
    EXPECT_EQ(s, -2);
    EXPECT_TRUE(b1);
    EXPECT_FALSE(b2);
}

// Reading in place must read what copying through the buffer reads, also
// where a primitive, a string or a block straddles the file's windows (one
// buffer size each) and where the data ends.
TEST(ArchiveReadingInPlace, SameValuesAsThroughTheBuffer) {
    ArchiveWriter w;
    w.u8(1);
    // Each round adds six bytes after the single first one. Round 21 starts at offset 127, so with
    // a buffer of 128 its DWORD has one byte in the first window and three in the next.
    for (int k = 0; k < 40; ++k) w.u32(0x01020304u * static_cast<std::uint32_t>(k)).u16(static_cast<std::uint16_t>(k));
    w.u8(0xAB);
    w.wstr(std::u16string(200, u'w'));
    // The product wraps at 32 bits, which is well defined for unsigned values, and the check
    // further down computes it the same way.
    for (int k = 0; k < 1000; ++k) w.u32(static_cast<std::uint32_t>(k) * 2654435761u);
    w.u8(7).u8(8);
    const Bytes bytes = w.bytes();
    for (const int bufferSize : {128, 4096}) {
        for (const Source source : {Source::memory, Source::stream}) {
            SCOPED_TRACE(testing::Message() << "buffer " << bufferSize << (source == Source::stream ? ", stream" : ", memory"));
            Loader l(bytes, source, bufferSize);
            BYTE b;
            l.ar >> b;
            EXPECT_EQ(b, 1);
            for (int k = 0; k < 40; ++k) {
                DWORD d;
                WORD h;
                l.ar >> d >> h;
                ASSERT_EQ(d, 0x01020304u * static_cast<DWORD>(k));
                ASSERT_EQ(h, k);
            }
            Bytes block(1 + 4 + 200 * 2);  // the 0xAB, the string's prefix and units
            l.ar.ReadExact(block.data(), block.size());
            EXPECT_EQ(block[0], 0xAB);
            // Index 0 is the 0xAB and 1 to 4 are the prefix FF FE FF C8, so the text begins at 5.
            // The last byte, 404, is the high half of the final 'w' and therefore 0.
            EXPECT_EQ(block[5], 'w');
            EXPECT_EQ(block[404], 0);
            std::vector<DWORD> values;
            // These 4000 bytes are far more than the small buffer holds, so the array is filled
            // across many windows.
            l.ar.ReadArray(values, 1000);
            ASSERT_EQ(values.size(), 1000u);
            EXPECT_EQ(values[999], 999u * 2654435761u);
            BYTE two[3] = {};
            // Read may answer less than asked for: 2 of 3 here and 0 at the end. The extraction
            // operator throws at the same place, because a primitive cannot be delivered in part.
            EXPECT_EQ(l.ar.Read(two, 3), 2u);
            EXPECT_EQ(two[1], 8);
            EXPECT_EQ(l.ar.Read(two, 1), 0u);
            EXPECT_THROW(l.ar >> b, CArchiveException);
        }
    }
}

// A memory file tells the bytes that remain; a stream cannot.
TEST(ArchiveReadingInPlace, RemainingBytesAreKnownFromAMemoryFile) {
    Bytes bytes(1000);
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<std::uint8_t>(k);
    Loader memory(bytes, Source::memory, 128);
    ULONGLONG left = 0;
    ASSERT_TRUE(memory.ar.GetKnownRemaining(left));
    EXPECT_EQ(left, 1000u);
    // The steps lie below and above the window of 128 bytes and add up to 704. The remainder must
    // therefore count the whole file and not just the current window: 1000 falls to 296, and the
    // DWORD leaves 292.
    for (const std::size_t step : {3u, 200u, 1u, 500u}) {
        Bytes piece(step);
        memory.ar.ReadExact(piece.data(), step);
        const ULONGLONG before = left;
        ASSERT_TRUE(memory.ar.GetKnownRemaining(left));
        EXPECT_EQ(left, before - step);
    }
    DWORD d;
    memory.ar >> d;
    ASSERT_TRUE(memory.ar.GetKnownRemaining(left));
    EXPECT_EQ(left, 1000u - 704u - 4u);
    // Closed, it shows nothing of the file any more.
    memory.ar.Close();
    // The count is known just while the archive is attached to its file, so a caller has to check
    // the answer before using the number.
    EXPECT_FALSE(memory.ar.GetKnownRemaining(left));
    EXPECT_THROW(memory.ar >> d, CArchiveException);

    Loader stream(bytes, Source::stream, 128);
    EXPECT_FALSE(stream.ar.GetKnownRemaining(left));
    // Neither lends bytes for writing: a storing archive keeps its buffer.
    CMemFile out;
    CArchive ar(&out, CArchive::store);
    EXPECT_FALSE(ar.GetKnownRemaining(left));
}

// Bytes lent where they lie only while the buffer (or the file's window)
// holds them all; otherwise nothing is read and the next read starts there.
TEST(ArchiveReadingInPlace, BytesAreLentOnlyWhereTheBufferHoldsThem) {
    Bytes bytes(300);
    for (std::size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<std::uint8_t>(k);
    for (const Source source : {Source::memory, Source::stream}) {
        SCOPED_TRACE(source == Source::stream ? "stream" : "memory");
        Loader l(bytes, source, 128);
        BYTE first;
        l.ar >> first;
        // Lending also moves the position past the lent bytes: after the first byte and these
        // four, the next read starts at offset 5.
        const BYTE* lent = l.ar.ReadInPlace(4);
        ASSERT_NE(lent, nullptr);
        EXPECT_EQ(lent[0], 1);
        EXPECT_EQ(lent[3], 4);
        // 1 + 4 + 119 makes 124, which leaves four bytes in the window of 128.
        Bytes skipped(119);
        l.ar.ReadExact(skipped.data(), skipped.size());
        // Four bytes are left of the first 128.
        EXPECT_EQ(l.ar.ReadInPlace(8), nullptr);
        DWORD d;
        l.ar >> d;
        // Bytes 124 to 127 hold 0x7C to 0x7F. Reading them in order shows that the refused request
        // for eight bytes consumed nothing.
        EXPECT_EQ(d, 0x7F7E7D7Cu);
        // More than the window or the file can hold, so it is refused as well, and the next byte
        // read is number 128.
        EXPECT_EQ(l.ar.ReadInPlace(1000), nullptr);
        l.ar >> first;
        EXPECT_EQ(first, 128);
    }
    CMemFile out;
    CArchive ar(&out, CArchive::store);
    EXPECT_EQ(ar.ReadInPlace(1), nullptr);
}

TEST(ArchiveObjects, TagsAndBackReferences) {
    ArchiveWriter w;
    const auto a = w.object("TNode");  // class 1, object 2
    w.u32(10).null().ref(a);           // holds no child, looks at itself
    w.ref(a);                          // a second look at the same object: two bytes
    const std::size_t before = w.size();
    Loader l(w.bytes());
    EXPECT_EQ(before, w.size());

    auto* node = static_cast<TNode*>(l.ar.ReadObject(RUNTIME_CLASS(TNode)));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->value, 10u);
    EXPECT_EQ(node->child, nullptr);
    EXPECT_EQ(node->peer, node) << "an object's index is taken before its fields";
    EXPECT_EQ(l.ar.ReadObject(nullptr, CArchive::Take::none), node);
    // The first read took ownership and the second was a look, so exactly one delete is due.
    delete node;
}

TEST(ArchiveObjects, NullTagReadsNothingElse) {
    // The tag 00 00 stands for null, even with a class required. The following four bytes are left
    // for the next read and give 0x2A, which is 42.
    Loader l(FromHex("00 00 2A 00 00 00"));
    EXPECT_EQ(l.ar.ReadObject(RUNTIME_CLASS(TNode)), nullptr);
    DWORD d;
    l.ar >> d;
    EXPECT_EQ(d, 42u);
}

TEST(ArchiveObjects, BigTagsPastIndex0x7FFE) {
    // Objects of one class fill the indexes until one lies past 0x7FFE.
    ArchiveWriter w;
    std::size_t objects = 0;
    std::uint32_t last = 0;
    // The first round uses two indexes, for the class and for its object, and each later one uses
    // a single index. The loop stops with the object at 0x7FFF, the first index that the short
    // form cannot express because that WORD is the escape itself.
    while (last < 0x7FFF) {
        last = w.object("TFixed", 1);
        // Each object stores its own index, so a wrong match would show in the field value.
        w.u16(static_cast<std::uint16_t>(last));
        ++objects;
    }
    const std::size_t refAt = w.size();
    w.ref(last);
    EXPECT_EQ(w.size() - refAt, 6u) << "a reference past 0x7FFE costs six bytes";
    // A new object whose class tag is the DWORD form of class index 1.
    w.u16(0x7FFF).u32(0x80000001u).u16(99);

    Loader l(w.bytes());
    CObject* p = nullptr;
    // The objects are looked at and not taken, so the archive deletes them; the pointer to the
    // last one stays usable while the loader lives.
    for (std::size_t k = 0; k < objects; ++k) p = l.ar.ReadObject(nullptr, CArchive::Take::none);
    EXPECT_EQ(static_cast<TFixed*>(p)->w, static_cast<WORD>(last));
    EXPECT_EQ(l.ar.ReadObject(nullptr, CArchive::Take::none), p);
    // This one is owned here. It is destroyed before the loader, as locals go in reverse order,
    // and the archive leaves taken objects alone.
    std::unique_ptr<CObject> extra(l.ar.ReadObject(RUNTIME_CLASS(TFixed)));
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(static_cast<TFixed*>(extra.get())->w, 99);
}

TEST(ArchiveObjects, SchemaRules) {
    {
        ArchiveWriter w;
        w.object("TNode", 2);  // stored schema 2 for a class registered as 0x80000001
        w.u32(5).null().null();
        Loader l(w.bytes());
        std::unique_ptr<CObject> p(l.ar.ReadObject(RUNTIME_CLASS(TNode)));
        EXPECT_EQ(static_cast<TNode*>(p.get())->value, 5u);
    }
    {
        ArchiveWriter w;
        w.object("ArchiveClassNameLimit_SixtyThreeCharacters_abcdefghijklmnopqrst", 1);
        Loader l(w.bytes());
        std::unique_ptr<CObject> p(l.ar.ReadObject(nullptr));
        EXPECT_NE(p, nullptr) << "a class name of 63 bytes is read";
    }
    {
        // A derived object satisfies a required base; the class with index 3
        // through the DWORD tag form.
        ArchiveWriter w;
        w.object("TFixed", 1);  // class 1, object 2
        w.u16(1);
        w.object("TDerived", 1);  // class 3, object 4
        w.u16(2);
        // The escape 0x7FFF is followed by a DWORD whose top bit marks a class and whose low bits
        // give index 3. The short form could say the same, so the reader must accept the long form
        // for small indexes too.
        w.u16(0x7FFF).u32(0x80000003u).u16(3);
        Loader l(w.bytes());
        std::unique_ptr<CObject> a(l.ar.ReadObject(RUNTIME_CLASS(TFixed)));
        std::unique_ptr<CObject> b(l.ar.ReadObject(RUNTIME_CLASS(TFixed)));
        std::unique_ptr<CObject> c(l.ar.ReadObject(RUNTIME_CLASS(TFixed)));
        EXPECT_TRUE(c->IsKindOf(RUNTIME_CLASS(TDerived)));
        EXPECT_EQ(static_cast<TFixed*>(c.get())->w, 3);
    }
}

TEST(ArchiveOwnership, SecondOwnerIsABadIndexAndNothingLeaks) {
    // The data reads as a with its child b, and then c, whose child is a reference to b. The
    // second read fails in the middle of c, while b already belongs to a.
    ArchiveWriter w;
    const auto a = w.object("TNode");
    w.u32(1);
    const auto b = w.object("TNode");  // a's child
    w.u32(2).null().null();
    w.null();
    w.object("TNode");  // c claims b as its child too
    w.u32(3).ref(b).null();
    (void)a;
    {
        Loader l(w.bytes());
        // Destroyed before the loader, which frees a and b. The unfinished c has no child yet,
        // since the failing read never returned one, so b is not deleted again.
        std::unique_ptr<CObject> first(l.ar.ReadObject(nullptr));
        try {
            l.ar.ReadObject(nullptr);
            FAIL() << "a second owner";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
        }
    }
    EXPECT_EQ(TNode::live, 0) << "every object is freed once, by its owner or by the archive";
}

TEST(ArchiveOwnership, AnObjectBeingReadIsNeverTakenFromInside) {
    // A node whose own child, or whose child's child, is the node itself:
    // owning it from inside would delete it while it is read.
    for (const int depth : {0, 1}) {
        SCOPED_TRACE(depth);
        ArchiveWriter w;
        const auto a = w.object("TNode");
        w.u32(1);
        if (depth == 1) {
            w.object("TNode");
            w.u32(2);
        }
        // At depth 0 this is the child of the node itself, at depth 1 the child of its child. The
        // null tags after it complete the records with their peers.
        w.ref(a).null();
        if (depth == 1) w.null();
        {
            Loader l(w.bytes());
            try {
                std::unique_ptr<CObject> p(l.ar.ReadObject(nullptr));
                FAIL() << "an owner inside";
            } catch (const CArchiveException& e) {
                EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
            }
        }
        EXPECT_EQ(TNode::live, 0);
    }
    // Shared references from inside are refused the same way; a look is not.
    ArchiveWriter w;
    const auto a = w.object("TNode");
    w.u32(1).null().ref(a);
    Loader l(w.bytes());
    // Taken as shared, the node no longer belongs to the archive, so the unique_ptr is its one
    // deleter.
    std::unique_ptr<CObject> p(l.ar.ReadObject(nullptr, CArchive::Take::shared));
    EXPECT_EQ(static_cast<TNode*>(p.get())->peer, p.get());
}

TEST(ArchiveOwnership, UntakenAndSharedObjects) {
    ArchiveWriter w;
    const auto a = w.object("TNode");
    w.u32(1).null().null();
    w.ref(a).ref(a);  // two shared references
    w.ref(a);         // then an owning one
    {
        Loader l(w.bytes());
        // A look does not settle ownership, so the references after it can still decide it. The
        // first shared one does, and that rules out the owning one at the end.
        CObject* dropped = l.ar.ReadObject(nullptr, CArchive::Take::none);
        ASSERT_NE(dropped, nullptr);
        EXPECT_EQ(l.ar.ReadObject(nullptr, CArchive::Take::shared), dropped);
        EXPECT_EQ(l.ar.ReadObject(nullptr, CArchive::Take::shared), dropped);
        EXPECT_THROW(l.ar.ReadObject(nullptr), CArchiveException) << "shared and owned never mix";
        delete dropped;  // the shared holders free it once
    }
    EXPECT_EQ(TNode::live, 0);

    {
        Loader l(w.bytes());
        // The remaining references are not read, so nobody takes the node and the archive has to
        // delete it.
        l.ar.ReadObject(nullptr, CArchive::Take::none);
        EXPECT_EQ(TNode::live, 1);
    }
    EXPECT_EQ(TNode::live, 0) << "the archive deletes what nobody took";
}

TEST(ArchiveOwnership, DeepNestingEndsInAnArchiveException) {
    // 10^6 objects, each the child of the one before.
    ArchiveWriter w;
    // Each child is read inside the Serialize of its parent, so every level deepens the call stack
    // and the archive has to stop before it runs out. When the failure unwinds, the child pointers
    // are still null, so freeing the nodes does not recurse through the chain.
    for (int k = 0; k < 1000000; ++k) {
        w.object("TNode");
        w.u32(static_cast<std::uint32_t>(k));
    }
    Loader l(w.bytes());
    EXPECT_THROW(l.ar.ReadObject(nullptr), CArchiveException);
    EXPECT_EQ(TNode::live, 0);
}

TEST(ArchiveOwnership, FailedObjectIsDestroyedAndNeverReturned) {
    ArchiveWriter w;
    const auto a = w.object("TNode");
    // The data has two entries, the class and the node, so index 9 is out of range and the node
    // fails halfway through its fields.
    w.u32(1).hex("09 00");  // its child is a bad index
    Loader l(w.bytes());
    EXPECT_THROW(l.ar.ReadObject(nullptr), CArchiveException);
    EXPECT_EQ(TNode::live, 0);
    // A new archive starts with no entries, so an index that was valid for other data is refused
    // here.
    Loader again(ArchiveWriter().ref(a).bytes());
    EXPECT_THROW(again.ar.ReadObject(nullptr), CArchiveException);
}

TEST(ArchiveWriting, MatchesTheWriterRules) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store, 128);
        auto* root = new TNode;
        root->value = 7;
        auto* kid = new TNode;
        kid->value = 8;
        // Points back at an object whose own writing is not finished, so the archive must give it
        // an index before it writes its fields.
        kid->peer = root;
        root->child = kid;
        ar.WriteObject(root);
        // Written a second time, the object becomes a short reference instead of another copy.
        ar.WriteObject(root);
        ar << CString(u"abc") << CString(std::u16string(300, u'x'));
        ar.WriteCount(12);
        ar.WriteCount(70000);
        ar << CTime(-1);
        // Closing pushes the buffered bytes to the file before it is compared. The objects are
        // deleted afterwards, and the root takes its child along.
        ar.Close();
        delete root;
    }
    ArchiveWriter w;
    // The calls follow the path of the writing: the root's value, then the whole child with a null
    // child and a reference to the root as peer, then the root's own null peer.
    const auto root = w.object("TNode");
    w.u32(7);
    w.object("TNode");
    w.u32(8).null().ref(root);
    w.null();
    w.ref(root);
    w.wstr(u"abc").wstr(std::u16string(300, u'x')).count(12).count(70000).time(-1);
    EXPECT_EQ(ToHex(file.Detach()), ToHex(w.bytes()));
}

TEST(ArchiveWriting, RoundTripThroughSmallBuffers) {
    CMemFile file;
    // 100000 values and a text of 70000 units both exceed what a WORD can count, so the DWORD
    // forms are covered along with blocks much larger than the buffer.
    std::vector<DWORD> values(100000);
    for (std::size_t k = 0; k < values.size(); ++k) values[k] = static_cast<DWORD>(k * 2654435761u);
    const CString big(std::u16string(70000, u'q'));
    {
        CArchive ar(&file, CArchive::store, 128);
        ar.WriteCount(static_cast<DWORD>(values.size()));
        ar.Write(values.data(), static_cast<UINT>(values.size() * 4));
        ar << big << static_cast<LONGLONG>(-5) << 2.5;
    }
    // Writing left the position at the end of the file. The storing archive has ended by now, so
    // its last buffer has been written.
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load, 128);
    std::vector<DWORD> back;
    ar.ReadArray(back, ar.ReadCount());
    EXPECT_EQ(back, values);
    CString s;
    LONGLONG q;
    double d;
    ar >> s >> q >> d;
    EXPECT_EQ(s, big);
    EXPECT_EQ(q, -5);
    EXPECT_EQ(d, 2.5);
}

// Other tests take their expected bytes from ArchiveWriter, so it is held here against literal
// bytes. Otherwise the writer and the archive could share a mistake unnoticed.
TEST(ArchiveWriterGoldens, FixtureWriterFollowsTheLayout) {
    struct Case {
        std::function<void(ArchiveWriter&)> write;
        const char* hex;
    };
    const std::vector<Case> cases = {
        {[](ArchiveWriter& w) { w.wstr(u"abc"); }, "FF FE FF 03 61 00 62 00 63 00"},
        {[](ArchiveWriter& w) { w.nstr("hello"); }, "05 68 65 6C 6C 6F"},
        {[](ArchiveWriter& w) { w.wstr(std::u16string(300, u'a').substr(0, 0)); }, "FF FE FF 00"},
        {[](ArchiveWriter& w) { w.count(70000).count(3); }, "FF FF 70 11 01 00 03 00"},
        {[](ArchiveWriter& w) { w.time(-1); }, "0A 00 00 80 FF FF FF FF FF FF FF FF"},
        {[](ArchiveWriter& w) {
             // The first object carries FF FF, schema 1, the name length 5 and the name. The
             // second needs just 01 80, the class bit with index 1, and is followed by the
             // reference 2 and the null tag.
             w.object("CName", 1);
             w.object("CName", 1);
             w.ref(2);
             w.null();
         },
         "FF FF 01 00 05 00 43 4E 61 6D 65 01 80 02 00 00 00"},
        {[](ArchiveWriter& w) {
             // Skipping 0x7FFF indexes gives the class index 0x8000. The second object then needs
             // the escape FF 7F with the DWORD 0x80008000, and the reference uses the same escape
             // without the class bit.
             w.advanceIndex(0x7FFF);
             w.object("C", 0);
             w.object("C", 0);
             w.ref(0x8000);
         },
         "FF FF 00 00 01 00 43 FF 7F 00 80 00 80 FF 7F 00 80 00 00"},
    };
    for (const auto& c : cases) {
        ArchiveWriter w;
        c.write(w);
        EXPECT_EQ(ToHex(w.bytes()), ToHex(FromHex(c.hex)));
    }
    // Lengths at the borders of the BYTE, WORD and DWORD forms.
    ArchiveWriter w;
    // 0xFE is the longest text with a one-byte length, since FF is the escape. 0xFF moves on to a
    // WORD, and 0xFFFE needs a DWORD because that WORD announces wide text.
    w.nstr(std::string(0xFE, 'a'));
    EXPECT_EQ(w.bytes()[0], 0xFE);
    ArchiveWriter w2;
    w2.nstr(std::string(0xFF, 'a'));
    EXPECT_EQ(ToHex(Bytes(w2.bytes().begin(), w2.bytes().begin() + 3)), "FF FF 00");
    ArchiveWriter w3;
    w3.nstr(std::string(0xFFFE, 'a'));
    EXPECT_EQ(ToHex(Bytes(w3.bytes().begin(), w3.bytes().begin() + 7)), "FF FF FF FE FF 00 00");
}

// A holder that shares an object with later holders owns what its own
// reference created; a back-reference only looks, whoever holds the object.
TEST(ArchiveOwnership, OwningNewTakesOnlyWhatItCreates) {
    ArchiveWriter w;
    const auto a = w.object("TNode");  // class 1, object 2
    w.u32(1).null().null();
    w.ref(a).ref(a).null();
    const auto b = w.object("TNode");
    w.u32(2).null().null();
    w.ref(b);
    {
        Loader l(w.bytes());
        bool created = false;
        CObject* first = l.ar.ReadObjectOwningNew(RUNTIME_CLASS(TNode), created);
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(created);
        // A back-reference answers the same object but reports that it created nothing, so the
        // holder knows that it must not delete it.
        EXPECT_EQ(l.ar.ReadObjectOwningNew(RUNTIME_CLASS(TNode), created), first);
        EXPECT_FALSE(created);
        EXPECT_THROW(l.ar.ReadObject(nullptr), CArchiveException) << "the first reference owns it";
        delete first;
    }
    EXPECT_EQ(TNode::live, 0);
    {
        Loader l(w.bytes());
        // Starts as true so that the reads have to clear it; the null reference at the end also
        // counts as nothing created.
        bool created = true;
        std::unique_ptr<CObject> first(l.ar.ReadObjectOwningNew(nullptr, created));
        l.ar.ReadObjectOwningNew(nullptr, created);
        l.ar.ReadObjectOwningNew(nullptr, created);
        l.ar.ReadObjectOwningNew(nullptr, created);  // null
        EXPECT_FALSE(created);
        // b is left to the archive; a look at it takes nothing.
        CObject* dropped = l.ar.ReadObject(nullptr, CArchive::Take::none);
        // A look through this call does not change who owns the object: nobody has taken it, so
        // the archive still deletes it.
        EXPECT_EQ(l.ar.ReadObjectOwningNew(nullptr, created), dropped);
        EXPECT_FALSE(created);
    }
    EXPECT_EQ(TNode::live, 0) << "the archive deletes what nobody took, once";
}

TEST(ArchiveOwnership, TakeUntakenSinceAMark) {
    ArchiveWriter w;
    for (DWORD v : {1u, 2u, 3u}) {
        w.object("TNode");
        w.u32(v).null().null();
    }
    {
        Loader l(w.bytes());
        CObject* before = l.ar.ReadObject(nullptr, CArchive::Take::none);
        // The mark is the number of entries so far, and objects loaded earlier lie below it.
        const std::size_t mark = l.ar.GetLoadCount();
        CObject* left = l.ar.ReadObject(nullptr, CArchive::Take::none);
        std::unique_ptr<CObject> owned(l.ar.ReadObject(nullptr));
        std::vector<CObject*> taken;
        // Two objects lie above the mark, but the second has an owner already, so just the first
        // is handed over. From then on the caller must delete it.
        l.ar.TakeUntakenSince(mark, [](const CObject*) { return true; }, taken);
        ASSERT_EQ(taken.size(), 1u);
        EXPECT_EQ(taken[0], left);
        EXPECT_NE(taken[0], before);
        delete taken[0];
        taken.clear();
        // Nothing is taken twice.
        l.ar.TakeUntakenSince(0, [&](const CObject* o) { return o != before; }, taken);
        EXPECT_TRUE(taken.empty());
    }
    EXPECT_EQ(TNode::live, 0);
}

}  // namespace
}  // namespace qmdl::test
