// A feature comment: one text. The only record here that also stores itself.
#pragma once

#include "framework/object.h"
#include "framework/cstring.h"

namespace qmdl {

class moFeatComment_c : public CObject {
    DECLARE_SERIAL(moFeatComment_c)

public:
    moFeatComment_c() = default;
    explicit moFeatComment_c(const CString& text) : m_text(text) {}
    ~moFeatComment_c() override = default;

    const CString& getText() const { return m_text; }
    void setText(const CString& text) { m_text = text; }

    // Loading reads the text (and, from older files, two values it drops);
    // storing writes the text.
    void Serialize(CArchive& ar) override;

private:
    CString m_text;
};

}  // namespace qmdl
