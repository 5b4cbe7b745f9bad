/*
 * Picks which language's table the program draws from, and looks the game's texts up in it.
 * Language tags, whether a list or the locale's variables, end in LanguageOfTag, which answers
 * with a code from the program's own list or an empty view. FindTranslation turns a code into its
 * table, and Translated searches that table on each text call. Nothing here keeps state.
 */
#include "platform/core/translation.h"

#include <algorithm>

#include "platform/core/draw/utf8.h"

namespace kit {
namespace {

// The code points of Japanese writing, first and last of each range.
struct CodePointRange {
  char32_t first;
  char32_t last;
};
// Both ends count as inside. The katakana rows skip U+30FB, the middle dot, since punctuation
// alone does not make a text Japanese.
constexpr CodePointRange kJapaneseWriting[] = {
    {U'\u3005', U'\u3005'},  // the kanji repetition mark
    {U'\u3041', U'\u3096'},  // hiragana
    {U'\u30A1', U'\u30FA'},  // katakana
    {U'\u30FC', U'\u30FC'},  // the katakana long vowel mark
    {U'\u3400', U'\u4DBF'},  // kanji, extension A
    {U'\u4E00', U'\u9FFF'},  // kanji
    {U'\uFF66', U'\uFF9F'},  // half-width katakana, without the middle dot before them
};

// A tag's character as the comparison of tags takes it: letters in lower
// case, "_" as "-".
char Folded(char c) {
  // Folds ASCII letters only, so the result does not hang on the C locale as tolower's would.
  return c == '_' ? '-' : static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
}

// The sizes are compared first because std::equal is given no end for b and would read past a
// shorter one.
bool SameTag(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Folded(x) == Folded(y); });
}

}  // namespace

// The match is exact, so "EN" finds nothing here; LanguageOfTag gives the spelling to pass.
const Translation* FindTranslation(std::string_view code) {
  const std::span<const Translation> all = Translations();
  const auto found =
      std::find_if(all.begin(), all.end(), [&](const Translation& t) { return t.code == code; });
  return found == all.end() ? nullptr : &*found;
}

std::vector<std::string_view> LanguageCodes() {
  std::vector<std::string_view> codes{kGameLanguage};
  for (const Translation& translation : Translations()) {
    codes.push_back(translation.code);
  }
  return codes;
}

std::string_view LanguageOfTag(std::string_view tag) {
  // A page may ask again in every frame: nothing here allocates.
  const auto known = [](std::string_view asked) {
    if (SameTag(asked, kGameLanguage)) {
      return kGameLanguage;
    }
    for (const Translation& translation : Translations()) {
      if (SameTag(asked, translation.code)) {
        return translation.code;
      }
    }
    return std::string_view{};
  };
  if (const std::string_view whole = known(tag); !whole.empty()) {
    return whole;
  }
  // Cuts at the first separator, so a tag of three parts such as "en-Latn-GB" goes straight to
  // "en", without trying "en-Latn".
  const std::size_t subtag = tag.find_first_of("-_");
  return subtag != std::string_view::npos ? known(tag.substr(0, subtag)) : std::string_view{};
}

std::string_view FirstLanguageAmong(std::span<const std::string_view> tags) {
  for (std::string_view tag : tags) {
    if (const std::string_view code = LanguageOfTag(tag); !code.empty()) {
      return code;
    }
  }
  return {};
}

std::string_view LanguageOfLocale(const char* (*variable)(const char* name)) {
  const auto set = [variable](const char* name) {
    const char* value = variable(name);
    return value != nullptr ? std::string_view(value) : std::string_view{};
  };
  std::string_view locale;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (locale = set(name); !locale.empty()) {
      break;
    }
  }
  if (locale.empty() || locale == "C" || locale == "POSIX") {
    return {};
  }
  std::vector<std::string_view> wanted;
  for (std::string_view list = set("LANGUAGE"); !list.empty();) {
    // Without a colon, find gives npos and substr takes the whole rest. "fr:en" yields "fr", then
    // "en", and the list is then empty.
    const std::size_t colon = list.find(':');
    wanted.push_back(list.substr(0, colon));
    list = colon == std::string_view::npos ? std::string_view{} : list.substr(colon + 1);
  }
  // language[_territory][.codeset][@modifier]
  wanted.push_back(locale.substr(0, locale.find_first_of(".@")));
  return FirstLanguageAmong(wanted);
}

const char* Translated(const Translation* language, const char* text) {
  if (language == nullptr || text == nullptr) {
    return text;
  }
  const std::string_view key = text;
  // lower_bound gives the first entry not less than the key, perhaps a different text, hence the
  // equality check below. It relies on the order SortedByOriginal checks.
  const auto found = std::lower_bound(
      language->texts.begin(), language->texts.end(), key,
      [](const TranslatedText& entry, std::string_view wanted) { return entry.original < wanted; });
  return found != language->texts.end() && found->original == key ? found->translated : text;
}

bool NeedsTranslation(std::string_view text) {
  while (!text.empty()) {
    // PopCodePoint also takes the character off the front of text, which is what ends the loop.
    const char32_t c = PopCodePoint(text);
    for (const CodePointRange& range : kJapaneseWriting) {
      if (c >= range.first && c <= range.last) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace kit
