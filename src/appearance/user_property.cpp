/*
 * Keeps the list of typed user values attached to a property object and reads it from an archive.
 * The list is created on first need, so its pointer may be null. String entries carry a raw
 * pointer to a string that the list owns, and this code deletes those strings itself before a list
 * is emptied or dropped. Restoring appends to the list already there, while copying replaces it.
 */
#include "appearance/user_property.h"

#include <algorithm>

#include "framework/archive.h"

namespace qmdl {

IMPLEMENT_DYNAMIC(moUserProperty_c, CObject)

namespace {

// The list starts empty and doubles once it holds a step's worth, so that a
// long list costs linear time and a count from a file reserves nothing.
constexpr int kListStep = 10;
constexpr int kListGrowth = 2;  // multiply

}  // namespace

// The body runs before the members are destroyed, so the list is still there while its strings are
// freed.
moUserProperty_c::~moUserProperty_c() {
    if (m_userValues) freeStrings(*m_userValues);
}

void moUserProperty_c::freeStrings(UserValues& values) noexcept {
    for (int i = 0; i < values.Count(); ++i) {
        moUserValue_c& v = *values.ElementAt(i);
        if (v.type == moUserValue_c::kString) {
            delete v.text;
            // Cleared so that a second pass over the same entry deletes nothing.
            v.text = nullptr;
        }
    }
}

void moUserProperty_c::ensureUserValues() {
    if (m_userValues) return;
    auto values = std::make_unique<UserValues>();
    if (!values->Init(0, kListStep, kListGrowth)) AfxThrowMemoryException();
    // Stored only once Init has succeeded, so a list that others see is always initialised.
    m_userValues = std::move(values);
}

// The strings go first, since shrinking the array would lose the only pointers to them. Afterwards
// an empty list exists, even if there was none before.
void moUserProperty_c::clearUserValues() {
    if (m_userValues) freeStrings(*m_userValues);
    ensureUserValues();
    amDynamicArrayResize(m_userValues->GetArray(), 0);
}

// Returns the new count, which is the one-based position of the added value. A string's text
// passes to the list only on success; if this throws, the caller still owns it.
int moUserProperty_c::addUserValue(const moUserValue_c& value) {
    ensureUserValues();
    if (m_userValues->Add(value) < 0) AfxThrowMemoryException();
    return m_userValues->Count();
}

void moUserProperty_c::restoreUserValues(CArchive& ar) {
    DWORD stored;
    ar >> stored;
    const int n = static_cast<int>(stored);
    // A stored count above the int range turns negative in the cast and is refused before any
    // value is read.
    if (n < 0) throw CArchiveException(CArchiveException::genericException, ar.m_strFileName);
    // A first list takes room for at most a step's worth: the count is a
    // claim of the file, the values are what arrives.
    if (n > 0 && !m_userValues) {
        auto values = std::make_unique<UserValues>();
        // A count of 3 reserves 3 places, a count of 5000 only 10; the rest is gained by growth as
        // values arrive.
        if (!values->Init(static_cast<UINT>(std::min(n, kListStep)), kListStep, kListGrowth))
            AfxThrowMemoryException();
        m_userValues = std::move(values);
    }
    for (int k = 0; k < n; ++k) {
        moUserValue_c value;
        DWORD type;
        ar >> type;
        value.type = static_cast<int>(type);
        if (value.type == moUserValue_c::kNumber) {
            ar >> value.number;
        } else if (value.type == moUserValue_c::kInteger) {
            int i;
            ar >> i;
            value.number = static_cast<DWORD>(i);
        } else if (value.type == moUserValue_c::kString) {
            auto text = std::make_unique<CString>();
            ar >> *text;
            value.text = text.get();
            // The local pointer keeps ownership until the value is in the list, so an exception
            // from reading or adding frees the string. Releasing it earlier would leak it,
            // releasing it never would delete it twice.
            addUserValue(value);
            text.release();  // the list owns it now
            continue;
        }
        // A type other than the three above has no data to read here and is added with its type
        // alone.
        addUserValue(value);
    }
}

// The caller owns the new string. A string value with a null text is copied as an empty string, so
// a copied string entry has a text.
moUserValue_c moUserProperty_c::copyUserValue(const moUserValue_c& value) {
    moUserValue_c copy;
    copy.type = value.type;
    if (value.type == moUserValue_c::kNumber || value.type == moUserValue_c::kInteger)
        copy.number = value.number;
    else if (value.type == moUserValue_c::kString)
        copy.text = value.text ? new CString(*value.text) : new CString();
    return copy;
}

// The copy is completed aside and then swapped in, so a failure leaves the present values
// untouched. When other has no list, this object ends up without one too.
void moUserProperty_c::copyUserValuesFrom(const moUserProperty_c& other) {
    if (&other == this) return;
    std::unique_ptr<UserValues> copy;
    if (other.m_userValues) {
        const int n = other.m_userValues->Count();
        copy = std::make_unique<UserValues>();
        if (!copy->Init(static_cast<UINT>(n), kListStep, kListGrowth)) AfxThrowMemoryException();
        try {
            for (int i = 0; i < n; ++i) {
                moUserValue_c v = copyUserValue(*other.m_userValues->ElementAt(i));
                if (copy->Add(v) < 0) {
                    // The refused string is not in the list yet, so freeStrings in the handler
                    // below would not reach it.
                    if (v.type == moUserValue_c::kString) delete v.text;
                    AfxThrowMemoryException();
                }
            }
        } catch (...) {
            freeStrings(*copy);
            throw;
        }
    }
    std::swap(m_userValues, copy);
    // After the swap, copy holds the former list; its strings are freed here and the list itself
    // when copy goes out of scope.
    if (copy) freeStrings(*copy);
}

}  // namespace qmdl
