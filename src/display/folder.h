// A folder of sketch entities: a record without fields, of which only the
// class tag stands in an archive.
#pragma once

#include "framework/object.h"

namespace qmdl {

class moFolder_c : public CObject {
    DECLARE_SERIAL(moFolder_c)

public:
    moFolder_c() = default;
    ~moFolder_c() override = default;

    // Reads and writes nothing.
    void Serialize(CArchive& ar) override;
};

}  // namespace qmdl
