// Property records of components shown in drawing views and assemblies:
// which line fonts a component is drawn with and a few display values
// (moComponentProperty), and the holder that ties such a record to a
// component (moComponentPropertyHolder).
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "display/styles/line_font_config.h"
#include "display/styles/line_width.h"
#include "framework/collections.h"
#include "framework/cstring.h"
#include "framework/object.h"
#include "platform/export.h"
#include "platform/types.h"

namespace qmdl {

class QMDL_EXPORT moComponentProperty : public CObject {
    DECLARE_SERIAL(moComponentProperty)

public:
    static constexpr int kLineFontCount = 30;

    // The line record of a component property.
    struct LineRecord {
        WORD word1 = 0xFFFF;
        WORD word2 = 0;
        int byteValue = 1;
        LONG styleId = -1;
        DWORD styleWord = 65535;
        utLineWidth_c width;
    };

    moComponentProperty() = default;
    ~moComponentProperty() override = default;

    // How many line fonts a file of that version stores.
    static int lineFontCountFor(int version);

    const LineRecord& getLineRecord() const { return m_line; }
    const uiLFConfig_c& getLineFont(int i) const { return m_lineFonts.at(static_cast<std::size_t>(i)); }
    int getFlag() const { return m_flag; }
    DWORD getValue() const { return m_value; }

    // Reads only; storing writes nothing.
    void Serialize(CArchive& ar) override;

private:
    LineRecord m_line;
    std::array<uiLFConfig_c, kLineFontCount> m_lineFonts;
    int m_flag = 0;
    DWORD m_value = 0;
};

class QMDL_EXPORT moComponentPropertyHolder : public CObject {
    DECLARE_SERIAL(moComponentPropertyHolder)

public:
    moComponentPropertyHolder() = default;
    ~moComponentPropertyHolder() override = default;
    moComponentPropertyHolder(const moComponentPropertyHolder&) = delete;
    moComponentPropertyHolder& operator=(const moComponentPropertyHolder&) = delete;

    // The object of any class the holder refers to; null before 2606. The
    // holder owns it only when its own read created it and nobody else took
    // it (it may refer back to an object of another holder).
    CObject* getObject() const { return m_object; }
    const CString& getName() const { return m_name; }
    moComponentProperty* getProperty() const { return m_property.get(); }
    const CDWordArray& getIds() const { return m_ids; }
    DWORD getValue1() const { return m_value1; }
    DWORD getValue2() const { return m_value2; }

    // Reads only; storing writes nothing.
    void Serialize(CArchive& ar) override;

private:
    CObject* m_object = nullptr;
    std::unique_ptr<CObject> m_ownedObject;
    CString m_name;
    std::unique_ptr<moComponentProperty> m_property;
    CDWordArray m_ids;
    // Not stored before 4202.
    DWORD m_value1 = 0;
    DWORD m_value2 = 0;
};

}  // namespace qmdl
