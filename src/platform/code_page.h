// The writer's ANSI code page. Narrow text inside archives was written in the
// writing program's ANSI code page; we read it as Windows-1252 unless the host
// switches to another code page that iconv knows.
#pragma once

#include <string>
#include <string_view>

#include "platform/export.h"

namespace qmdl {

// Converts narrow archive text to UTF-16. Bytes that the code page does not
// define become U+FFFD; undefined single bytes of Windows-1252 map to the C1
// controls of the same value, as the platform maps them.
std::u16string AnsiToUtf16(std::string_view bytes);

// Converts UTF-16 to the ANSI code page; characters it cannot hold become '?'.
std::string Utf16ToAnsi(std::u16string_view text);

// Selects the code page by its iconv name ("WINDOWS-1252", "CP932", ...).
// Answers false, keeping the current one, when iconv does not know the name.
QMDL_EXPORT bool SetAnsiCodePage(const char* iconvName);

// The iconv name of the current code page.
QMDL_EXPORT std::string GetAnsiCodePage();

class suOrderedGlobal;
// The converter of the current code page, built on first use; the start-up
// unit orders when it goes.
suOrderedGlobal& AnsiCodePageCache();

}  // namespace qmdl
