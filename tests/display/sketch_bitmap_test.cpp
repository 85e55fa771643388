// Sketch pictures with their image records, feature comments and folders,
// against bytes written from the records' layouts; the pixels read from a
// named stream of a built document.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "display/feat_comment.h"
#include "display/folder.h"
#include "display/sketch_bitmap.h"
#include "display/sketch_bitmap_data.h"
#include "fixtures/display_records.h"
#include "fixtures/document_builder.h"
#include "fixtures/versioned_archive.h"
#include "framework/file.h"
#include "storage/file_storage.h"
#include "storage/stream_decode_limit.h"

namespace qmdl {
namespace {

using fixtures::ArchiveWriter;
using fixtures::Bytes;
using fixtures::DocumentBuilder;
using fixtures::FromHex;
using fixtures::SketchBitmapDataFields;
using fixtures::SketchBitmapFields;
using fixtures::StreamForm;
using fixtures::VersionedArchive;

// The cast is unchecked: ReadObject itself throws badClass when the archive holds another class,
// as BadInput shows. The result takes ownership, so reading a back-reference through this helper
// would give one object two owners. A null reference gives an empty pointer.
template <class T>
std::unique_ptr<T> ReadAs(VersionedArchive& in) {
    return std::unique_ptr<T>(static_cast<T*>(in.ar().ReadObject(RUNTIME_CLASS(T))));
}

// A sample image whose sizes agree with each other: 2 x 1 pixels at 3 bytes each make the six
// pixel bytes, and at one byte each the two mask bytes. Neighbouring fields such as alphaValue 77
// and value1 78 differ, so a reader that swaps them is caught.
SketchBitmapDataFields Image() {
    SketchBitmapDataFields d;
    d.origin = {1, 2, 3};
    d.pixelSizeX = 0.002;
    d.pixelSizeY = 0.003;
    d.angle = 0.25;
    d.pixels = {9, 8, 7, 6, 5, 4};
    d.widthPixels = 2;
    d.heightPixels = 1;
    d.mirrored = 1;
    d.streamName = u"SketchBitmap1";
    d.extraObjects = 1;
    d.useMask = 1;
    d.alphaValue = 77;
    d.value1 = 78;
    d.word1 = 0xA1B2C3D4;
    d.transparencyMode = 1;
    d.hasMask = 1;
    d.mask = {0, 255};
    return d;
}

TEST(SketchBitmap, EveryGateOnBothSides) {
    // Apart from the closing 8000, the versions come in pairs: the last one before a change of
    // layout and the first one after it, such as 1899 and 1900. A new gate in the reader needs its
    // own pair here.
    const int versions[] = {1827, 1828, 1899, 1900, 1903, 1904, 2010, 2011, 2023, 2024, 2056, 2057, 2341,
                            2342, 2460, 2461, 2557, 2558, 2602, 2603, 2644, 2645, 2664, 2665, 2725, 2726,
                            2762, 2763, 2955, 2956, 2992, 2993, 3059, 3060, 3151, 3152, 3157, 3158, 3196,
                            3197, 3450, 3451, 3506, 3507, 3904, 3905, 3937, 3938, 4556, 4557, 4570, 4571,
                            5178, 5179, 6178, 6179, 6186, 6187, 8000};
    for (const int v : versions) {
        // Strings of non-zero length shift whatever follows them, so a string read at the wrong
        // version or place shows up even though no getter returns it here.
        for (const bool strings : {false, true}) {
            SCOPED_TRACE(testing::Message() << v << (strings ? " with strings" : ""));
            SketchBitmapFields f;
            f.data = Image();
            if (strings) {
                f.entityString = u"optional";
                f.optionalString = u"only 2645 to 2664";
            }
            f.hasXform = 1;
            f.xform.translation = {4, 5, 6};
            ArchiveWriter w;
            WriteSketchBitmapObject(w, v, f);
            VersionedArchive in(w.bytes(), v);
            const auto picture = ReadAs<moSketchBitmap_c>(in);
            ASSERT_TRUE(picture);
            // Many of the gates have no getter to check below. For those this is the test: a field
            // skipped leaves bytes behind, and a field read too many takes bytes from its
            // neighbours or runs off the end.
            EXPECT_TRUE(in.atEnd());
            EXPECT_EQ(picture->iGetViewXform(), nullptr);
            // The transform is given to the writer at each version, but the reader is expected to
            // have one only from 1900 on. Of the translation {4, 5, 6} the middle value is
            // checked.
            if (v >= 1900) {
                ASSERT_NE(picture->iGetXform(), nullptr);
                EXPECT_EQ(picture->iGetXform()->translation().y(), 5.0);
            } else {
                EXPECT_EQ(picture->iGetXform(), nullptr);
            }

            const moSketchBitmapData_c* d = picture->iGetData();
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->getOrigin().z(), 3.0);
            EXPECT_EQ(d->getPixelSizeX(), 0.002);
            EXPECT_EQ(d->getPixelSizeY(), 0.003);
            EXPECT_EQ(d->getAngle(), 0.25);
            EXPECT_EQ(d->getWidthPixels(), 2);
            EXPECT_EQ(d->getHeightPixels(), 1);
            EXPECT_EQ(d->isMirrored(), v >= 1828 ? 1 : 0);
            EXPECT_EQ(d->getStreamName().str(), v >= 1900 ? u"SketchBitmap1" : u"");
            // Version 1900 moves the pixels out of the record. Before it, the six bytes are stored
            // inline and there is no stream name; from it on, the record holds the name alone and
            // the data stays empty until readPixels is called.
            EXPECT_EQ(d->getBitmapDataSize(), v < 1900 ? 6 : 0);
            if (v < 1900) {
                EXPECT_EQ(d->getBitmapData()[0], 9);
            }
            EXPECT_EQ(d->getUseMask(), v >= 2956 ? 1 : 0);
            EXPECT_EQ(d->getAlphaValue(), v >= 2993 ? 77 : 0);
            EXPECT_EQ(d->getValue1(), v >= 2993 ? 78 : 0);
            EXPECT_EQ(d->getWord1(), v >= 2993 ? 0xA1B2C3D4u : 0u);
            EXPECT_EQ(d->getTransparencyMode(), v >= 2993 ? 1 : 0);
            EXPECT_EQ(d->getMask() != nullptr, v >= 3060);
            // Mode 1 with a mask of 0 and 255 only; without the mask, 1.
            EXPECT_EQ(d->getTransparencyKind(), v >= 3060 ? 3 : v >= 2993 ? 1 : 0);
            EXPECT_EQ(d->getValue2(), -1);
            EXPECT_EQ(d->getValue3(), -1);
            // Reading the record does not count as reading the pixels, even below 1900 where they
            // arrive with it.
            EXPECT_EQ(d->getReadPixelsResult(), moSketchBitmapData_c::readPixelsNotRun);
        }
    }
}

// A null reference in place of the image is valid input: the picture is still read to its end, and
// its getters answer null instead of throwing.
TEST(SketchBitmap, NoXformAndNoData) {
    SketchBitmapFields f;
    f.nullData = true;
    ArchiveWriter w;
    WriteSketchBitmapObject(w, 8000, f);
    VersionedArchive in(w.bytes(), 8000);
    const auto picture = ReadAs<moSketchBitmap_c>(in);
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(picture->iGetXform(), nullptr);
    EXPECT_EQ(picture->iGetData(), nullptr);
}

TEST(SketchBitmap, DroppedCommentThatRefersBackStaysWithItsOwner) {
    // The comment in the sketch-entity data is read and dropped: when it is
    // a back-reference to a comment that another holder owns, that comment
    // stays alive (the sanitizer preset shows a delete).
    ArchiveWriter w;
    // The returned number identifies the comment within this one archive, so the picture that
    // refers to it has to go into the same writer, after it.
    const std::uint32_t comment = fixtures::WriteFeatCommentObject(w, 3000, u"kept");
    SketchBitmapFields f;
    f.commentRef = comment;
    WriteSketchBitmapObject(w, 3000, f);
    VersionedArchive in(w.bytes(), 3000);
    // The comment has to be read first: a back-reference can be resolved only to an object that
    // the same archive has already read. Being declared first, it also outlives the picture.
    const auto kept = ReadAs<moFeatComment_c>(in);
    const auto picture = ReadAs<moSketchBitmap_c>(in);
    EXPECT_TRUE(in.atEnd());
    ASSERT_TRUE(picture && picture->iGetData());
    // Reading the text after the picture makes a wrongly deleted comment show up as a use of freed
    // memory, not merely as a second delete at the end of the test.
    EXPECT_EQ(kept->getText().str(), u"kept");
}

// Writes an image record on its own, without a picture around it, and reads it back. The writer
// and the archive are gone when this returns, so the image must not depend on either.
std::unique_ptr<moSketchBitmapData_c> ReadImage(const SketchBitmapDataFields& f, int version = 8000) {
    ArchiveWriter w;
    WriteSketchBitmapDataObject(w, version, f);
    VersionedArchive in(w.bytes(), version);
    auto d = ReadAs<moSketchBitmapData_c>(in);
    EXPECT_TRUE(in.atEnd());
    return d;
}

TEST(SketchBitmapData, TransparencyKinds) {
    // In mode 1 the mask decides, provided useMask is set: all 255 gives 1, values between without
    // a 0 give 2, only 0 and 255 give 3, and a 0 together with values between gives 4. Mode 2
    // gives 1 for alpha 0 and 2 for alpha 3. Mode 3 gives 1 for alpha 0, 3 for 255 and 4 for 100.
    // The other modes tried, 0 and 7, give 1 whatever the mask and alpha.
    const struct {
        int mode;
        int useMask;
        Bytes mask;  // empty with hasMask 0: no mask
        int alpha;
        int kind;
    } cases[] = {
        {1, 1, {0, 255, 0}, 0, 3},       {1, 1, {0, 128, 255}, 0, 4}, {1, 1, {255, 1, 254}, 0, 2},
        {1, 1, {255, 255}, 0, 1},        {1, 0, {0, 128}, 0, 1},      {1, 1, {}, 0, 1},
        {2, 0, {}, 0, 1},                {2, 0, {}, 3, 2},            {3, 0, {}, 0, 1},
        {3, 0, {}, 255, 3},              {3, 0, {}, 100, 4},          {0, 1, {0, 128}, 9, 1},
        {7, 1, {0, 128}, 9, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " alpha " << c.alpha << " mask " << c.mask.size());
        SketchBitmapDataFields f;
        // The reader takes the mask's length from width x height, so a single row as wide as the
        // mask keeps the record consistent. Without a mask the width is 0.
        f.widthPixels = static_cast<std::int32_t>(c.mask.size());
        f.heightPixels = 1;
        f.transparencyMode = c.mode;
        f.useMask = c.useMask;
        f.alphaValue = c.alpha;
        f.hasMask = c.mask.empty() ? 0 : 1;
        f.mask = c.mask;
        const auto d = ReadImage(f);
        EXPECT_EQ(d->getTransparencyKind(), c.kind);
        if (!c.mask.empty()) {
            EXPECT_EQ(d->getMask()->GetSize(), static_cast<int>(c.mask.size()));
        }
    }
}

TEST(SketchBitmapData, MaskSizes) {
    // Width x height bytes, read in pieces as they arrive: a claimed size far
    // beyond the data ends at the data's end, a negative or oversized one is
    // refused at once.
    const struct {
        std::int32_t width, height;
        std::size_t stored;
        int cause;
    } cases[] = {
        {3, 2, 6, 0},
        {0, 5, 0, 0},
        {-1, 2, 2, CArchiveException::genericException},
        {2, -1, 2, CArchiveException::genericException},
        {65536, 32768, 16, CArchiveException::genericException},
        {0x7FFFFFFF, 1, 16, CArchiveException::endOfFile},
        {40000, 40000, 16, CArchiveException::endOfFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        SketchBitmapDataFields f;
        f.widthPixels = c.width;
        f.heightPixels = c.height;
        f.hasMask = 1;
        f.mask = Bytes(c.stored, 7);
        ArchiveWriter w;
        WriteSketchBitmapDataObject(w, 8000, f);
        VersionedArchive in(w.bytes(), 8000);
        try {
            const auto d = ReadAs<moSketchBitmapData_c>(in);
            // Reached when nothing was thrown, so a row that expects an exception fails here.
            EXPECT_EQ(c.cause, 0);
            EXPECT_EQ(d->getMask()->GetSize(), static_cast<int>(c.stored));
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause);
        }
    }
}

TEST(SketchBitmapData, TextureCorners) {
    // The corners come in the order upper left, upper right, lower left, lower right, with the
    // origin at the lower left. Two pixels by one make 0.002 by 0.001. Mirroring negates x. A
    // quarter turn takes (x, y) to (-y, x), so the upper right (0.002, 0.001) lands at (-0.001,
    // 0.002).
    const struct {
        int mirrored;
        double angle;
        double first[3], second[3], third[3], fourth[3];
    } cases[] = {
        {0, 0.0, {0, 0.001, 0}, {0.002, 0.001, 0}, {0, 0, 0}, {0.002, 0, 0}},
        {1, 0.0, {0, 0.001, 0}, {-0.002, 0.001, 0}, {0, 0, 0}, {-0.002, 0, 0}},
        {0, M_PI / 2, {-0.001, 0, 0}, {-0.001, 0.002, 0}, {0, 0, 0}, {0, 0.002, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mirrored << " " << c.angle);
        SketchBitmapDataFields f;
        f.origin = {10, 20, 30};
        f.widthPixels = 2;
        f.heightPixels = 1;
        f.mirrored = c.mirrored;
        f.angle = c.angle;
        const auto d = ReadImage(f);
        mgPoint_c p[4];
        d->getTextureCorners(&p[0], &p[1], &p[2], &p[3]);
        const double* want[4] = {c.first, c.second, c.third, c.fourth};
        for (int i = 0; i < 4; ++i) {
            // The origin is taken off again before comparing. A tolerance is needed because adding
            // 10 or 20 rounds the small offsets and the cosine of M_PI / 2 is not exactly 0; z
            // takes no part in the turn and is compared exactly.
            EXPECT_NEAR(p[i].x() - 10, want[i][0], 1e-12) << i;
            EXPECT_NEAR(p[i].y() - 20, want[i][1], 1e-12) << i;
            EXPECT_EQ(p[i].z(), 30.0) << i;
        }
    }
    // Null corners are skipped.
    const auto d = ReadImage(SketchBitmapDataFields{});
    // Starts at 5 so that the 0 expected below can come only from the call. The third corner is
    // the image's origin.
    mgPoint_c third(5, 5, 5);
    d->getTextureCorners(nullptr, nullptr, &third, nullptr);
    EXPECT_EQ(third.x(), 0.0);
}

TEST(FeatComment, OldFilesHoldTwoMoreValues) {
    for (const int v : {2725, 2726}) {
        SCOPED_TRACE(v);
        ArchiveWriter w;
        // The same two extra values are passed for both versions. The reader has to consume them
        // at 2725 and must not look for them at 2726, which the atEnd check confirms.
        WriteFeatCommentObject(w, v, u"note", 0x1122334455667788ull, u"dropped");
        VersionedArchive in(w.bytes(), v);
        const auto comment = ReadAs<moFeatComment_c>(in);
        EXPECT_TRUE(in.atEnd());
        EXPECT_EQ(comment->getText().str(), u"note");
    }
    // Storing writes the text alone.
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        moFeatComment_c(u"ab").Serialize(ar);
        // Closing flushes the archive's buffer into the file; the bytes are taken from the file
        // only after that.
        ar.Close();
    }
    // The end of the record is the length 02 followed by the characters of "ab", two bytes each
    // with the low byte first. Nothing follows for the two values of older versions.
    EXPECT_EQ(file.Detach(), FromHex("FF FEFF 02 6100 6200"));
}

TEST(Folder, OnlyItsClassTag) {
    ArchiveWriter w;
    fixtures::WriteFolderObject(w);
    fixtures::WriteFolderObject(w);
    // The first folder brings the full class tag with the ten letters of its name; the second
    // needs only a two-byte reference to that class, since an archive describes a class once. No
    // bytes follow either tag, so a folder has no fields of its own.
    EXPECT_EQ(w.bytes(), FromHex("FFFF 0100 0A00 6D6F466F6C6465725F63 0180"));
    VersionedArchive in(w.bytes(), 8000);
    const auto a = ReadAs<moFolder_c>(in);
    const auto b = ReadAs<moFolder_c>(in);
    // The second tag refers back to the class, not to the first object, so two separate folders
    // must come out, each with its own owner.
    EXPECT_TRUE(a && b && a != b);
    EXPECT_TRUE(in.atEnd());
}

TEST(SketchBitmap, BadInput) {
    for (const int v : {1899, 2600, 3060, 8000}) {
        SketchBitmapFields f;
        f.data = Image();
        f.hasXform = 1;
        ArchiveWriter w;
        WriteSketchBitmapObject(w, v, f);
        // Runs over each proper prefix of the record, from no bytes at all to one byte short. The
        // versions include 1899, where the pixels are still inside the record.
        for (std::size_t n = 0; n < w.size(); ++n) {
            VersionedArchive in(Bytes(w.bytes().begin(), w.bytes().begin() + n), v);
            EXPECT_THROW(ReadAs<moSketchBitmap_c>(in), CArchiveException) << v << " at " << n;
        }
    }
    // A folder where the image stands, and an image where the node name
    // stands.
    ArchiveWriter wrongData;
    // The wrong object follows the picture's tag directly, so the version chooses which reference
    // meets it: at 1900 that is the image, at 1904 the node name.
    wrongData.object("moSketchBitmap_c");
    fixtures::WriteFolderObject(wrongData);
    VersionedArchive in1(wrongData.bytes(), 1900);
    // Caught by hand because the cause matters too: a wrong class has to be told apart from a
    // record that merely ends early.
    try {
        ReadAs<moSketchBitmap_c>(in1);
        ADD_FAILURE();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badClass);
    }
    ArchiveWriter wrongName;
    wrongName.object("moSketchBitmap_c");
    WriteSketchBitmapDataObject(wrongName, 1904, {});
    VersionedArchive in2(wrongName.bytes(), 1904);
    try {
        ReadAs<moSketchBitmap_c>(in2);
        ADD_FAILURE();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badClass);
    }
}

