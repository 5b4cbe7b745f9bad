// Replays in the page. The page's script reads the address's fragment
// (replay.js): the replay's text, compressed and in base64url, which never
// reaches the server. The kit reads the text as it reads a replay file,
// and plays it in place of the player's keys. Without one, every run is
// recorded (driver.h's ReplaySoFar), and the page asks for the run so far
// when the player shares it.
#include "platform/web/replay.h"

#include <emscripten.h>

#include <string_view>
#include <utility>

#include "platform/core/driver.h"
#include "platform/core/for_hosts.h"
#include "platform/core/replay.h"
#include "platform/web/browser.h"

namespace kit::browser {
namespace {

// The player plays after all: said on the console and in the page.
void Refuse(std::string_view why) {
  Notice("the link's replay is not played: " + std::string(why));
  ShowReplay(ReplayShown::kRefused, why);
}

}  // namespace

std::optional<std::string> TakeSharedReplay() {
  std::string text;
  const LinkedReplay linked = ReadLinkedReplay(kMostReplayBytes, text);
  if (linked == LinkedReplay::kRefused) {
    Refuse(text);
  }
  if (linked != LinkedReplay::kTaken) {
    OfferSharing();
    return std::nullopt;
  }
  std::string error;
  std::optional<Replay> replay = ReadReplay(text, &error);
  if (!replay) {
    Refuse(error);
    OfferSharing();
    return std::nullopt;
  }
  std::string language = replay->language;
  PlayReplay(std::move(replay));
  ShowReplay(ReplayShown::kPlaying, {});
  return language;
}

}  // namespace kit::browser

// The run so far as a replay's text, for the page's share button; it holds
// until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* kit_web_replay_so_far() {
  static std::string text;
  text = kit::ReplaySoFar();
  return text.c_str();
}
