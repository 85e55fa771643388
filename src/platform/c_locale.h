// Runs C run-time formatting under fixed rules whatever the process locale:
// the C locale's numbers (a full stop for the decimal point) with UTF-8 as the
// multibyte encoding, which is what narrow text is at the library's boundary.
#pragma once

#include <locale.h>

namespace qmdl {

class suOrderedGlobal;

// The C locale with UTF-8 as its multibyte encoding (plain C where the
// system lacks C.UTF-8). Created on first use and freed at unload.
locale_t Utf8CLocale();
// Its storage, whose life the start-up unit orders.
suOrderedGlobal& Utf8CLocaleGlobal();

// Switches the calling thread to those rules while the object lives and then
// back to what the thread had.
class ScopedUtf8CLocale {
public:
    ScopedUtf8CLocale();
    ~ScopedUtf8CLocale();
    ScopedUtf8CLocale(const ScopedUtf8CLocale&) = delete;
    ScopedUtf8CLocale& operator=(const ScopedUtf8CLocale&) = delete;

private:
    void* m_previous;  // the thread's locale_t before the switch
};

}  // namespace qmdl
