// The stamp of one save: its kind and two values, the time of the save and
// a text.
#pragma once

#include "framework/cstring.h"
#include "framework/object.h"
#include "framework/time.h"
#include "platform/export.h"
#include "platform/types.h"

namespace qmdl {

class QMDL_EXPORT moStamp_c : public CObject {
    DECLARE_SERIAL(moStamp_c)

public:
    // Kind 0, values 0, the current time, no text.
    moStamp_c();
    moStamp_c(int kind, int valueA, int valueB);
    ~moStamp_c() override = default;

    int getKind() const { return m_kind; }
    int getValueA() const { return m_valueA; }
    int getValueB() const { return m_valueB; }
    const CTime& getTime() const { return m_time; }
    const CString& getText() const { return m_text; }

    // WORD kind, WORD valueA, WORD valueB (each widened to 32 bits when
    // read), the time, the text; written in the same form.
    void Serialize(CArchive& ar) override;

private:
    int m_kind = 0;
    int m_valueA = 0;
    int m_valueB = 0;
    CTime m_time;
    CString m_text;
};

}  // namespace qmdl
