/*
 * Sorts the installed faces by closeness to a pattern and walks that list up to twice, first for
 * fixed-width cells, then for any spacing. The first scalable face whose character set includes
 * the required characters wins. Its file, index and family are copied into a FontFace before the
 * font set that owns the strings is destroyed.
 */
#include "platform/sdl/font_lookup.h"

#include <fontconfig/fontconfig.h>

#include "platform/common/utf8.h"

namespace kit {

namespace {

bool FixedWidthCells(FcPattern* font) {
  int spacing = FC_PROPORTIONAL;
  // A face that states no spacing counts as not fixed-width, so it can be chosen in the second
  // pass alone.
  return FcPatternGetInteger(font, FC_SPACING, 0, &spacing) == FcResultMatch &&
         (spacing == FC_MONO || spacing == FC_DUAL);
}

bool Scalable(FcPattern* font) {
  FcBool scalable = FcFalse;
  return FcPatternGetBool(font, FC_SCALABLE, 0, &scalable) == FcResultMatch && scalable;
}

bool Covers(FcPattern* font, const FcCharSet* required) {
  FcCharSet* chars = nullptr;
  // The pattern keeps ownership of chars, so nothing is freed here. An empty required set is a
  // subset of any other.
  return FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) == FcResultMatch &&
         FcCharSetIsSubset(required, chars);
}

FontFace FaceOf(FcPattern* font) {
  FontFace face;
  FcChar8* file = nullptr;
  if (FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch) {
    face.file = reinterpret_cast<const char*>(file);
  }
  FcPatternGetInteger(font, FC_INDEX, 0, &face.index);
  FcChar8* family = nullptr;
  if (FcPatternGetString(font, FC_FAMILY, 0, &family) == FcResultMatch) {
    face.family = reinterpret_cast<const char*>(family);
  }
  return face;
}

}  // namespace

std::optional<FontFace> FindFontFace(std::string_view required) {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) {
    return std::nullopt;
  }
  FcCharSet* wanted = FcCharSetCreate();
  for (std::string_view rest = required; !rest.empty();) {
    FcCharSetAddChar(wanted, PopCodePoint(rest));
  }

  // IPAGothic is the Japanese gothic with half- and full-width cells that
  // Debian ships; the sort puts it first where it is installed and other
  // Japanese faces next.
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("IPAGothic:lang=ja"));
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("monospace"));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  // Trimming is off: with it on, fontconfig would drop faces that add no characters beyond the
  // earlier ones, and a face covering everything could go missing.
  FcFontSet* sorted = FcFontSort(config, pattern, FcFalse, nullptr, &result);

  FontFace choice;
  if (sorted != nullptr) {
    for (bool wantFixedWidth : {true, false}) {
      // A filled choice.file ends this loop and keeps the second pass from starting; a face
      // without a file name leaves it empty, so the search goes on.
      for (int i = 0; i < sorted->nfont && choice.file.empty(); ++i) {
        FcPattern* font = sorted->fonts[i];
        if (Scalable(font) && Covers(font, wanted) && (!wantFixedWidth || FixedWidthCells(font))) {
          choice = FaceOf(font);
        }
      }
    }
    FcFontSetDestroy(sorted);
  }
  FcPatternDestroy(pattern);
  FcCharSetDestroy(wanted);
  FcConfigDestroy(config);
  if (choice.file.empty()) {
    return std::nullopt;
  }
  return choice;
}

}  // namespace kit
