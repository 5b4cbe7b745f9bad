// Writes the web kit's glyph atlas as a C++ source: every character of the
// game's list at every size the game draws, rasterised by the SDL kit's own
// code (its font lookup, RasteriseGlyph), so the web kit cannot show other
// glyphs than the desktop.
//
//   minigame-web-atlas OUT.cpp
//
// prints the font's family and file on stdout.
#include <SDL.h>
#include <SDL_ttf.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/common/game_characters.h"
#include "platform/common/utf8.h"
#include "platform/sdl/font_lookup.h"
#include "platform/sdl/glyph_cache.h"

namespace {

// The SDL kit opens its font at its default size and switches the size to
// rasterise; the atlas opens it the same way.
constexpr int kOpeningSizePx = 16;
constexpr int kBytesPerLine = 24;

struct Entry {
  int sizePx;
  char32_t codePoint;
  int offsetX;
  int offsetY;
  int advance;
  int width;
  int height;
  std::size_t firstBit;
};

int Fail(const std::string& why) {
  std::fprintf(stderr, "minigame-web-atlas: %s\n", why.c_str());
  return 1;
}

// Appends the ink of a glyph, one bit a pixel, to bits.
void AppendInk(const kit::RasterisedGlyph& glyph, std::vector<bool>& bits) {
  const SDL_Surface& bitmap = *glyph.bitmap;
  for (int y = glyph.ink.y; y < glyph.ink.y + glyph.ink.h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(bitmap.pixels) +
                                                      y * bitmap.pitch);
    for (int x = glyph.ink.x; x < glyph.ink.x + glyph.ink.w; ++x) {
      bits.push_back((row[x] >> 24) != 0);
    }
  }
}

bool Write(const std::string& path, const kit::FontFace& face, const std::vector<Entry>& entries,
           const std::vector<bool>& bits) {
  std::ofstream out(path);
  out << "// Written by minigame-web-atlas from " << face.file << " (" << face.family
      << "): do not edit.\n"
      << "#include \"platform/web/glyph_atlas.h\"\n\nnamespace kit {\nnamespace {\n\n"
      << "constexpr AtlasGlyph kGlyphs[] = {\n";
  for (const Entry& e : entries) {
    out << "    {" << e.sizePx << ", 0x" << std::hex << static_cast<unsigned>(e.codePoint)
        << std::dec << ", " << e.offsetX << ", " << e.offsetY << ", " << e.advance << ", "
        << e.width << ", " << e.height << ", " << e.firstBit << "},\n";
  }
  out << "};\n\nconstexpr std::uint8_t kBits[] = {";
  const std::size_t bytes = (bits.size() + 7) / 8;
  for (std::size_t i = 0; i < bytes; ++i) {
    unsigned byte = 0;
    for (std::size_t b = 0; b < 8; ++b) {
      const std::size_t at = i * 8 + b;
      byte = byte << 1 | (at < bits.size() && bits[at] ? 1u : 0u);
    }
    out << (i % kBytesPerLine == 0 ? "\n    " : " ") << byte << ",";
  }
  out << "\n};\n\n}  // namespace\n\n"
      << "std::span<const AtlasGlyph> AtlasGlyphs() {\n  return kGlyphs;\n}\n\n"
      << "std::span<const std::uint8_t> AtlasBits() {\n  return kBits;\n}\n\n"
      << "}  // namespace kit\n";
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: minigame-web-atlas OUT.cpp\n");
    return 2;
  }
  const std::optional<kit::FontFace> face = kit::FindFontFace(kit::kGameCharacters);
  if (!face) {
    return Fail("no installed font has all the game's glyphs; install fonts-ipafont-gothic");
  }
  if (TTF_Init() != 0) {
    return Fail(std::string("cannot start SDL_ttf: ") + SDL_GetError());
  }
  kit::SharedFont font;
  font.font = TTF_OpenFontIndex(face->file.c_str(), kOpeningSizePx, face->index);
  if (font.font == nullptr) {
    return Fail("cannot read " + face->file + ": " + SDL_GetError());
  }
  font.sizePx = kOpeningSizePx;
  TTF_SetFontKerning(font.font, 0);

  std::set<char32_t> characters;
  for (std::string_view rest = kit::kGameCharacters; !rest.empty();) {
    characters.insert(kit::PopCodePoint(rest));
  }
  // In order, so that the entries are sorted by size, then code point.
  const std::set<int> sizes(kit::kGameFontSizesPx.begin(), kit::kGameFontSizesPx.end());
  std::vector<Entry> entries;
  std::vector<bool> bits;
  for (int sizePx : sizes) {
    for (char32_t c : characters) {
      const kit::RasterisedGlyph glyph = kit::RasteriseGlyph(font, sizePx, c);
      Entry entry{sizePx, c, glyph.offsetX, glyph.offsetY, glyph.advance, 0, 0, bits.size()};
      if (glyph.bitmap) {
        entry.width = glyph.ink.w;
        entry.height = glyph.ink.h;
        AppendInk(glyph, bits);
      }
      entries.push_back(entry);
    }
  }
  TTF_CloseFont(font.font);
  TTF_Quit();
  if (!Write(argv[1], *face, entries, bits)) {
    return Fail(std::string("cannot write ") + argv[1]);
  }
  std::printf("%s\t%s\n", face->family.c_str(), face->file.c_str());
  return 0;
}