// The pixels of pictures, read from named streams of "Contents" in built
// documents of both container kinds.
class ReadPixelsTest : public ::testing::TestWithParam<bool> {
protected:
    // Opens the document with "Contents" attached.
    std::unique_ptr<suFileStorage> Open(const DocumentBuilder& doc) {
        // The parameter is true for a compound file and false for a zip container. Each has its
        // own file name.
        const std::string path = dir.file(GetParam() ? "pictures.kvtprt" : "pictures_zip.kvtprt");
        if (GetParam()) {
            doc.writeCompoundFile(path);
        } else {
            doc.writeZipContainer(path, fixtures::LibraryZipFormat());
        }
        std::unique_ptr<suFileStorage> storage(
            suFileStorage::createStorage(CString::FromUtf8(path), 0, nullptr, nullptr, 0, 1, nullptr, nullptr));
        EXPECT_TRUE(storage && storage->isValid());
        // Attaching makes "Contents" the current node, so that the pictures' streams are found by
        // their bare names.
        EXPECT_NE(storage->attachToNode(0, u"Contents", 0, suCompressionNone), 0);
        return storage;
    }

    // Belongs to the fixture so that it outlives the storage, which is a local of the test body
    // and still reads from the file in this directory.
    fixtures::TempDir dir;
};

