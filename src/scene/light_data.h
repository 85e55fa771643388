// Plain light records of the rendering settings. The library only
// constructs them; nothing reads or writes them.
#pragma once

#include "platform/export.h"
#include "scene/color.h"

namespace qmdl {

// The default constructor leaves kind at 0, and the derived records pass their own code up: 1 for
// direction, 2 for point, 3 for spot.
struct QMDL_EXPORT rqLightData_c {
    int kind = 0;
    double value1 = 0.2, value2 = 0.2, value3 = 0.2;
    color lightColor{1.0, 1.0, 1.0};
    int value4 = 0;
    int values[6] = {0, 0, 2, 0, 0, 0};

protected:
    // Protected, so that only a derived record can choose the kind.
    explicit rqLightData_c(int k) : kind(k) {}

public:
    rqLightData_c() = default;
};

struct QMDL_EXPORT rqLightDirectionData_c : rqLightData_c {
    rqLightDirectionData_c() : rqLightData_c(1) {}

protected:
    // Lets the point record replace code 1: its 2 passes through here to the base.
    explicit rqLightDirectionData_c(int k) : rqLightData_c(k) {}

public:
    double direction[3] = {0.0, 0.0, 0.0};
};

struct QMDL_EXPORT rqLightPointData_c : rqLightDirectionData_c {
    rqLightPointData_c() : rqLightDirectionData_c(2) {}
    int pointValue = 0;
};

// Derives from the base directly, so it has no direction array.
struct QMDL_EXPORT rqLightSpotData_c : rqLightData_c {
    rqLightSpotData_c() : rqLightData_c(3) {}
    int spotValue = 0;
    double first[3] = {0.0, 0.0, 0.0};
    double second[3] = {0.0, 0.0, 0.0};
    double angle = 0.2618;
};

}  // namespace qmdl
