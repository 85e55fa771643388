/*
 * Reads light records whose layout depends on the archive version. Each kind's Serialize first
 * runs moLight_c::Serialize for the common part, then reads its own fields, so the order of reads
 * is the file format and cannot be changed. Files before version 1064 hold one fixed set of
 * doubles for the kinds alike; the common part reads them and hands them to convertOldLayout,
 * where a kind picks out what it needs. Fields that a version lacks keep their earlier values
 * unless the code sets a default.
 */
#include "scene/light.h"

#include "framework/archive.h"
#include "foundation/version_registry.h"
#include "scene/archive_reads.h"

namespace qmdl {

namespace {
// The common part, in read order.
constexpr int kCurrentLayoutFrom = 1064;  // older files hold the common layout
constexpr int kInt4From = 1106;
constexpr int kIdNameFrom = 381;
constexpr int kNoSecondNameFrom = 1031;   // 1031 to 1107 hold no second name
constexpr int kSecondNameAgainFrom = 1108;
constexpr int kInt5SlotFrom = 3265;
// From 3265 to 4501 the int is in the file but its value is dropped.
constexpr int kInt5KeptFrom = 4502;
constexpr int kInt6From = 3330;
constexpr int kExtendedFrom = 4516;
constexpr int kInt10From = 4598;
// The kinds.
constexpr int kSpotExtrasFrom = 1087;
constexpr int kSunFrom = 6109;
constexpr int kSunObjectFrom = 6133;
constexpr int kSunInt11From = 6216;
constexpr int kSunLocalDateFrom = 6224;
constexpr int kSunReal7From = 7183;

void readTriple(CArchive& ar, double (&t)[3]) { ar >> t[0] >> t[1] >> t[2]; }
}  // namespace

IMPLEMENT_SERIAL_RECORD(moLight_c, moUserProperty_c, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL_RECORD(moAmbientLight_c, moLight_c, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL_RECORD(moDirectionLight_c, moLight_c, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL_RECORD(moSpotLight_c, moLight_c, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL_RECORD(moPointLight_c, moLight_c, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL_RECORD(moEyeLight_c, moLight_c, VERSIONABLE_SCHEMA | 1)
IMPLEMENT_SERIAL_RECORD(moSunLight_c, moLight_c, VERSIONABLE_SCHEMA | 1)

void moLight_c::Serialize(CArchive& ar) {
    // Storing returns at once and writes nothing.
    if (!ar.IsLoading()) return;
    const int v = getArchiveVersion(ar);
    if (v >= kCurrentLayoutFrom) {
        ar >> real1 >> real6 >> real7 >> lightColor >> int1 >> int2 >> int3;
        // The int was read only to move past it; its value is replaced by 0, as for the old
        // layout.
        int3 = 0;
        if (v >= kInt4From) {
            ar >> int4;
        } else {
            int4 = 1;
        }
    } else {
        // The old layout is 15 doubles, then the colour and one int. All are read here whatever
        // the kind, so convertOldLayout does not touch the archive.
        double d1, d2, d3, a[3], b[3], c[3];
        ar >> real1 >> d1 >> real6 >> real7 >> d2 >> d3;
        readTriple(ar, a);
        readTriple(ar, b);
        readTriple(ar, c);
        convertOldLayout(a, d1, b, d2, d3, c);
        ar >> lightColor >> int1;
        int2 = 0;
        int3 = 0;
        int4 = 1;
    }
    if (v >= kIdNameFrom) {
        ar >> idName;
        // Versions 381 to 1030 and 1108 onward hold a second name. It has to be read although it
        // is not kept, or the following fields would be read from the wrong place.
        if (v < kNoSecondNameFrom || v >= kSecondNameAgainFrom) {
            CString dropped;
            ar >> dropped;
        }
    }
    int5 = 0;
    if (v >= kInt5SlotFrom) {
        int k;
        ar >> k;
        if (v >= kInt5KeptFrom) int5 = k;
    }
    if (v >= kInt6From) ar >> int6;
    if (v >= kExtendedFrom) ar >> int8 >> real21 >> int9 >> real22;
    // Sits between the extended fields and int10 in the file, so it cannot move to the end.
    restoreUserValues(ar);
    if (v >= kInt10From) ar >> int10;
}

void moLight_c::convertOldLayout(const double*, double, const double*, double, double, const double*) {}

// The kinds derive directly from moLight_c, so at most one test matches and their order does not
// matter. A class derived from a kind would report that kind.
LIGHT_TYPE moLight_c::getLightType() const {
    if (IsKindOf(RUNTIME_CLASS(moAmbientLight_c))) return kAmbientLight;
    if (IsKindOf(RUNTIME_CLASS(moDirectionLight_c))) return kDirectionLight;
    if (IsKindOf(RUNTIME_CLASS(moSpotLight_c))) return kSpotLight;
    if (IsKindOf(RUNTIME_CLASS(moPointLight_c))) return kPointLight;
    if (IsKindOf(RUNTIME_CLASS(moEyeLight_c))) return kEyeLight;
    if (IsKindOf(RUNTIME_CLASS(moSunLight_c))) return kSunLight;
    return kBaseLight;
}

void moDirectionLight_c::Serialize(CArchive& ar) {
    moLight_c::Serialize(ar);
    if (!ar.IsLoading()) return;
    const int v = getArchiveVersion(ar);
    // Older files have already set direction through convertOldLayout.
    if (v >= kCurrentLayoutFrom) direction.restore(ar);
    if (v >= kExtendedFrom) ar >> real20;
}

void moDirectionLight_c::convertOldLayout(const double* a, double, const double*, double, double, const double*) {
    direction.set(a);
}

void moSpotLight_c::Serialize(CArchive& ar) {
    moLight_c::Serialize(ar);
    if (!ar.IsLoading()) return;
    const int v = getArchiveVersion(ar);
    if (v >= kCurrentLayoutFrom) {
        position.restore(ar);
        target.restore(ar);
        ar >> spotReal1;
        // Versions 1064 to 1086 hold spotReal1 alone, and the five values here keep what they had.
        if (v >= kSpotExtrasFrom) ar >> spotReal2 >> real13 >> real14 >> real15 >> real5;
    }
    if (v >= kExtendedFrom) ar >> real19 >> real23 >> int7 >> real24 >> real18;
}

void moSpotLight_c::convertOldLayout(const double* a, double d1, const double* b, double d2, double d3,
                                     const double* c) {
    real5 = d1;
    spotReal1 = d2;
    spotReal2 = d3;
    real13 = c[0];
    real14 = c[1];
    real15 = c[2];
    // Both points are scaled by d1: with d1 = 2, a = (1, 0, 0) and b = (0, 0, -1), position is (2,
    // 0, 0) and target is (2, 0, -2).
    position = mgPoint_c(d1 * a[0], d1 * a[1], d1 * a[2]);
    target = position + d1 * mgVector_c(b);
}

void moPointLight_c::Serialize(CArchive& ar) {
    moLight_c::Serialize(ar);
    if (!ar.IsLoading()) return;
    const int v = getArchiveVersion(ar);
    if (v >= kCurrentLayoutFrom) position.restore(ar);
    if (v >= kExtendedFrom) ar >> real16 >> int7 >> real17 >> real18;
}

// Here a and b are taken as points directly, without the scaling by d1 that the spot light
// applies.
void moEyeLight_c::convertOldLayout(const double* a, double d1, const double* b, double d2, double d3,
                                    const double*) {
    position.set(a);
    target.set(b);
    eyeReal1 = d1;
    eyeReal2 = d2;
    eyeReal3 = d3;
}

void moSunLight_c::Serialize(CArchive& ar) {
    moLight_c::Serialize(ar);
    if (!ar.IsLoading()) return;
    const int v = getArchiveVersion(ar);
    if (v >= kSunFrom) {
        ar >> real2 >> real3 >> real4;
        readAsStored(ar, sunDirection);
        ar >> sunReal1 >> sunReal2 >> sunReal3;
        DWORD t;
        ar >> t;
        dateTime = CTime(static_cast<LONGLONG>(t));  // unsigned seconds
        ar >> sunReal4 >> sunReal5 >> sunValue >> sunReal6;
    }
    if (v >= kSunObjectFrom) ar.ReadObject(nullptr, CArchive::Take::none);  // made, not used
    if (v >= kSunInt11From) ar >> int11;
    if (v >= kSunLocalDateFrom) {
        // year, month, day of week, day, hour, minute, second, milliseconds
        WORD f[8];
        for (WORD& w : f) ar >> w;
        // Replaces the time read from the seconds above. The day of week f[2] and the milliseconds
        // f[7] are read but not passed on.
        dateTime = CTime(f[0], f[1], f[3], f[4], f[5], f[6]);
    }
    if (v >= kSunReal7From) ar >> sunReal7 >> sunReal8;
}

// Takes only the first triple; the other old values have no use for this kind.
void moSunLight_c::convertOldLayout(const double* a, double, const double*, double, double, const double*) {
    real2 = a[0];
    real3 = a[1];
    real4 = a[2];
}

}  // namespace qmdl
