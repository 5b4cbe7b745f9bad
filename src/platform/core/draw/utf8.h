// Decoding UTF-8 text one code point at a time.
#pragma once

#include <string_view>

namespace kit {

// Decodes the code point at the front of text and drops its bytes from text.
// A malformed or cut-off sequence yields U+FFFD and drops one byte, so a
// string cut off mid-character by a bounded buffer still draws the rest.
char32_t PopCodePoint(std::string_view& text);

}  // namespace kit
