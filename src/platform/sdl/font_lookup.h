// Finding the default font through fontconfig.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kit {

struct FontFace {
  std::string file;
  int index = 0;  // the face's index within a collection file
  std::string family;
};

// The best face that has a glyph for every character of required (UTF-8):
// among the faces fontconfig sorts for a Japanese gothic, the first whose
// cells are fixed-width (half and full), else the first of any spacing. Each
// candidate's character set is checked glyph by glyph; a first match is not
// trusted. Nothing when no installed face covers them all.
std::optional<FontFace> FindFontFace(std::string_view required);

}  // namespace kit
