// A named node reference, read inside the sketch-entity data of pictures.
#pragma once

#include "framework/cstring.h"
#include "framework/object.h"

namespace qmdl {

class moNodeName_c : public CObject {
    DECLARE_SERIAL(moNodeName_c)

public:
    moNodeName_c() = default;
    explicit moNodeName_c(const CString& name) : m_name(name) {}
    ~moNodeName_c() override = default;

    const CString& getName() const { return m_name; }
    void setName(const CString& name) { m_name = name; }

    // Reads the name; storing writes nothing.
    void Serialize(CArchive& ar) override;

private:
    CString m_name;
};

}  // namespace qmdl