// An image that has only a stream name and a size, as a record has before its pixels are fetched
// with readPixels.
std::unique_ptr<moSketchBitmapData_c> Picture(const std::u16string& stream, int width, int height) {
    SketchBitmapDataFields f;
    f.streamName = stream;
    f.widthPixels = width;
    f.heightPixels = height;
    return ReadImage(f);
}

TEST_P(ReadPixelsTest, ReadsAndPadsTheNamedStream) {
    DocumentBuilder doc = DocumentBuilder::Standard(8000, 8000);
    doc.contentsStream(u"Exact", fixtures::PixelStream({1, 2, 3, 4, 5, 6}));
    doc.contentsStream(u"Short", fixtures::PixelStream({1, 2, 3}));
    doc.contentsStream(u"Long", fixtures::PixelStream(Bytes(9, 4)));
    doc.contentsStream(u"Packed", fixtures::PixelStream(Bytes(3 * 40 * 30, 0x5A)), StreamForm::zlb);
    const auto storage = Open(doc);
    // An image needs 3 x width x height bytes. Exact has its 6, Short has 3 of 6 and gets three
    // zeros, Long has 9 where 3 would do, and Packed has 3600, which must come out decompressed.
    const struct {
        const char16_t* stream;
        int width, height;
        Bytes pixels;
    } cases[] = {
        {u"Exact", 2, 1, {1, 2, 3, 4, 5, 6}},
        {u"Short", 2, 1, {1, 2, 3, 0, 0, 0}},  // a 2 x 1 image of 3 bytes is padded
        {u"Long", 1, 1, Bytes(9, 4)},          // more than the image needs is kept
        {u"Packed", 40, 30, Bytes(3 * 40 * 30, 0x5A)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(CString(c.stream).ToUtf8()));
        const auto d = Picture(c.stream, c.width, c.height);
        EXPECT_EQ(d->readPixels(*storage), 1);
        EXPECT_EQ(d->getReadPixelsResult(), moSketchBitmapData_c::readPixelsDone);
        ASSERT_EQ(d->getBitmapDataSize(), static_cast<int>(c.pixels.size()));
        EXPECT_EQ(Bytes(d->getBitmapData(), d->getBitmapData() + d->getBitmapDataSize()), c.pixels);
    }
}

