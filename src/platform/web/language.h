// The page's language, for the page's entry (main.cpp).
#pragma once

#include <string_view>

namespace kit::browser {

// Sets the kit's language to the one the page asks for (see
// WantedLanguage in browser.h), or to the game's own where the program has
// no such language, and offers the page's language buttons every language.
void TakePagesLanguage();

// Offers the page's language buttons every language, the one of the code
// given shown: the language the kit already plays in (a replay's).
void ShowPagesLanguage(std::string_view code);

}  // namespace kit::browser
