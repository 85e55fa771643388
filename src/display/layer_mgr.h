// A drawing's layers: the name of each layer id and whether it is on.
#pragma once

#include <map>

#include "framework/object.h"
#include "framework/cstring.h"
#include "platform/export.h"

namespace qmdl {

class CArchive;

class QMDL_EXPORT uiLayerMgr_c : public CObject {
    DECLARE_SERIAL(uiLayerMgr_c)

public:
    // Bit of a layer state that means the layer is on.
    static constexpr int kLayerOn = 0x1;

    uiLayerMgr_c() = default;
    ~uiLayerMgr_c() override = default;

    // 1 and the name when the id has one; else 0 and name unchanged.
    int getLayerName(int id, CString& name) const;
    // 1 when the id has a state with the on bit set; a layer without a
    // state is off.
    int isLayerOn(int id) const;

    const std::map<int, CString>& getNames() const { return m_names; }
    const std::map<int, int>& getStates() const { return m_states; }

    // Loading reads the current form, or converts the older one; storing
    // writes nothing.
    void Serialize(CArchive& ar) override;

private:
    void iRestoreCurrentForm(CArchive& ar);
    void iRestoreOlderForm(CArchive& ar);

    std::map<int, CString> m_names;
    std::map<int, int> m_states;
};

}  // namespace qmdl
