// The lights of a scene: the common record and its six kinds. The archive
// creates and reads them wherever they occur; the library answers their
// kind and keeps their values. Files older than version 1064 stored every
// light in one common layout, which each kind spreads over its own fields.
#pragma once

#include "appearance/user_property.h"
#include "foundation/geometry/vector.h"
#include "framework/time.h"
#include "platform/export.h"

namespace qmdl {

// The kind codes of getLightType. kBaseLight is a plain moLight_c, which
// is none of the six kinds.
enum LIGHT_TYPE : int {
    kBaseLight = 0,
    kAmbientLight = 1,
    kSpotLight = 2,
    kPointLight = 3,
    kDirectionLight = 4,
    kEyeLight = 5,
    kSunLight = 6,
};

class QMDL_EXPORT moLight_c : public moUserProperty_c {
    DECLARE_SERIAL(moLight_c)

public:
    moLight_c() = default;
    ~moLight_c() override = default;

    // Reads the common part; storing writes nothing.
    void Serialize(CArchive& ar) override;
    // Spreads the values of the pre-1064 common layout (three triples and
    // three numbers) over the kind's own fields; nothing for the base.
    virtual void convertOldLayout(const double* a, double d1, const double* b, double d2, double d3,
                                  const double* c);

    LIGHT_TYPE getLightType() const;
    const CString& getIdName() const { return idName; }

    double real1 = 0.0, real2 = 0.0, real3 = 0.0;
    double real4 = 1.0;
    double real5 = 0.0, real6 = 0.0, real7 = 0.0, real8 = 0.0, real9 = 0.0;
    double real10 = -1.0;
    double real11 = 180.0;
    double real12 = 0.0;
    double real13 = 1.0;
    double real14 = 0.0, real15 = 0.0;
    COLORREF lightColor = 0xFFFFFF;
    int int1 = 0;
    int int2 = 0, int3 = 0, int4 = 0;
    int int5 = 0, int6 = 0;
    CString idName = u"UnNamed";
    CString name2 = u"UnNamed";
    double real16 = 0.0;
    int int7 = 0;
    double real17 = 10.0;
    double real18 = 40.0;
    double real19 = 0.0, real20 = 0.0;
    double real21 = 1.0;
    int int8 = 0;
    int int9 = 1;
    double real22 = 16.0;
    double real23 = 0.0;
    double real24 = 100.0;
    int int10 = -1;
    int int11 = 0;
};

class QMDL_EXPORT moAmbientLight_c : public moLight_c {
    DECLARE_SERIAL(moAmbientLight_c)
};

class QMDL_EXPORT moDirectionLight_c : public moLight_c {
    DECLARE_SERIAL(moDirectionLight_c)

public:
    void Serialize(CArchive& ar) override;
    void convertOldLayout(const double* a, double d1, const double* b, double d2, double d3,
                          const double* c) override;

    mgVector_c direction;
};

class QMDL_EXPORT moSpotLight_c : public moLight_c {
    DECLARE_SERIAL(moSpotLight_c)

public:
    void Serialize(CArchive& ar) override;
    void convertOldLayout(const double* a, double d1, const double* b, double d2, double d3,
                          const double* c) override;

    mgPoint_c position;
    mgPoint_c target;
    double spotReal1 = 0.0;
    double spotReal2 = 0.0;
};

class QMDL_EXPORT moPointLight_c : public moLight_c {
    DECLARE_SERIAL(moPointLight_c)

public:
    void Serialize(CArchive& ar) override;

    mgPoint_c position;
};

class QMDL_EXPORT moEyeLight_c : public moLight_c {
    DECLARE_SERIAL(moEyeLight_c)

public:
    void convertOldLayout(const double* a, double d1, const double* b, double d2, double d3,
                          const double* c) override;

    mgPoint_c position;
    mgPoint_c target;
    double eyeReal1 = 0.0, eyeReal2 = 0.0, eyeReal3 = 0.0;
};

class QMDL_EXPORT moSunLight_c : public moLight_c {
    DECLARE_SERIAL(moSunLight_c)

public:
    void Serialize(CArchive& ar) override;
    void convertOldLayout(const double* a, double d1, const double* b, double d2, double d3,
                          const double* c) override;

    mgUnitVector_c sunDirection;
    double sunReal1 = 0.0, sunReal2 = 0.0, sunReal3 = 0.0;
    CTime dateTime;
    double sunReal4 = 0.0, sunReal5 = 0.0;
    DWORD sunValue = 0;
    double sunReal6 = 0.0, sunReal7 = 0.0, sunReal8 = 0.0;
};

}  // namespace qmdl
