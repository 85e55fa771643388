#include "platform/c_locale.h"

#include <locale.h>

namespace qmdl {

locale_t Utf8CLocale() {
    // Never freed: threads may still be using it while the library unloads.
    static const locale_t loc = [] {
        locale_t l = newlocale(LC_ALL_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return l ? l : newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    }();
    return loc;
}

ScopedUtf8CLocale::ScopedUtf8CLocale() : m_previous(nullptr) {
    const locale_t loc = Utf8CLocale();
    if (loc) m_previous = static_cast<void*>(uselocale(loc));
}

ScopedUtf8CLocale::~ScopedUtf8CLocale() {
    if (m_previous) uselocale(static_cast<locale_t>(m_previous));
}

}  // namespace qmdl
