/*
 * Loads a model's window environment from an archive in one fixed order, with the archive's
 * version deciding which later fields are read.
 */
#include "display/user_model_env.h"

#include "foundation/version_registry.h"
#include "framework/archive.h"

namespace qmdl {

namespace {

// Version gates, in read order.
constexpr int kValues12From = 904;
constexpr int kLayout2From = 1301;
constexpr int kValues34From = 2278;
constexpr int kValue5From = 3926;

}  // namespace

IMPLEMENT_SERIAL_RECORD(uiUserModelEnv_c, CObject, VERSIONABLE_SCHEMA | 1)

int uiUserModelEnv_c::getValue(int i) const {
    switch (i) {
    case 1: return m_value1;
    case 2: return m_value2;
    case 3: return m_value3;
    case 4: return m_value4;
    case 5: return m_value5;
    // An index outside 1 to 5 gives 0, the same as a value3, value4 or value5 that was never read.
    default: return 0;
    }
}

void uiUserModelEnv_c::Serialize(CArchive& ar) {
    if (!ar.IsLoading()) return;
    const int version = getArchiveVersion(ar);
    ar >> m_name;
    m_layout1.Serialize(ar);
    if (version >= kValues12From) ar >> m_value1 >> m_value2;
    // Version 1000 has read value1 and value2 but skips this layout and everything after it.
    if (version >= kLayout2From) m_layout2.Serialize(ar);
    if (version >= kValues34From) ar >> m_value3 >> m_value4;
    if (version >= kValue5From) ar >> m_value5;
}

}  // namespace qmdl
