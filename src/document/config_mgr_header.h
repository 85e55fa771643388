// The configuration-manager header: a document's named configurations with
// their state, read from "Contents"/"CMgrHdr" (or "CMgrHdr2") under the
// file version. The document reader keeps the name of the active one.
#pragma once

#include "framework/collections.h"
#include "framework/cstring.h"
#include "framework/object.h"
#include "platform/export.h"
#include "platform/types.h"

namespace qmdl {

class QMDL_EXPORT dmConfigHeader_c : public CObject {
    DECLARE_SERIAL(dmConfigHeader_c)

public:
    // The state that marks the active configuration.
    static constexpr DWORD kActiveState = 1;

    dmConfigHeader_c() = default;
    ~dmConfigHeader_c() override = default;

    bool isActive() const { return m_state == kActiveState; }
    DWORD getState() const { return m_state; }
    const CString& getName() const { return m_name; }
    const CString& getText2() const { return m_text2; }
    const CString& getText3() const { return m_text3; }
    const CString& getText4() const { return m_text4; }
    DWORD getValue1() const { return m_value1; }
    DWORD getValue2() const { return m_value2; }
    LONG getValue3() const { return m_value3; }
    DWORD getValue4() const { return m_value4; }
    DWORD getValue5() const { return m_value5; }
    DWORD getValue6() const { return m_value6; }
    void setState(DWORD state) { m_state = state; }
    void setName(const CString& name) { m_name = name; }

    // Loads and stores the same fields in the same order.
    void Serialize(CArchive& ar) override;

private:
    DWORD m_state = 2;
    CString m_name;
    CString m_text2;
    CString m_text3;
    CString m_text4;
    DWORD m_value1 = 0;
    DWORD m_value2 = static_cast<DWORD>(-1);
    LONG m_value3 = 0;
    DWORD m_value4 = 0;
    DWORD m_value5 = 0;
    DWORD m_value6 = 0;
};

class QMDL_EXPORT dmConfigMgrHeader_c : public CObject {
    DECLARE_SERIAL(dmConfigMgrHeader_c)

public:
    dmConfigMgrHeader_c() = default;
    // Deletes every header.
    ~dmConfigMgrHeader_c() override;
    dmConfigMgrHeader_c(const dmConfigMgrHeader_c&) = delete;
    dmConfigMgrHeader_c& operator=(const dmConfigMgrHeader_c&) = delete;

    // The headers in stored order; null entries are kept as stored.
    const CObArray& getHeaders() const { return m_headers; }
    dmConfigHeader_c* getHeader(int i) const { return static_cast<dmConfigHeader_c*>(m_headers.GetAt(i)); }
    // The first header flagged active, or null.
    const dmConfigHeader_c* getActiveHeader() const;
    int getFlag() const { return m_flag; }
    int getValue() const { return m_value; }

    // Loading: the headers in the object-array form; an element of another
    // class than a configuration header is a file exception. Storing writes
    // nothing.
    void Serialize(CArchive& ar) override;

private:
    CObArray m_headers;
    int m_flag = 0;
    int m_value = 0;
};

}  // namespace qmdl
