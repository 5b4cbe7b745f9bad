// The game's texts in other languages: gettext's way, with the game's own
// Japanese text as the key. The game draws its Japanese literals as they
// stand; the kit's text calls look each one (DrawString's text,
// DrawFormatString's format) up in the chosen language's table and draw the
// translation in its place. Japanese, the game's own language, has no table.
//
// The tables are made when the program is built, from the translators'
// files po/LANG.po (tools/translations.cpp), and compiled in: nothing is
// read while the game runs, and every platform has the same ones. A
// translation keeps the printf conversions of its key, in order; the build
// refuses one that does not, since DrawFormatString formats the translation
// with the game's arguments.
//
// Which texts a translation must hold: every text written in Japanese (one
// that holds a kana or a kanji: NeedsTranslation). A text of Latin letters,
// digits and symbols only ("GAME OVER!", "SCORE:%d", "+10", the falling
// symbols, the credit) is drawn as it stands in every language, so it has no
// entry. A test draws every screen in every language and holds the tables to
// this.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace kit {

// The game's own language, which every other is translated from.
inline constexpr std::string_view kGameLanguage = "ja";

struct TranslatedText {
  std::string_view original;  // the game's text, as it passes it
  const char* translated;     // ends in a NUL, for DrawFormatString's formatting
};

struct Translation {
  std::string_view code;                  // the po file's name: "en" for po/en.po
  std::span<const TranslatedText> texts;  // sorted by original, byte by byte
};

// Whether the texts are in the order their look-up needs: by original,
// byte by byte, each once. Every table the build writes is checked by it as
// it compiles.
constexpr bool SortedByOriginal(std::span<const TranslatedText> texts) {
  for (std::size_t i = 1; i < texts.size(); ++i) {
    if (!(texts[i - 1].original < texts[i].original)) {
      return false;
    }
  }
  return true;
}

// Every language the build has a table for, ordered by code. Defined by the
// source the translations tool writes.
std::span<const Translation> Translations();

// The table of a language; null for the game's own and for one the build has
// no table for.
const Translation* FindTranslation(std::string_view code);

// The game's language first, then those of Translations().
std::vector<std::string_view> LanguageCodes();

// The code among LanguageCodes() that a language tag asks for, read as a
// language tag is: without regard to case, "_" standing for "-", and a tag
// with a region or a script the program has no table for falling back to
// its language ("EN", "en-US" and "en_GB" all ask for "en"). Empty for a
// language the program has not.
std::string_view LanguageOfTag(std::string_view tag);

// The code of the first of the player's languages, most wanted first, that
// the program has (see LanguageOfTag); empty where it has none of them, and
// the game's own language is drawn.
std::string_view FirstLanguageAmong(std::span<const std::string_view> tags);

// The language the locale asks for, by gettext's rules, where variable
// gives an environment variable's value (null where it is unset): the
// locale is the first of LC_ALL, LC_MESSAGES and LANG that is set and not
// empty; unless it is "C" or "POSIX" (or none is set, which is "C"),
// LANGUAGE, a list of languages joined by colons, comes first, and the
// first of them the program has wins; after them the locale's language,
// without its codeset and modifier ("en_GB.UTF-8@euro" asks for "en").
// Empty where the program has none of them.
std::string_view LanguageOfLocale(const char* (*variable)(const char* name));

// What to draw in place of the game's text: its translation, or the text
// itself where the language (null: the game's own) has none for it.
const char* Translated(const Translation* language, const char* text);

// Whether the text is written in Japanese: it holds a kana or a kanji.
// Punctuation, full-width or not, does not count.
bool NeedsTranslation(std::string_view text);

}  // namespace kit
