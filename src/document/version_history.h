// The save history of a document: one state per save, oldest first, each
// with the file version it was saved with, its stamp and the date codes of
// the writing program.
#pragma once

#include <memory>

#include "document/date_code_history.h"
#include "document/stamp.h"
#include "foundation/object_array.h"
#include "platform/export.h"
#include "platform/types.h"

namespace qmdl {

// One save.
class QMDL_EXPORT moVersionState_c : public CObject {
    DECLARE_DYNAMIC(moVersionState_c)

public:
    // The stamp gets valueA, valueB and kind 3 when flag is not 0 (else 0),
    // and the current time.
    moVersionState_c(int version, int valueA, int valueB, int flag);
    ~moVersionState_c() override;
    moVersionState_c(const moVersionState_c&) = delete;
    moVersionState_c& operator=(const moVersionState_c&) = delete;

    const moStamp_c& getStamp() const { return m_stamp; }
    int getVersion() const { return m_version; }
    // Null when the file stored none.
    const moDateCodeHistory_c* getDateCodes() const { return m_dateCodes.get(); }
    // The low 24 bits of the last date code read; -1 when there is none.
    int getCurrentDateCode() const { return m_currentDateCode; }

    // The stamp reads or writes itself; loading then reads the version and
    // the date codes.
    void Serialize(CArchive& ar) override;

private:
    moStamp_c m_stamp;
    int m_version;
    std::unique_ptr<moDateCodeHistory_c> m_dateCodes;
    int m_currentDateCode = -1;
};

// Holds and owns its states.
class QMDL_EXPORT moVersionHistory_c : public suObArray {
    DECLARE_SERIAL(moVersionHistory_c)

public:
    moVersionHistory_c() = default;
    ~moVersionHistory_c() override;
    moVersionHistory_c(const moVersionHistory_c&) = delete;
    moVersionHistory_c& operator=(const moVersionHistory_c&) = delete;

    int getNumStates() const { return GetSize(); }
    moVersionState_c* getState(int i) const { return static_cast<moVersionState_c*>(GetAt(i)); }
    // The version of the last state; 0 without states.
    DWORD getCurrentVersion() const;

    int getValue1() const { return m_value1; }
    DWORD getValue2() const { return m_value2; }
    int getValue3() const { return m_value3; }
    DWORD getHistoryCode() const { return m_historyCode; }
    void setHistoryCode(DWORD code) { m_historyCode = code; }
    WORD getValue4() const { return m_value4; }
    DWORD getValue5() const { return m_value5; }
    DWORD getValue6() const { return m_value6; }

    // Reads only; storing writes nothing. The fields after the states are
    // gated by the version of the last state, not by the archive's version.
    void Serialize(CArchive& ar) override;

private:
    int m_value1 = 0;
    DWORD m_value2 = 0;
    int m_value3 = -1;
    DWORD m_historyCode = 0;
    WORD m_value4 = 0;
    DWORD m_value5 = 0;
    DWORD m_value6 = 0;
};

}  // namespace qmdl
