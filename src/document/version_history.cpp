#include "document/version_history.h"

#include "framework/archive.h"

namespace qmdl {

namespace {

// Version gates of a state, in read order (its own version).
constexpr int kDateCodesStoredFrom = 376;
constexpr int kOldDateCodeFrom = 373;
// A state of exactly this version ends its date codes with the sentinel.
constexpr int kSentinelVersion = 8000;

// Version gates of the history, in read order (the last state's version).
constexpr DWORD kValues23From = 793;
constexpr DWORD kHistoryCodeFrom = 1116;
constexpr DWORD kValues456From = 1132;

// The state that the history creates for each stored one.
constexpr int kReadStateVersion = 0;
constexpr int kReadStateValue = -1;

}  // namespace

IMPLEMENT_DYNAMIC(moVersionState_c, CObject)

moVersionState_c::moVersionState_c(int version, int valueA, int valueB, int flag)
    : m_stamp(flag ? 3 : 0, valueA, valueB), m_version(version) {}

moVersionState_c::~moVersionState_c() = default;

void moVersionState_c::Serialize(CArchive& ar) {
    m_stamp.Serialize(ar);
    if (ar.IsStoring()) return;
    ar >> m_version;
    if (m_version < kDateCodesStoredFrom) {
        int code = 0;
        if (m_version >= kOldDateCodeFrom) ar >> code;
        auto codes = std::make_unique<moDateCodeHistory_c>();
        codes->addDateCode(moExpandDateCode(code));
        m_dateCodes = std::move(codes);
    } else {
        m_dateCodes.reset(static_cast<moDateCodeHistory_c*>(ar.ReadObject(RUNTIME_CLASS(moDateCodeHistory_c))));
    }
    // No date codes (a null reference or an empty list) give no current
    // code, and then no sentinel either.
    const int n = m_dateCodes ? m_dateCodes->getNumDateCodes() : 0;
    if (n == 0) {
        m_currentDateCode = -1;
        return;
    }
    m_currentDateCode = m_dateCodes->getDateCodeState(n - 1)->getDateCode();
    if (m_version == kSentinelVersion && m_currentDateCode < kNoLaterDateCode)
        m_dateCodes->addDateCode(kNoLaterDateCode);
}

IMPLEMENT_SERIAL_RECORD(moVersionHistory_c, suObArray, VERSIONABLE_SCHEMA | 1)

moVersionHistory_c::~moVersionHistory_c() { DeleteAll(); }

DWORD moVersionHistory_c::getCurrentVersion() const {
    if (GetSize() == 0) return 0;
    return static_cast<DWORD>(getState(GetSize() - 1)->getVersion());
}

void moVersionHistory_c::Serialize(CArchive& ar) {
    if (ar.IsStoring()) return;
    DeleteAll();
    LONG count;
    ar >> count;
    // Each state takes input bytes of its own: the array grows only as they
    // arrive, whatever the count says.
    for (LONG i = 0; i < count; ++i) {
        auto state = std::make_unique<moVersionState_c>(kReadStateVersion, kReadStateValue, kReadStateValue, 0);
        state->Serialize(ar);
        Add(state.get());
        state.release();
    }
    const DWORD version = getCurrentVersion();
    if (!ar.m_bForceFlat && version >= kValues23From) ar >> m_value2 >> m_value3;
    if (!ar.m_bForceFlat && version >= kHistoryCodeFrom) ar >> m_historyCode;
    if (version >= kValues456From) ar >> m_value4 >> m_value5 >> m_value6;
}

}  // namespace qmdl
