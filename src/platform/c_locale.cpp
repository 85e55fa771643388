#include "platform/c_locale.h"

#include <locale.h>

namespace qmdl {

namespace {

// The locale object, made when the library loads and freed when it unloads:
// a locale left behind would be lost for good to a host that loads the
// library again. Built before every other global of the library and
// destroyed after all of them (by then the library's threads have been
// joined), so that any global may format text while it is made or destroyed.
class Utf8CLocaleHolder {
public:
    Utf8CLocaleHolder() : m_locale(newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {
        if (!m_locale) m_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    }
    ~Utf8CLocaleHolder() {
        if (m_locale) freelocale(m_locale);
    }
    Utf8CLocaleHolder(const Utf8CLocaleHolder&) = delete;
    Utf8CLocaleHolder& operator=(const Utf8CLocaleHolder&) = delete;

    locale_t get() const { return m_locale; }

private:
    locale_t m_locale;
};

// The first priority a program may give: before (and so destroyed after)
// every global without one.
Utf8CLocaleHolder g_utf8CLocale __attribute__((init_priority(101)));

}  // namespace

locale_t Utf8CLocale() { return g_utf8CLocale.get(); }

ScopedUtf8CLocale::ScopedUtf8CLocale() : m_previous(nullptr) {
    const locale_t loc = Utf8CLocale();
    if (loc) m_previous = static_cast<void*>(uselocale(loc));
}

ScopedUtf8CLocale::~ScopedUtf8CLocale() {
    if (m_previous) uselocale(static_cast<locale_t>(m_previous));
}

}  // namespace qmdl
