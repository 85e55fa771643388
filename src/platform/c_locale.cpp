/*
 * Builds one shared locale on first use and lends it to a thread through ScopedUtf8CLocale, whose
 * constructor and destructor must run on the same thread, since uselocale acts on the calling
 * thread alone.
 */
#include "platform/c_locale.h"

#include <locale.h>

#include "platform/library_global.h"

namespace qmdl {

namespace {

class Utf8Locale {
public:
    Utf8Locale() : m_locale(newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {
        if (!m_locale) m_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    }
    ~Utf8Locale() {
        if (m_locale) freelocale(m_locale);
    }
    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;

    locale_t get() const { return m_locale; }

private:
    locale_t m_locale;
};

// Built on first use; the start-up unit frees it after every other global.
constinit suLibraryGlobal<Utf8Locale> g_utf8Locale;

}  // namespace

locale_t Utf8CLocale() { return g_utf8Locale.get().get(); }

suOrderedGlobal& Utf8CLocaleGlobal() { return g_utf8Locale; }

ScopedUtf8CLocale::ScopedUtf8CLocale() : m_previous(nullptr) {
    const locale_t loc = Utf8CLocale();
    // uselocale returns the locale it replaces; with no locale built, m_previous stays null and
    // the destructor switches nothing.
    if (loc) m_previous = static_cast<void*>(uselocale(loc));
}

ScopedUtf8CLocale::~ScopedUtf8CLocale() {
    if (m_previous) uselocale(static_cast<locale_t>(m_previous));
}

}  // namespace qmdl
