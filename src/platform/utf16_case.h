// Simple case mapping of one UTF-16 code unit in the C locale: ASCII
// directly, other units of the basic plane through the C library's tables,
// surrogates unchanged. What element-name comparisons and the framework
// string's case operations share.
#pragma once

namespace qmdl {

char16_t ToLowerUnit(char16_t ch);
char16_t ToUpperUnit(char16_t ch);

}  // namespace qmdl
