// The base of materials and lights: a list of typed user values.
#pragma once

#include "platform/export.h"
#include <memory>
#include <type_traits>

#include "foundation/dynamic_array.h"
#include "framework/cstring.h"
#include "framework/object.h"
#include "platform/types.h"

namespace qmdl {

class CArchive;

// One user value, held by value in a C dynamic array: raw bytes that no
// constructor or destructor touches, so the owner of the array frees the
// string of a string value.
struct QMDL_EXPORT moUserValue_c {
    static constexpr int kNew = -1;
    static constexpr int kNumber = 0;   // a 32-bit number
    static constexpr int kInteger = 1;  // a 32-bit number
    static constexpr int kString = 2;

    int type = kNew;
    union {
        DWORD number;  // types 0 and 1; a new record holds the float 0.0
        CString* text;  // type 2, owned
    };

    moUserValue_c() : number(0) {}
};
static_assert(std::is_trivially_copyable_v<moUserValue_c>);

class QMDL_EXPORT moUserProperty_c : public CObject {
    DECLARE_DYNAMIC(moUserProperty_c)

public:
    using UserValues = suDynamicArray<moUserValue_c>;

    moUserProperty_c() = default;
    ~moUserProperty_c() override;
    // The user values are owned raw records: an owner copies them on purpose
    // (copyUserValuesFrom), never by accident.
    moUserProperty_c(const moUserProperty_c&) = delete;
    moUserProperty_c& operator=(const moUserProperty_c&) = delete;

    // Frees the strings and empties the list; the list exists afterwards.
    void clearUserValues();
    // Appends the record, which the list then owns (its string too); answers
    // the new count. Raises the memory exception when the list cannot grow,
    // and the caller keeps the record then.
    int addUserValue(const moUserValue_c& value);
    // The count (DWORD, taken as signed), then the records; a negative count
    // is the generic archive exception. The list grows as records arrive.
    void restoreUserValues(CArchive& ar);
    // Numbers as they are, a string as a new string; other types keep only
    // their type.
    static moUserValue_c copyUserValue(const moUserValue_c& value);
    // Replaces the list by copies of the other's values (no list when the
    // other has none). Leaves this list as it was if a copy fails.
    void copyUserValuesFrom(const moUserProperty_c& other);

    // The list; null until a value is added or the list is cleared.
    const UserValues* getUserValues() const { return m_userValues.get(); }
    int getUserValueCount() const { return m_userValues ? m_userValues->Count() : 0; }
    // i below the count.
    const moUserValue_c& getUserValue(int i) const { return *m_userValues->ElementAt(i); }

private:
    // Makes the list when there is none.
    void ensureUserValues();
    static void freeStrings(UserValues& values) noexcept;

    std::unique_ptr<UserValues> m_userValues;
};

}  // namespace qmdl
