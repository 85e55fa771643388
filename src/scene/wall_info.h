// The rendering information of one scene wall, kept by the scene data under
// the wall's number. It stores itself as well as reading.
#pragma once

#include "framework/archive.h"
#include "framework/object.h"
#include "platform/export.h"

namespace qmdl {

class QMDL_EXPORT rqWallInfo_c : public CObject {
    DECLARE_SERIAL(rqWallInfo_c)

public:
    rqWallInfo_c() = default;
    rqWallInfo_c(const rqWallInfo_c& other);
    rqWallInfo_c& operator=(const rqWallInfo_c& other);
    ~rqWallInfo_c() override = default;

    void Serialize(CArchive& ar) override;

    int getMappingFitToSize() const { return mappingFitToSize; }
    void setMappingFitToSize(int value) { mappingFitToSize = value; }
    int readMappingFitToSize() const { return 0; }
    // Answer 0 and leave their argument alone.
    int getMaterialReflectivity(double& reflectivity) const;
    int getGlimraMaterialFileName(CString& name) const;
    void getResolvedQ4TPath(CString& path) const;

    CString text1;
    CString text2;
    int value1 = 0;
    int value2 = 0;
    int value3 = 0;
    int value4 = 0;  // neither stored nor copied
    int mappingFitToSize = 0;
};

}  // namespace qmdl
