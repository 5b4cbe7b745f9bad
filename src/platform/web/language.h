// The page's language, for the page's entry (main.cpp).
#pragma once

namespace kit::browser {

// Sets the kit's language to the one the page asks for (see
// WantedLanguage in browser.h), or to the game's own where the program has
// no such language, and offers the page's language buttons every language.
void TakePagesLanguage();

}  // namespace kit::browser