TEST_P(ReadPixelsTest, FailuresAreRecorded) {
    DocumentBuilder doc = DocumentBuilder::Standard(8000, 8000);
    doc.contentsStream(u"Three", fixtures::PixelStream({1, 2, 3}));
    // The count 0A00, low byte first, promises ten bytes, but three follow.
    doc.contentsStream(u"Cut", FromHex("0A00 010203"));
    const auto storage = Open(doc);
    using R = moSketchBitmapData_c::ReadPixelsResult_e;
    // Names with a slash, backslash, colon or exclamation mark, or with 32 characters, are refused
    // in both containers, although these are the limits of compound files. With three bytes
    // stored, an image of 6 bytes is padded in the test above, while 3 x 1 needs 9 and is refused.
    // 100000 x 100000 needs 30000000000 bytes, which 32 bits cannot hold. An empty name means
    // there is nothing to fetch and counts as success, whatever the size says.
    const struct {
        std::u16string stream;
        int width, height;
        int answer;
        R result;
    } cases[] = {
        {u"Missing", 1, 1, 0, moSketchBitmapData_c::readPixelsNoStream},
        {u"../Three", 1, 1, 0, moSketchBitmapData_c::readPixelsBadStreamName},
        {u"a\\b", 1, 1, 0, moSketchBitmapData_c::readPixelsBadStreamName},
        {u"x:y", 1, 1, 0, moSketchBitmapData_c::readPixelsBadStreamName},
        {u"!Three", 1, 1, 0, moSketchBitmapData_c::readPixelsBadStreamName},
        {std::u16string(32, u'a'), 1, 1, 0, moSketchBitmapData_c::readPixelsBadStreamName},
        {u"Three", -2, 1, 0, moSketchBitmapData_c::readPixelsBadSize},
        {u"Three", 1, -1, 0, moSketchBitmapData_c::readPixelsBadSize},
        // Three bytes may be padded by three more, not made into a huge image.
        {u"Three", 3, 1, 0, moSketchBitmapData_c::readPixelsBadSize},
        {u"Three", 100000, 100000, 0, moSketchBitmapData_c::readPixelsBadSize},
        {u"", 5, 5, 1, moSketchBitmapData_c::readPixelsDone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(CString(c.stream).ToUtf8()));
        const auto d = Picture(c.stream, c.width, c.height);
        EXPECT_EQ(d->readPixels(*storage), c.answer);
        EXPECT_EQ(d->getReadPixelsResult(), c.result);
        // Holds for the empty name too: it succeeds, yet no zeros are made up for its 5 x 5
        // pixels.
        EXPECT_EQ(d->getBitmapDataSize(), 0);
        EXPECT_EQ(d->getBitmapData(), nullptr);
    }
    // A stream whose count runs past its data: the archive's exception, and
    // the failure is recorded.
    const auto cut = Picture(u"Cut", 1, 1);
    EXPECT_THROW(cut->readPixels(*storage), CArchiveException);
    EXPECT_EQ(cut->getReadPixelsResult(), moSketchBitmapData_c::readPixelsReadFailed);
    EXPECT_EQ(cut->getBitmapDataSize(), 0);
    // The storage still serves the next picture.
    const auto next = Picture(u"Three", 1, 1);
    EXPECT_EQ(next->readPixels(*storage), 1);
    EXPECT_EQ(next->getBitmapDataSize(), 3);
}

