// The string value that crosses the reader API: one pointer to a heap
// EString that the string owns. Copies are deep; assignment writes into the
// string's own EString.
#pragma once

#include <cstddef>

#include "foundation/estring.h"
#include "platform/export.h"

namespace qmdl {

class QMDL_EXPORT QMXDLAPIString {
public:
    QMXDLAPIString();
    QMXDLAPIString(const QMXDLAPIString& other);
    QMXDLAPIString(const EString& text);
    // Each form is read up to its terminating zero into the matching side
    // (narrow UTF-8, 16-bit, wide); null gives the empty text.
    QMXDLAPIString(const char* text);
    QMXDLAPIString(const unsigned short* text);
    QMXDLAPIString(const wchar_t* text);
    ~QMXDLAPIString();

    QMXDLAPIString& operator=(const QMXDLAPIString& other);

    operator const char*() const;
    operator const unsigned short*() const;
    operator const wchar_t*() const;
    operator const EString&() const;

    // Through the run-time's allocator, whatever the host's operator new.
    static void* operator new(std::size_t size);
    static void operator delete(void* block) noexcept;

private:
    EString* m_string;
};

}  // namespace qmdl
