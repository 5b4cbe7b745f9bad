// Replays in the page, for the page's entry (main.cpp): a link whose
// address holds a replay after its # plays that replay, and the game
// played here is offered as such a link (replay.js).
#pragma once

#include <optional>
#include <string>

namespace kit::browser {

// Reads the replay the page's address holds, if any, and has the next
// session play it; the page then says a shared game plays. Gives the
// replay's language, which the page then shows. An address that holds
// no replay the kit can play is told on the console and in the page, and
// the player plays, as without one; the page then offers the game played
// as a link.
std::optional<std::string> TakeSharedReplay();

}  // namespace kit::browser
