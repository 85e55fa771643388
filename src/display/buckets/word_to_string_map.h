// A map from an unsigned 16-bit key to a string, ordered by key: a small
// record that buckets read in place (it has no run-time class of its own).
#pragma once

#include <map>

#include "framework/cstring.h"
#include "framework/object.h"
#include "platform/types.h"

namespace qmdl {

class CMapWordToString : public CObject {
public:
    CMapWordToString() = default;
    ~CMapWordToString() override = default;

    int GetCount() const { return static_cast<int>(m_items.size()); }
    bool Lookup(WORD key, CString& value) const;
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    // Loading: a count in the framework's count form, then per entry a WORD
    // key and a string; a later equal key replaces the value. Storing writes
    // nothing.
    void Serialize(CArchive& ar) override;

private:
    std::map<WORD, CString> m_items;
};

}  // namespace qmdl