// Pixels that decode beyond the host's limit are refused before they are
// read; the zip container refuses an entry that stores more at once. The
// limit is the stream's: the pixels' count (six bytes here) counts too.
TEST_P(ReadPixelsTest, PixelsBeyondTheDecodeLimitAreRefused) {
    constexpr int kSide = 256;
    constexpr std::size_t kImage = 3 * kSide * kSide;
    // The limit is set for the whole process, not for one storage. The destructor sets it to 0 on
    // each way out of the test, including an exception, so that later tests don't inherit it.
    struct Limit {
        Limit() { suSetStreamDecodeLimit(kImage - 1); }
        ~Limit() { suSetStreamDecodeLimit(0); }
    } limit;
    DocumentBuilder doc = DocumentBuilder::Standard(8000, 8000);
    doc.contentsStream(u"Packed", fixtures::PixelStream(Bytes(kImage, 0)), StreamForm::zlb);
    doc.contentsStream(u"Plain", fixtures::PixelStream(Bytes(kImage, 0)));
    // With kImage at 196608 the limit is 196607. Fits holds 196601 pixel bytes and a count of six,
    // exactly the limit. The next stream has one pixel byte more and reaches 196608, one over,
    // although its pixels alone would pass.
    doc.contentsStream(u"Fits", fixtures::PixelStream(Bytes(kImage - 7, 1)), StreamForm::zlb);
    doc.contentsStream(u"OverByItsCount", fixtures::PixelStream(Bytes(kImage - 6, 2)), StreamForm::zlb);
    const auto storage = Open(doc);
    const auto packed = Picture(u"Packed", kSide, kSide);
    EXPECT_EQ(packed->readPixels(*storage), 0);
    EXPECT_EQ(packed->getReadPixelsResult(), moSketchBitmapData_c::readPixelsBadSize);
    EXPECT_EQ(packed->getBitmapDataSize(), 0);
    const auto plain = Picture(u"Plain", kSide, kSide);
    EXPECT_EQ(plain->readPixels(*storage), 0);
    // The result depends on the container: in a zip the stream cannot even be opened, because the
    // entry stores too much, while a compound file opens it and the pixel count is what gets
    // refused. Packed opens in both, since its stored form is small.
    EXPECT_EQ(plain->getReadPixelsResult(), GetParam() ? moSketchBitmapData_c::readPixelsBadSize
                                                       : moSketchBitmapData_c::readPixelsNoStream);
    const auto fits = Picture(u"Fits", kSide, kSide);
    EXPECT_EQ(fits->readPixels(*storage), 1);
    EXPECT_EQ(fits->getBitmapDataSize(), static_cast<int>(kImage));  // padded by seven
    // Its count is within the limit, its stream is not: the compressed
    // stream stops there, and the picture is refused as the others are.
    const auto over = Picture(u"OverByItsCount", kSide, kSide);
    EXPECT_EQ(over->readPixels(*storage), 0);
    EXPECT_EQ(over->getReadPixelsResult(), moSketchBitmapData_c::readPixelsBadSize);
    EXPECT_EQ(over->getBitmapDataSize(), 0);
}

// Runs each of the tests above twice, once per container, and names the runs so that a failure
// tells which container it came from.
INSTANTIATE_TEST_SUITE_P(Containers, ReadPixelsTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "compound" : "zip"; });

}  // namespace
}  // namespace qmdl
