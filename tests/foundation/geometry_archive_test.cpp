// Archive records and text forms of the geometry types, read from bytes
// built after the documented layouts.
#include <gtest/gtest.h>

#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "fixtures/archive_writer.h"
#include "fixtures/bytes.h"
#include "foundation/geometry/bbox.h"
#include "foundation/geometry/cone.h"
#include "foundation/geometry/persp_info.h"
#include "foundation/geometry/plane.h"
#include "foundation/geometry/xform.h"
#include "foundation/geometry/xform_factories.h"
#include "framework/archive.h"

namespace qmdl {
namespace {

using fixtures::ArchiveWriter;

// Runs read(ar) over the bytes; answers how many bytes remained unread.
template <class F>
std::size_t readAll(const fixtures::Bytes& bytes, F&& read) {
    // Wraps the bytes in a load archive, hands it to read, then counts what is left. A caller that
    // gets 0 knows its record took exactly the bytes supplied. If read throws, the exception
    // passes straight through and no count is made, which the short-record test relies on.
    CMemFile file(bytes);
    CArchive ar(&file, CArchive::load);
    read(ar);
    std::size_t left = 0;
    // Leftovers are taken one byte at a time, so the first Read that does not deliver its single
    // byte marks the end.
    BYTE b;
    while (ar.Read(&b, 1) == 1) ++left;
    return left;
}

// Compares with ==, without tolerance. Two consequences: 0.0 and -0.0 count as equal, so a test
// that cares about the sign must also ask std::signbit, and a NaN component can never pass.
void expectExact(const mgVector_c& v, double x, double y, double z) {
    EXPECT_EQ(v.x(), x);
    EXPECT_EQ(v.y(), y);
    EXPECT_EQ(v.z(), z);
}

// Appends the values in list order and returns the same writer, so that calls can be chained.
ArchiveWriter& doubles(ArchiveWriter& w, std::initializer_list<double> values) {
    for (double v : values) w.f64(v);
    return w;
}

// The raw 120-byte transform image.
fixtures::Bytes rawImage(const double (&m)[9], int flag, const mgVector_c& t, double scale, int reflection,
                     std::uint32_t pointer = 0) {
    // The offsets are fixed: nine matrix doubles (72 bytes), flag and padding (8), translation and
    // scale (32), reflection and pointer (8), which makes 120. Callers may pass contradictory
    // parts, such as a rotation with flag 1, because nothing is checked here.
    ArchiveWriter w;
    for (double e : m) w.f64(e);
    // The padding is nonzero so that a reader which is off by one word picks up a conspicuous
    // value instead of a harmless zero.
    w.i32(flag).u32(0xDEADBEEF);  // flag, padding word
    doubles(w, {t.x(), t.y(), t.z(), scale});
    w.i32(reflection).u32(pointer);
    return w.bytes();
}

constexpr double kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

TEST(GeometryArchive, PointRecordIsThreeDoubles) {
    CMemFile file;
    {
        // The store archive lives in its own scope and is closed before the file's bytes are
        // looked at, since an archive buffers its output and the file is complete only after the
        // flush.
        CArchive ar(&file, CArchive::store);
        ar << mgPoint_c(1, -2, 0.5);
        ar.Close();
    }
    const fixtures::Bytes stored(file.Data(), file.Data() + file.Size());
    // The doubles are expected in little-endian order: -2 has the bit pattern C000000000000000, so
    // its C0 byte comes last. The expected text goes through FromHex and ToHex as well, so its
    // spacing has no influence on the comparison.
    EXPECT_EQ(fixtures::ToHex(stored), fixtures::ToHex(fixtures::FromHex("000000000000F03F 00000000000000C0 000000000000E03F")));
    ArchiveWriter w;
    // Six doubles serve two readers in turn, operator>> for the point and restore for the vector.
    // With nothing left over, the two together took 48 bytes.
    doubles(w, {3, 1e300, -0.0, 7, 8, 9});
    mgPoint_c p;
    mgVector_c v;
    EXPECT_EQ(readAll(w.bytes(), [&](CArchive& ar) {
                  ar >> p;
                  v.restore(ar);
              }),
              0u);
    expectExact(p, 3, 1e300, -0.0);
    // expectExact lets 0.0 pass for -0.0, so the sign is checked separately.
    EXPECT_TRUE(std::signbit(p.z()));
    expectExact(v, 7, 8, 9);
}

TEST(GeometryArchive, MatrixRecordIsReorthonormalised) {
    ArchiveWriter w;
    // The first row is (1, 1e-9, 0) and the second (0, 1, 0), so their dot product is 1e-9. Taking
    // that share of the first row out of the second leaves about (-1e-9, 1, 0), which is the
    // element checked below.
    doubles(w, {1, 1e-9, 0, 0, 1, 0, 0, 0, 1});
    mgMatrix_c M = mg_RotationMatrix(1.0, mgUnitVector_c::xAxis());
    readAll(w.bytes(), [&](CArchive& ar) { M.restore(ar); });
    EXPECT_NEAR(M.element(1, 0), -1e-9, 1e-15) << "the second row is made orthogonal to the first";
    EXPECT_EQ(M.isIdentity(), 0);
    ArchiveWriter id;
    // M is known not to be the identity at this point, so a flag of 1 can only come from this
    // load. An element 1e-13 off is close enough to count, whereas 1e-9 above was not.
    doubles(id, {1, 1e-13, 0, 0, 1, 0, 0, 0, 1});
    readAll(id.bytes(), [&](CArchive& ar) { M.restore(ar); });
    EXPECT_EQ(M.isIdentity(), 1) << "the flag is recomputed";
}

TEST(GeometryArchive, TransformRecordWithAndWithoutMatrix) {
    const mgMatrix_c R = mg_RotationMatrix(0.5, mgVector_c(0, 0, 1));
    // With its matrix the record is one flag byte, 72 bytes of elements, 32 bytes of translation
    // and scale and one spare byte, 106 in all. Without the matrix it shrinks to 34.
    ArchiveWriter w;
    w.u8(1);
    for (int i = 0; i < 9; ++i) w.f64(R.elements()[i]);
    doubles(w, {1, 2, 3, 2.5});
    w.u8(0xAA);   // spare
    w.u32(0x12345678);  // what follows the record
    mgXform_c X;
    // Reflection and perspective are set beforehand because the record has no field for either;
    // restore must leave both alone.
    X.setReflection(1);
    X.addPerspectiveInfo(mgPerspInfo_c(1, 1, 1, 1));
    DWORD after = 0;
    // Reading a known word straight after the record shows that the spare byte is consumed and
    // nothing beyond it.
    EXPECT_EQ(readAll(w.bytes(), [&](CArchive& ar) { X.restore(ar) ; ar >> after; }), 0u);
    EXPECT_EQ(after, 0x12345678u);
    EXPECT_TRUE(X.affine() == R);
    expectExact(X.translation(), 1, 2, 3);
    EXPECT_EQ(X.scaling(), 2.5);
    EXPECT_EQ(X.isReflection(), 1) << "left as it was";
    EXPECT_EQ(X.hasPerspective(), 1) << "left as it was";

    // The same X is restored again, so the matrix expected below is the one left by the first
    // record. A leading 0 means that no elements follow, not that the matrix becomes the identity.
    ArchiveWriter noMatrix;
    noMatrix.u8(0);
    doubles(noMatrix, {4, 5, 6, 1});
    noMatrix.u8(0);
    EXPECT_EQ(readAll(noMatrix.bytes(), [&](CArchive& ar) { X.restore(ar); }), 0u);
    EXPECT_TRUE(X.affine() == R) << "the matrix is kept";
    expectExact(X.translation(), 4, 5, 6);
}

TEST(GeometryArchive, TransformRecordValidatesTheScale) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Zero, a negative value, an overly large value and NaN are each replaced by 1 rather than
    // rejected with an exception.
    for (double stored : {0.0, -1.0, 1e13, nan}) {
        ArchiveWriter w;
        w.u8(0);
        doubles(w, {1, 0, 0, stored});
        w.u8(0);
        mgXform_c X;
        readAll(w.bytes(), [&](CArchive& ar) { X.restore(ar); });
        EXPECT_EQ(X.scaling(), 1.0) << stored;
        // With scale 1 and no rotation, the inverse of a translation by 1 is -1. A stored 0 or NaN
        // that got through would have no finite inverse, and the other two values would give a
        // different translation.
        const mgXform_c Xi = X.inverse();
        EXPECT_TRUE(std::isfinite(Xi.translation().x()));
        EXPECT_EQ(Xi.translation().x(), -1.0);
    }
}

TEST(GeometryArchive, ShortTransformRecordEndsWithEndOfFile) {
    ArchiveWriter w;
    w.u8(1);
    // The flag announces nine elements but only five follow, so the data ends inside the matrix,
    // before the translation is reached. X must therefore still hold its old translation of 7.
    doubles(w, {1, 0, 0, 0, 1});
    mgXform_c X = mg_TranslateXform(mgVector_c(7, 7, 7));
    try {
        readAll(w.bytes(), [&](CArchive& ar) { X.restore(ar); });
        // FAIL() returns from the test function instead of throwing, so the handler below cannot
        // swallow it.
        FAIL() << "no exception";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
    expectExact(X.translation(), 7, 7, 7);
    fixtures::Bytes raw = rawImage(kIdentity, 1, mgVector_c(), 1, 0);
    // One byte short of 120. What is missing belongs to the pointer word, whose value is not used,
    // yet the image must still be complete.
    raw.resize(119);
    try {
        readAll(raw, [&](CArchive& ar) { ar >> X; });
        FAIL() << "no exception";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
}

TEST(GeometryArchive, RawImageKeepsElementsAndJudgesTheFlag) {
    const mgMatrix_c R = mg_RotationMatrix(0.25, mgVector_c(1, 2, 3));
    double m[9];
    for (int i = 0; i < 9; ++i) m[i] = R.elements()[i];
    m[0] += 1e-9;  // stored as read, not re-orthonormalised
    mgXform_c X;
    // X starts with a perspective record so that its absence after the load is a result of reading
    // the image.
    X.addPerspectiveInfo(mgPerspInfo_c(1, 2, 3, 4));
    DWORD after = 0;
    // Flag and elements contradict each other here: 1 is stored with a rotation. The nonzero
    // pointer word likewise must not bring a perspective back.
    fixtures::Bytes bytes = rawImage(m, 1, mgVector_c(1, 2, 3), 2.0, 1, 0x00C0FFEE);
    // The four extra bytes 2A 00 00 00 form the little-endian word 0x2A behind the image. Reading
    // it correctly through the chained >> shows that exactly 120 bytes were taken.
    bytes.push_back(0x2A);
    bytes.insert(bytes.end(), {0, 0, 0});
    EXPECT_EQ(bytes.size(), 124u);
    EXPECT_EQ(readAll(bytes, [&](CArchive& ar) { ar >> X >> after; }), 0u);
    EXPECT_EQ(after, 0x2Au);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(X.affine().elements()[i], m[i]) << i;
    EXPECT_EQ(X.affine().isIdentity(), 0) << "a stored flag of 1 does not make a rotation the identity";
    EXPECT_EQ(X.rotate(), 1);
    expectExact(X.translation(), 1, 2, 3);
    EXPECT_EQ(X.scaling(), 2.0);
    EXPECT_EQ(X.isReflection(), 1);
    EXPECT_EQ(X.hasPerspective(), 0) << "the pointer word means nothing";
    // Copies keep the rotation.
    const mgXform_c copy(X);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(copy.affine().elements()[i], m[i]) << i;

    // Identity elements with a stored flag of 0: the flag is judged anew.
    readAll(rawImage(kIdentity, 0, mgVector_c(), 1, 0), [&](CArchive& ar) { ar >> X; });
    // X still held the rotation from the first image, so both the elements and the flag have to be
    // replaced for these checks to pass.
    EXPECT_EQ(X.affine().isIdentity(), 1);
    EXPECT_EQ(X.rotate(), 0);
    EXPECT_TRUE(X.affine() == mgMatrix_c());
    // The raw image carries its own reflection word and overwrites the earlier 1, whereas restore
    // leaves the reflection as it was.
    EXPECT_EQ(X.isReflection(), 0);
}

TEST(GeometryArchive, RawImageValidatesTheScale) {
    mgXform_c X;
    // The stored scale of 0 is replaced by 1 on this route too, so the inverse of a translation by
    // 2 is -2 with scale 1.
    readAll(rawImage(kIdentity, 1, mgVector_c(2, 0, 0), 0.0, 0), [&](CArchive& ar) { ar >> X; });
    EXPECT_EQ(X.scaling(), 1.0);
    const mgXform_c Xi = X.inverse();
    EXPECT_EQ(Xi.scaling(), 1.0);
    expectExact(Xi.translation(), -2, 0, 0);
}

TEST(GeometryArchive, RepairSnapsNearAxisMatrices) {
    // Each element is within 5e-9 of 0 or 1; the first, for instance, is 1 - 5e-9. That is near
    // enough to be snapped, but too far off to be judged the identity on loading.
    const double nearly[9] = {0.999999995, 5e-9, 0, -5e-9, 1, 0, 0, 0, 1};
    mgXform_c X;
    readAll(rawImage(nearly, 0, mgVector_c(), 1, 0), [&](CArchive& ar) { ar >> X; });
    ASSERT_EQ(X.affine().isIdentity(), 0);
    EXPECT_EQ(X.iValidateRepairRotationMatrix(), 1);
    EXPECT_TRUE(X.affine().hasIdentityElements());
    EXPECT_EQ(X.affine().isIdentity(), 1) << "the repaired identity is flagged";
    EXPECT_TRUE(X.affine() == mgMatrix_c());
    // The answer is 1 only when something was changed, so a second call on exact elements gives 0.
    EXPECT_EQ(X.iValidateRepairRotationMatrix(), 0);

    // One element at 2e-8 is enough to refuse the whole matrix. The others stay as they were too,
    // even those near enough by themselves, so the repair is all or nothing.
    const double tooFar[9] = {0.999999995, 2e-8, 0, -5e-9, 1, 0, 0, 0, 1};
    readAll(rawImage(tooFar, 0, mgVector_c(), 1, 0), [&](CArchive& ar) { ar >> X; });
    EXPECT_EQ(X.iValidateRepairRotationMatrix(), 0);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(X.affine().elements()[i], tooFar[i]) << i;

    // A signed permutation snaps to exact values.
    const double turned[9] = {1e-9, -0.999999999, 0, 0.9999999999, 0, -2e-9, 0, 0, 1};
    readAll(rawImage(turned, 0, mgVector_c(), 1, 0), [&](CArchive& ar) { ar >> X; });
    EXPECT_EQ(X.iValidateRepairRotationMatrix(), 1);
    // A quarter turn: exact after snapping, but still not the identity, so the flag has to stay 0.
    const double snapped[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(X.affine().elements()[i], snapped[i]) << i;
    EXPECT_EQ(X.affine().isIdentity(), 0);
}

TEST(GeometryArchive, BoxRecordOrderIsCentreHighLowRadius) {
    ArchiveWriter w;
    // Ten doubles in the order centre, high, low, radius. The corners (-1, 2, 0) and (1, 5, 3)
    // have sides 2, 3 and 3, so the diagonal is the root of 4 + 9 + 9 = 22 and the radius half of
    // that.
    doubles(w, {0, 3.5, 1.5, 1, 5, 3, -1, 2, 0, std::sqrt(22.0) / 2});
    EXPECT_EQ(w.size(), 80u);
    mgBBox_c b;
    EXPECT_EQ(readAll(w.bytes(), [&](CArchive& ar) { b.restore(ar); }), 0u);
    expectExact(b.sphCenter(), 0, 3.5, 1.5);
    expectExact(b.high(), 1, 5, 3);
    expectExact(b.low(), -1, 2, 0);
    EXPECT_EQ(b.sphRadius(), std::sqrt(22.0) / 2);
    EXPECT_TRUE(b == mgBBox_c(mgPoint_c(1, 2, 3), mgPoint_c(-1, 5, 0)));
    ArchiveWriter unset;
    // High lies below low and the radius is negative. Restoring this over a valid box must leave
    // the box unset, not keep the earlier one.
    doubles(unset, {0, 0, 0, -1, -1, -1, 1, 1, 1, -2});
    readAll(unset.bytes(), [&](CArchive& ar) { b.restore(ar); });
    EXPECT_EQ(b.isSet(), 0);
}

TEST(GeometryArchive, PlaneAndConeRecords) {
    ArchiveWriter w;
    doubles(w, {1, 2, 3, 0, 0, 2});  // the normal is not normalised
    // The cone follows the plane directly: origin, axis, radius, half angle. The axis of length 3
    // comes back as stored, like the normal of length 2.
    doubles(w, {4, 5, 6, 0, 3, 0, 0.25, 0.5});
    mgPlane_c plane;
    mgCone_c cone;
    EXPECT_EQ(readAll(w.bytes(), [&](CArchive& ar) {
                  plane.restore(ar);
                  cone.restore(ar);
              }),
              0u);
    expectExact(plane.origin(), 1, 2, 3);
    expectExact(plane.normal(), 0, 0, 2);
    expectExact(cone.origin(), 4, 5, 6);
    expectExact(cone.axis(), 0, 3, 0);
    EXPECT_EQ(cone.radius(), 0.25);
    EXPECT_EQ(cone.halfAngle(), 0.5);
    // Built without a half angle, the cone gets 0, which makes it a cylinder.
    const mgCone_c cylinder(mgPoint_c(), mgUnitVector_c::zAxis(), 0.01);
    EXPECT_EQ(cylinder.halfAngle(), 0.0);
}

TEST(GeometryText, TransformTextRoundTrips) {
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> u(-1e3, 1e3);
    for (int i = 0; i < 200; ++i) {
        // The translation components differ widely in size, up to about 1e-4 in y and 1e12 in z,
        // so a fixed number of decimals would lose digits. The scale is 1 because the text form
        // does not bring a scale back. C++ leaves the order of the u(rng) arguments open, so the
        // cases can differ between compilers despite the fixed seed.
        const mgXform_c X = mg_RestoreXform(mg_RotationMatrix(u(rng), mgVector_c(u(rng), u(rng), u(rng))),
                                            mgVector_c(u(rng), u(rng) * 1e-7, u(rng) * 1e9), 1.0);
        // The string starts with other text to show that saving replaces it; appended numbers
        // would come after words that the reader cannot parse.
        CString text(u"old contents");
        X.saveStringRep(text);
        // Y starts with scale 4, so the 1 checked at the end must have been set by the restore.
        mgXform_c Y = mg_ScaleXform(4);
        ASSERT_EQ(Y.restoreStringRep(text), 1) << text.ToUtf8();
        // The translation comes back bit for bit; the rows pass through
        // normalising once more.
        expectExact(Y.translation(), X.translation().x(), X.translation().y(), X.translation().z());
        for (int k = 0; k < 9; ++k) EXPECT_NEAR(Y.affine().elements()[k], X.affine().elements()[k], 1e-15);
        EXPECT_EQ(Y.scaling(), 1.0);
    }
}

TEST(GeometryText, TransformTextForms) {
    mgXform_c X = mg_TranslateXform(mgVector_c(9, 9, 9));
    // Sixteen numbers are needed: three rows of three, each followed by a 0, then the translation
    // and a 1. With one too few the answer is 0 and X keeps its translation of 9.
    EXPECT_EQ(X.restoreStringRep(CString(u"1 0 0 0 0 1 0 0 0 0 1 0 5 6 7")), 0) << "15 numbers";
    expectExact(X.translation(), 9, 9, 9);
    // The second row is (0, 2, 0). It is normalised to (0, 1, 0), so the matrix is the identity
    // and the 2 does not survive as a scale.
    ASSERT_EQ(X.restoreStringRep(CString(u"1 0 0 0 0 2 0 0 0 0 1 0 5 6 7 1")), 1);
    EXPECT_EQ(X.affine().isIdentity(), 1);
    expectExact(X.translation(), 5, 6, 7);
    EXPECT_EQ(X.scaling(), 1.0);
    // Scale 2 is written into the rows and dropped when read back.
    CString text;
    mg_ScaleXform(2.0).saveStringRep(text);
    EXPECT_EQ(text, CString(u"2 0 0 0 0 2 0 0 0 0 2 0 0 0 0 1"));
    ASSERT_EQ(X.restoreStringRep(text), 1);
    EXPECT_EQ(X.scaling(), 1.0);
    // White space of any kind, signs, trailing text after the sixteenth.
    ASSERT_EQ(X.restoreStringRep(CString(u"  +1\t0 0 0\n0 1 0 0 0 0 1 0 -5e-1 .25 +7 1 tail")), 1);
    expectExact(X.translation(), -0.5, 0.25, 7);
    // Non-numbers and numbers that are not finite end the scan.
    EXPECT_EQ(X.restoreStringRep(CString(u"1 0 0 0 0 1 0 0 0 0 1 0 nan 0 0 1")), 0);
    // 1e999 is beyond the range of a double, so it is refused as not finite.
    EXPECT_EQ(X.restoreStringRep(CString(u"1 0 0 0 0 1 0 0 0 0 1 0 1e999 0 0 1")), 0);
    // A comma is no separator. The scan stops after the first 1 and falls short of sixteen
    // numbers.
    EXPECT_EQ(X.restoreStringRep(CString(u"1,0 0 0 0 1 0 0 0 0 1 0 1 0 0 1")), 0);
    EXPECT_EQ(X.restoreStringRep(CString()), 0);
    // None of the four refused texts changed X, which still holds the last accepted translation.
    expectExact(X.translation(), -0.5, 0.25, 7);
}

TEST(GeometryText, BoxTextRoundTripsEveryDouble) {
    // These stress the shortest exact text of a double: fractions without a finite binary form,
    // the smallest and largest magnitudes, and values that need 17 significant digits.
    const double hard[] = {0.1, 1.0 / 3.0, 5e-324, 1.7976931348623157e308, -2.2250738585072014e-308,
                           123456789.12345678, 0.30000000000000004, -0.0};
    for (double v : hard) {
        const mgBBox_c b(mgPoint_c(v, -1e-17, 0.1), mgPoint_c(v, 1e17 / 3.0, 0.7));
        CString text;
        b.saveStringRep(text);
        mgBBox_c r;
        ASSERT_EQ(r.restoreStringRep(text), 1) << text.ToUtf8();
        // The corners are compared by value, so for the -0.0 case this does not tell whether the
        // sign survived.
        expectExact(r.low(), b.low().x(), b.low().y(), b.low().z());
        expectExact(r.high(), b.high().x(), b.high().y(), b.high().z());
    }
    CString text;
    mgBBox_c().saveStringRep(text);
    EXPECT_EQ(text, CString(u"0 0 0 0 0 0")) << "an unset box writes six zeros";
    mgBBox_c b(mgPoint_c(1, 1, 1), 2.0);
    EXPECT_EQ(b.restoreStringRep(CString(u"1 2 3 4 5")), 0);
    expectExact(b.sphCenter(), 1, 1, 1);
    // The text gives the high corner first and the low corner second, so 4 5 6 1 2 3 yields low
    // (1, 2, 3).
    ASSERT_EQ(b.restoreStringRep(CString(u"4 5 6 1 2 3")), 1);
    expectExact(b.low(), 1, 2, 3);
    expectExact(b.high(), 4, 5, 6);
}

TEST(GeometryText, TextFormsIgnoreTheProcessLocale) {
    // setlocale returns a pointer into storage that a later call may overwrite, so the name is
    // copied before the locale changes.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    fixtures::TempDir dir;
    const std::string chosen = fixtures::UseDecimalCommaLocale(dir);
    if (chosen.empty()) GTEST_SKIP() << "no locale with a decimal comma here";
    CString text;
    mg_TranslateXform(mgVector_c(0.5, -1.25, 3)).saveStringRep(text);
    mgXform_c X;
    // Writing and reading both happen while the decimal comma is active. A writer that followed
    // the locale would produce 0,5, and a reader that followed it would stop at the point in 0.5.
    // The old locale is put back before the results are checked.
    const int answer = X.restoreStringRep(text);
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(text, CString(u"1 0 0 0 0 1 0 0 0 0 1 0 0.5 -1.25 3 1")) << chosen;
    EXPECT_EQ(answer, 1);
    expectExact(X.translation(), 0.5, -1.25, 3);
}

}  // namespace
}  // namespace qmdl

namespace qmdl {
namespace {

// However a transform got its scale and translation, points follow the
// rules exactly: a scale within 1e-8 of 1 is not applied, and a translation
// component of exactly 0 is not added (so -0.0 stays -0.0).
TEST(GeometryArchive, EveryPathAppliesScaleAndTranslationExactly) {
    // Each path has to end as scale 2 with translation (0, 5, 0), so one set of expected points
    // serves them all.
    const mgVector_c t(0, 5, 0);
    std::vector<std::pair<const char*, mgXform_c>> paths;
    paths.emplace_back("mg_RestoreXform", mg_RestoreXform(mgMatrix_c(), t, 2.0));
    // The explicit copy is a complete temporary before emplace_back runs, so it does not depend on
    // paths[0] staying in place when the vector grows.
    paths.emplace_back("copy", mgXform_c(paths[0].second));
    mgXform_c assigned = mg_TranslateXform(mgVector_c(1, 1, 1));
    assigned = paths[0].second;
    paths.emplace_back("assignment", assigned);
    mgXform_c composed = mg_ScaleXform(2.0);
    composed *= mg_TranslateXform(t);
    paths.emplace_back("composition", composed);
    paths.emplace_back("mg_ScaleXform", mg_ScaleXform(mg_TranslateXform(t), 2.0));
    // The x translation of 3e8 has to be reset to exactly 0 by the repair. Any remainder would be
    // added to the -0.0 below and lose its sign.
    mgXform_c repaired = mg_RestoreXform(mgMatrix_c(), mgVector_c(3e8, 5, 0), 2.0);
    repaired.iValidateRepairXForm();
    paths.emplace_back("repair", repaired);
    ArchiveWriter record;
    record.u8(0);
    doubles(record, {0, 5, 0, 2});
    record.u8(0);
    // Starting from a translation of 9 makes a component that was not overwritten show up in the
    // mapped point. The raw image below starts the same way.
    mgXform_c restored = mg_TranslateXform(mgVector_c(9, 9, 9));
    readAll(record.bytes(), [&](CArchive& ar) { restored.restore(ar); });
    paths.emplace_back("record", restored);
    mgXform_c raw = mg_TranslateXform(mgVector_c(9, 9, 9));
    readAll(rawImage(kIdentity, 1, t, 2.0, 0), [&](CArchive& ar) { ar >> raw; });
    paths.emplace_back("raw image", raw);
    for (const auto& [name, X] : paths) {
        SCOPED_TRACE(name);
        // Scaling comes before translation: y is 1 * 2 + 5 = 7 and z is 2 * 2 = 4. x stays -0.0
        // only if the zero translation is skipped, because -0.0 + 0.0 is +0.0.
        const mgPoint_c p = mgPoint_c(-0.0, 1, 2) * X;
        EXPECT_TRUE(std::signbit(p.x()));
        EXPECT_EQ(p.x(), 0.0);
        EXPECT_EQ(p.y(), 7.0);
        EXPECT_EQ(p.z(), 4.0);
        mgPoint_c q(-0.0, 1, 2);
        q *= X;
        EXPECT_TRUE(std::signbit(q.x()));
        EXPECT_EQ(q.y(), 7.0);
    }
    // 5e-9 is inside the tolerance of 1e-8, so the coordinates come back unchanged; 2e-8 is
    // outside it and has to be multiplied in.
    const mgPoint_c nearOne = mgPoint_c(3, 0.1, 0) * mg_ScaleXform(1 + 5e-9);
    EXPECT_EQ(nearOne.x(), 3.0);
    EXPECT_EQ(nearOne.y(), 0.1);
    const mgPoint_c scaled = mgPoint_c(3, 0.1, 0) * mg_ScaleXform(1 + 2e-8);
    EXPECT_EQ(scaled.y(), 0.1 * (1 + 2e-8));
}


// The point transform as the rules give it, step by step, reading the
// transform only through its accessors.
mgPoint_c pointByTheRules(const mgPoint_c& p, const mgXform_c& X) {
    // Rotation, scale, translation and projection follow in this order, each on the result of the
    // one before. Since results are compared bit by bit, the order of the operations inside each
    // expression matters as well; regrouping a sum or a product can change the last bit.
    double x = p.x(), y = p.y(), z = p.z();
    const mgMatrix_c& M = X.affine();
    // The identity is judged from the elements with ==, so an element of -0.0 counts as 0.
    // Skipping the product is more than a shortcut: with an infinite coordinate the zero elements
    // would give NaN, and a -0.0 would turn into +0.0.
    bool identity = true;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) identity = identity && M.element(i, j) == (i == j ? 1.0 : 0.0);
    if (!identity) {
        // The point is a row vector, so x uses the first column of the matrix. All three sums need
        // the old coordinates, hence the separate results.
        const double rx = x * M.element(0, 0) + y * M.element(1, 0) + z * M.element(2, 0);
        const double ry = x * M.element(0, 1) + y * M.element(1, 1) + z * M.element(2, 1);
        const double rz = x * M.element(0, 2) + y * M.element(1, 2) + z * M.element(2, 2);
        x = rx;
        y = ry;
        z = rz;
    }
    const double s = X.scaling();
    if (std::fabs(s - 1.0) > 1e-8) {
        x *= s;
        y *= s;
        z *= s;
    }
    const mgVector_c& t = X.translation();
    // Adding 0.0 would turn a coordinate of -0.0 into +0.0, so zero components are left out.
    if (t.x() != 0.0) x += t.x();
    if (t.y() != 0.0) y += t.y();
    if (t.z() != 0.0) z += t.z();
    mgPerspInfo_c P;
    // The record is consulted only if the transform has one; otherwise P is just a default object.
    if (X.getPerspectiveInfo(&P) && !P.isOrthoCamera()) {
        const double d = P.getIsoPlaneDistance();
        const mgPoint_c& e = P.eye();
        const double dz = z - e.z();
        if (std::fabs(dz) > 1e-8) {
            // The offset from the eye shrinks by d / dz: with d = 5 and dz = 10, an x that is 4
            // from the eye ends 2 from it. z keeps its value. Within 1e-8 of the eye's depth the
            // division is skipped and x and y stay unprojected.
            x = (x - e.x()) * (d / dz) + e.x();
            y = (y - e.y()) * (d / dz) + e.y();
        }
    }
    return {x, y, z};
}

// Comparing the bit patterns tells 0.0 from -0.0 and accepts a NaN that matches in every bit; ==
// would do the opposite in both cases.
bool sameBits(const mgVector_c& a, const mgVector_c& b) {
    for (int k = 0; k < 3; ++k)
        if (std::bit_cast<std::uint64_t>(a.component(k)) != std::bit_cast<std::uint64_t>(b.component(k))) return false;
    return true;
}

// Random transforms reached through every path that sets a transform's
// parts (factories, copies, assignment over a transform with another
// record, composition, the two archive forms, inverse, records added and
// deleted), with the values that the rules treat apart: exact identity
// elements, scales at and near 1, zero and -0.0 translation components,
// orthographic (0 and -0.0), perspective and no camera, points at the eye's
// depth. Every point maps bit for bit as the rules say.
TEST(GeometryArchive, PointTransformFollowsTheRulesBitForBit) {
    std::mt19937_64 rng(0x9e3779b97f4a7c15u);
    std::uniform_real_distribution<double> u(-100.0, 100.0);
    auto pick = [&](std::initializer_list<double> values) { return values.begin()[rng() % values.size()]; };
    // About one component in three is special. 5e-9 and -1e-300 are tiny but not 0, so the
    // translation rule still has to add them.
    auto component = [&] { return rng() % 3 == 0 ? pick({0.0, -0.0, 5e-9, -1e-300}) : u(rng); };
    auto matrix = [&] {
        if (rng() % 3 == 0) return mgMatrix_c();
        return mg_RotationMatrix(u(rng), mgVector_c(u(rng), u(rng), u(rng)));
    };
    // Half of the scales are picked: 1, one value on either side of the 1e-8 tolerance, and 0,
    // 1e13 and -2. The rest run from about 0.08 to 12. The reference reads scaling() from the
    // finished transform, so it uses whatever scale was actually kept.
    auto scale = [&] { return rng() % 2 ? pick({1.0, 1.0 + 5e-9, 1.0 - 2e-8, 0.0, 1e13, -2.0}) : std::exp(u(rng) / 40); };
    auto record = [&] {
        mgPerspInfo_c P(u(rng), u(rng), u(rng), rng() % 4 ? u(rng) : 0.0);
        // This replaces the fourth constructor argument, so the picked distance decides which kind
        // of camera results.
        P.setCameraFOVPlaneDistance(pick({-1.0, 0.0, -0.0, 3.5, 250.0}));
        P.setMinFarClipPlaneDistance(u(rng));
        return P;
    };
    auto placement = [&] { return mg_RestoreXform(matrix(), mgVector_c(component(), component(), component()), scale()); };
    auto withRecord = [&] {
        mgXform_c X = placement();
        // About a third of the transforms stay without a record, so each path is met both with and
        // without one.
        if (rng() % 3) X.addPerspectiveInfo(record());
        return X;
    };

    for (int i = 0; i < 20000; ++i) {
        mgXform_c X;
        const char* path = "";
        switch (rng() % 10) {
        case 0: path = "factory"; X = withRecord(); break;
        case 1: path = "copy"; { const mgXform_c A = withRecord(); mgXform_c B(A); X = B; } break;
        // The target surely has a record, while the value assigned to it lacks one in about a
        // third of the cases; then the old record has to disappear.
        case 2: path = "assignment over a record"; {
            mgXform_c target = withRecord();
            target.addPerspectiveInfo(record());
            target = withRecord();
            X = target;
        } break;
        case 3: path = "composition"; X = withRecord() * withRecord(); break;
        case 4: path = "composition in place"; X = withRecord(); X *= withRecord(); break;
        // The deletion also runs on transforms that never had a record.
        case 5: path = "record deleted"; X = withRecord(); X.deletePerspectiveInfo(); break;
        case 6: path = "record replaced"; X = withRecord(); X.addPerspectiveInfo(record()); X.addPerspectiveInfo(record()); break;
        case 7: path = "inverse"; X = withRecord().inverse(); break;
        case 8: path = "raw image"; {
            X = withRecord();
            double m[9];
            const mgMatrix_c M = matrix();
            for (int k = 0; k < 9; ++k) m[k] = M.elements()[k];
            // The stored flag is random and independent of the elements, so it often contradicts
            // them.
            readAll(rawImage(m, static_cast<int>(rng() % 2), mgVector_c(component(), component(), component()),
                             scale(), 0),
                    [&](CArchive& ar) { ar >> X; });
        } break;
        default: path = "record"; {
            X = withRecord();
            ArchiveWriter w;
            w.u8(rng() % 2 ? 1 : 0);
            const mgMatrix_c M = matrix();
            for (int k = 0; k < 9; ++k) w.f64(M.elements()[k]);
            doubles(w, {component(), component(), component(), scale()});
            w.u8(0);
            // Without its flag the record leaves out the nine doubles.
            fixtures::Bytes bytes = w.bytes();
            // The writer put in all nine doubles, so bytes 1 to 72 are cut out again when byte 0
            // is 0. The restored transform then keeps the matrix that X had before.
            if (bytes[0] == 0) bytes.erase(bytes.begin() + 1, bytes.begin() + 73);
            readAll(bytes, [&](CArchive& ar) { X.restore(ar); });
        } break;
        }
        mgPerspInfo_c P;
        const bool hasRecord = X.getPerspectiveInfo(&P);
        for (int k = 0; k < 8; ++k) {
            mgPoint_c p(component(), component(), component());
            // Points at, near and beyond the eye's depth after the placement.
            if (hasRecord && k >= 5) {
                // A copy without its record gives the depth before projection, the one compared
                // with the eye. Moving p by the difference puts it near the eye's depth when there
                // is neither rotation nor scale; the extra 5e-9 and -3e-8 then fall on either side
                // of the 1e-8 limit.
                const mgXform_c flat = [&] { mgXform_c c(X); c.deletePerspectiveInfo(); return c; }();
                const double z = (p * flat).z();
                p = mgPoint_c(p.x(), p.y(), p.z() + (P.eye().z() - z) + pick({0.0, 5e-9, -3e-8}));
            }
            // The last point overrides the others with an infinite y and sometimes a huge x, so
            // overflow and NaN have to come out the same way in both calculations.
            if (k == 7) p = mgPoint_c(pick({1e308, -0.0}), std::numeric_limits<double>::infinity(), 0.0);
            const mgPoint_c want = pointByTheRules(p, X);
            const mgPoint_c got = p * X;
            mgPoint_c inPlace(p);
            inPlace *= X;
            // The product and the in-place form are both held to the reference. The first
            // difference ends the test and names the path and the case number.
            ASSERT_TRUE(sameBits(got, want) && sameBits(inPlace, want))
                << path << " case " << i << ": (" << p.x() << ", " << p.y() << ", " << p.z() << ") gave (" << got.x()
                << ", " << got.y() << ", " << got.z() << "), the rules give (" << want.x() << ", " << want.y()
                << ", " << want.z() << ")";
        }
    }
}

}  // namespace
}  // namespace qmdl
