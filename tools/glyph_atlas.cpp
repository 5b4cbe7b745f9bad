// Writes the glyph atlas as a C++ source: every character of the game's
// texts and of their translations at every size the game draws, rasterised
// by SDL_ttf from the font file without anti-aliasing, its ink kept as runs
// along its rows, and laid out as SDL_ttf lays out a string without kerning.
// Run when the program is built; the running game draws from what it wrote
// and needs no font.
//
//   minigame-atlas FONT_FILE OUT.cpp GAME_SOURCE...
//
// The characters are those of every string literal of the game's sources
// (the texts as the game draws them in Japanese, and the symbols), those of
// every translation compiled into this tool (platform/core/translation.h),
// and printable ASCII, which holds the digits and minus sign that the
// formats print and the letters of any Latin text.
#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/draw/utf8.h"
#include "platform/core/translation.h"
#include "shared/font_sizes.h"

namespace {

// The font is opened at this size and switched to each size to rasterise.
constexpr int kOpeningSizePx = 16;
constexpr int kRunsPerLine = 8;

struct SurfaceFree {
  void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceFree>;

struct Entry {
  int sizePx;
  char32_t codePoint;
  int offsetX;  // from the pen position to the left edge of the ink
  int offsetY;  // from the top of the text's cell to the top of the ink
  int advance;
  int width;  // of the ink; 0 for a glyph without ink
  int height;
  std::size_t firstRun;
  std::size_t runCount;
};

// A run of ink along a row, from the ink's top-left corner.
struct Run {
  int x;
  int y;
  int length;
};

// The largest value a run's fields hold (see AtlasRun).
constexpr int kLargestRunField = 255;

constexpr char32_t kFirstPrintableAscii = U' ';
constexpr char32_t kLastPrintableAscii = U'~';

int Fail(const std::string& why) {
  std::fprintf(stderr, "minigame-atlas: %s\n", why.c_str());
  return 1;
}

// The smallest rectangle holding every opaque pixel of an ARGB8888 bitmap;
// nothing for a bitmap without one.
std::optional<SDL_Rect> InkOf(const SDL_Surface& bitmap) {
  int left = bitmap.w;
  int right = -1;
  int top = bitmap.h;
  int bottom = -1;
  for (int y = 0; y < bitmap.h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(bitmap.pixels) +
                                                      y * bitmap.pitch);
    for (int x = 0; x < bitmap.w; ++x) {
      if ((row[x] >> 24) != 0) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  if (right < 0) {
    return std::nullopt;
  }
  return SDL_Rect{left, top, right - left + 1, bottom - top + 1};
}

// Rasterises one character at the size: its place and advance in the
// entry, its ink appended to runs.
bool Rasterise(TTF_Font* font, int sizePx, char32_t codePoint, Entry& entry,
               std::vector<Run>& runs) {
  int minX = 0;
  int maxX = 0;
  int minY = 0;
  int maxY = 0;
  entry = Entry{sizePx, codePoint, 0, 0, 0, 0, 0, runs.size(), 0};
  if (TTF_SetFontSize(font, sizePx) != 0 ||
      TTF_GlyphMetrics32(font, codePoint, &minX, &maxX, &minY, &maxY, &entry.advance) != 0) {
    return false;
  }
  SurfacePtr solid(TTF_RenderGlyph32_Solid(font, codePoint, SDL_Color{255, 255, 255, 255}));
  if (!solid) {
    return false;
  }
  // The solid bitmap has one colour on a colour-keyed background; the
  // conversion keeps the key as alpha 0, so the glyph's pixels are opaque
  // and the rest transparent.
  SurfacePtr argb(SDL_ConvertSurfaceFormat(solid.get(), SDL_PIXELFORMAT_ARGB8888, 0));
  if (!argb) {
    return false;
  }
  const std::optional<SDL_Rect> ink = InkOf(*argb);
  if (!ink) {
    return true;  // a space
  }
  // SDL_ttf lays a glyph with a negative left bearing out left of the pen.
  entry.offsetX = std::min(minX, 0) + ink->x;
  entry.offsetY = ink->y;
  entry.width = ink->w;
  entry.height = ink->h;
  if (ink->w > kLargestRunField || ink->h > kLargestRunField) {
    return false;
  }
  for (int y = 0; y < ink->h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) +
                                                      (ink->y + y) * argb->pitch) +
                      ink->x;
    for (int x = 0; x < ink->w;) {
      if ((row[x] >> 24) == 0) {
        ++x;
        continue;
      }
      const int start = x;
      while (x < ink->w && (row[x] >> 24) != 0) {
        ++x;
      }
      runs.push_back(Run{start, y, x - start});
    }
  }
  entry.runCount = runs.size() - entry.firstRun;
  return true;
}

bool Write(const std::string& path, const std::string& fontFile, const std::vector<Entry>& entries,
           const std::vector<Run>& runs) {
  std::ofstream out(path);
  out << "// Written by minigame-atlas from " << fontFile << ": do not edit.\n"
      << "#include \"platform/core/draw/glyph_atlas.h\"\n\nnamespace kit {\nnamespace {\n\n"
      << "constexpr AtlasGlyph kGlyphs[] = {\n";
  for (const Entry& e : entries) {
    out << "    {" << e.sizePx << ", 0x" << std::hex << static_cast<unsigned>(e.codePoint)
        << std::dec << ", " << e.offsetX << ", " << e.offsetY << ", " << e.advance << ", "
        << e.width << ", " << e.height << ", " << e.firstRun << ", " << e.runCount << "},\n";
  }
  out << "};\n\nconstexpr AtlasRun kRuns[] = {";
  for (std::size_t i = 0; i < runs.size(); ++i) {
    out << (i % kRunsPerLine == 0 ? "\n    " : " ") << "{" << runs[i].x << ", " << runs[i].y << ", "
        << runs[i].length << "},";
  }
  out << "\n};\n\n}  // namespace\n\n"
      << "std::span<const AtlasGlyph> AtlasGlyphs() {\n  return kGlyphs;\n}\n\n"
      << "std::span<const AtlasRun> AtlasRuns() {\n  return kRuns;\n}\n\n"
      << "}  // namespace kit\n";
  out.close();
  return static_cast<bool>(out);
}

void AddCharacters(std::string_view text, std::set<char32_t>& characters) {
  while (!text.empty()) {
    characters.insert(kit::PopCodePoint(text));
  }
}

// Adds the characters of every string literal of a C++ source; comments and
// character literals are passed over. An escape stands for the character
// after its backslash, which the game's texts never need.
void AddCharactersOfLiterals(std::string_view source, std::set<char32_t>& characters) {
  std::string literal;
  for (std::size_t i = 0; i < source.size(); ++i) {
    if (source.substr(i, 2) == "//") {
      i = std::min(source.find('\n', i), source.size());
    } else if (source.substr(i, 2) == "/*") {
      i = std::min(source.find("*/", i + 2), source.size()) + 1;
    } else if (source[i] == '"' || source[i] == '\'') {
      const char quote = source[i];
      literal.clear();
      for (++i; i < source.size() && source[i] != quote; ++i) {
        if (source[i] == '\\' && i + 1 < source.size()) {
          ++i;
        }
        literal += source[i];
      }
      if (quote == '"') {
        AddCharacters(literal, characters);
      }
    }
  }
}

std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  if (!file) {
    return std::nullopt;
  }
  return text.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: minigame-atlas FONT_FILE OUT.cpp GAME_SOURCE...\n");
    return 2;
  }
  std::set<char32_t> characters;
  for (char32_t c = kFirstPrintableAscii; c <= kLastPrintableAscii; ++c) {
    characters.insert(c);
  }
  for (int i = 3; i < argc; ++i) {
    const std::optional<std::string> source = ReadFile(argv[i]);
    if (!source) {
      return Fail(std::string("cannot read ") + argv[i]);
    }
    AddCharactersOfLiterals(*source, characters);
  }
  for (const kit::Translation& translation : kit::Translations()) {
    for (const kit::TranslatedText& text : translation.texts) {
      AddCharacters(text.original, characters);
      AddCharacters(text.translated, characters);
    }
  }
  const std::string fontFile = argv[1];
  if (TTF_Init() != 0) {
    return Fail(std::string("cannot start SDL_ttf: ") + SDL_GetError());
  }
  TTF_Font* font = TTF_OpenFont(fontFile.c_str(), kOpeningSizePx);
  if (font == nullptr) {
    return Fail("cannot read the font " + fontFile + ": " + SDL_GetError());
  }
  TTF_SetFontKerning(font, 0);

  // In order, so that the entries are sorted by size, then code point.
  const std::set<int> sizes(kGameFontSizesPx.begin(), kGameFontSizesPx.end());
  std::vector<Entry> entries;
  std::vector<Run> runs;
  for (int sizePx : sizes) {
    for (char32_t c : characters) {
      Entry entry{};
      if (!Rasterise(font, sizePx, c, entry, runs)) {
        return Fail("the font " + fontFile + " cannot draw U+" + std::to_string(c) + " at " +
                    std::to_string(sizePx) + " px: " + SDL_GetError());
      }
      entries.push_back(entry);
    }
  }
  TTF_CloseFont(font);
  TTF_Quit();
  if (!Write(argv[2], fontFile, entries, runs)) {
    return Fail(std::string("cannot write ") + argv[2]);
  }
  return 0;
}
