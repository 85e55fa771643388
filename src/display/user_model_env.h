// The window environment of a model: a name and two pane layouts.
#pragma once

#include "display/splitter_info.h"
#include "framework/cstring.h"
#include "framework/object.h"

namespace qmdl {

class uiUserModelEnv_c : public CObject {
    DECLARE_SERIAL(uiUserModelEnv_c)

public:
    uiUserModelEnv_c() = default;
    ~uiUserModelEnv_c() override = default;

    const CString& getName() const { return m_name; }
    const uiSplitterInfo_c& getLayout1() const { return m_layout1; }
    const uiSplitterInfo_c& getLayout2() const { return m_layout2; }
    // value1 ... value5 for i = 1 ... 5.
    int getValue(int i) const;

    // Reads only; storing writes nothing.
    void Serialize(CArchive& ar) override;

private:
    CString m_name;
    uiSplitterInfo_c m_layout1;
    uiSplitterInfo_c m_layout2;
    int m_value1 = -1;
    int m_value2 = -1;
    int m_value3 = 0;
    int m_value4 = 0;
    int m_value5 = 0;
};

}  // namespace qmdl
