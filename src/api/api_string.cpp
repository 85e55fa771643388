/*
 * Wraps one heap EString per string. Each constructor allocates it and the destructor frees it, so
 * the pointer is not null during the object's life and the other methods use it unchecked. The
 * declared copy operations suppress implicit moves, so temporaries are copied too.
 */
#include "api/api_string.h"

#include <new>

namespace qmdl {

QMXDLAPIString::QMXDLAPIString() : m_string(new EString()) {}

QMXDLAPIString::QMXDLAPIString(const QMXDLAPIString& other) : m_string(new EString(*other.m_string)) {}

QMXDLAPIString::QMXDLAPIString(const EString& text) : m_string(new EString(text)) {}

QMXDLAPIString::QMXDLAPIString(const char* text) : m_string(new EString(text)) {}

QMXDLAPIString::QMXDLAPIString(const unsigned short* text) : m_string(new EString(text, -1)) {}

QMXDLAPIString::QMXDLAPIString(const wchar_t* text) : m_string(new EString(text)) {}

QMXDLAPIString::~QMXDLAPIString() { delete m_string; }

QMXDLAPIString& QMXDLAPIString::operator=(const QMXDLAPIString& other) {
    // Assigns into the existing EString, so a reference obtained from the EString conversion stays
    // valid and shows the new text.
    if (this != &other) *m_string = *other.m_string;
    return *this;
}

QMXDLAPIString::operator const char*() const { return *m_string; }

QMXDLAPIString::operator const unsigned short*() const { return *m_string; }

QMXDLAPIString::operator const wchar_t*() const { return *m_string; }

// Refers to the owned object without a copy; it must not be used after this string is destroyed.
QMXDLAPIString::operator const EString&() const { return *m_string; }

void* QMXDLAPIString::operator new(std::size_t size) { return ::operator new(size); }

void QMXDLAPIString::operator delete(void* block) noexcept { ::operator delete(block); }

}  // namespace qmdl
