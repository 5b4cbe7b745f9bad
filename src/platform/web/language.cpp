// The page's language: the one it asks for (the address's ?lang=, or the
// choice kept from an earlier visit, or else the first of the browser's
// languages that the program has), the game's own Japanese where it asks
// for none the program has; and the page's language buttons, which switch
// the language while the game runs and keep the choice for the next visit.
//
// The choice is kept under a key of the game's own, its app id: a game
// portal serves many games from one origin, which share its storage.
#include "platform/web/language.h"

#include <emscripten.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/core/driver.h"
#include "platform/core/translation.h"
#include "platform/web/browser.h"

namespace {

constexpr std::string_view kStorageKey = MINIGAME_APP_ID ".language";

// The code's place among the codes; the game's own, the first, for a
// language the program has not.
int IndexOf(const std::vector<std::string_view>& codes, std::string_view code) {
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] == code) {
      return static_cast<int>(i);
    }
  }
  return 0;
}

}  // namespace

namespace kit::browser {

void TakePagesLanguage() {
  const std::string tags = WantedLanguages(kStorageKey);
  std::vector<std::string_view> each;
  for (std::size_t at = 0; at <= tags.size();) {
    const std::size_t space = std::min(tags.find(' ', at), tags.size());
    each.push_back(std::string_view(tags).substr(at, space - at));
    at = space + 1;
  }
  const std::string_view wanted = FirstLanguageAmong(each);
  const std::vector<std::string_view> codes = LanguageCodes();
  SetLanguage(codes[IndexOf(codes, wanted)]);
  ShowPagesLanguage(wanted);
}

void ShowPagesLanguage(std::string_view code) {
  const std::vector<std::string_view> codes = LanguageCodes();
  OfferLanguages(codes, IndexOf(codes, code));
}

}  // namespace kit::browser

// A language button's click, with the index of the language it chose among
// those offered.
extern "C" EMSCRIPTEN_KEEPALIVE void kit_web_choose_language(int index) {
  const std::vector<std::string_view> codes = kit::LanguageCodes();
  if (index >= 0 && static_cast<std::size_t>(index) < codes.size() &&
      kit::SetLanguage(codes[index])) {
    kit::browser::Keep(kStorageKey, codes[index]);
  }
}
