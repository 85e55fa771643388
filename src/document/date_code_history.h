// The date codes of the program that wrote a save, YYYYDDD (year and day of
// the year), oldest first. 9999999 stands for no later date.
#pragma once

#include "foundation/object_array.h"
#include "platform/export.h"
#include "platform/types.h"

namespace qmdl {

// The sentinel for no later date.
inline constexpr int kNoLaterDateCode = 9999999;

// The old five-digit form YYDDD becomes YYYYDDD: 2000000 is added when the
// code divided by 100 is below 96 (5100 becomes 2005100), else 1900000
// (99150 becomes 1999150). 0 and codes of 100000 or more are kept.
QMDL_EXPORT int moExpandDateCode(int code);

class QMDL_EXPORT moDateCodeState_c : public CObject {
    DECLARE_DYNAMIC(moDateCodeState_c)

public:
    explicit moDateCodeState_c(int value = 0) : m_value(value) {}
    ~moDateCodeState_c() override = default;

    // The stored value; the date code proper is its low 24 bits.
    int getValue() const { return m_value; }
    int getDateCode() const { return m_value & 0xFFFFFF; }

    // A LONG when loading, a DWORD when storing.
    void Serialize(CArchive& ar) override;

private:
    int m_value;
};

// Holds and owns its date-code states.
class QMDL_EXPORT moDateCodeHistory_c : public suObArray {
    DECLARE_SERIAL(moDateCodeHistory_c)

public:
    moDateCodeHistory_c() = default;
    ~moDateCodeHistory_c() override;
    moDateCodeHistory_c(const moDateCodeHistory_c&) = delete;
    moDateCodeHistory_c& operator=(const moDateCodeHistory_c&) = delete;

    int getNumDateCodes() const { return GetSize(); }
    moDateCodeState_c* getDateCodeState(int i) const { return static_cast<moDateCodeState_c*>(GetAt(i)); }
    // Takes the state.
    void addDateCode(int value);

    // A LONG count and that many states when loading; a DWORD count and the
    // states when storing.
    void Serialize(CArchive& ar) override;
};

}  // namespace qmdl
