// The page's speed: full speed, or a slower one the player chose with the
// page's speed control, which changes it while the game runs and keeps the
// choice for the next visit, as the language's is kept.
#include "platform/web/speed.h"

#include <emscripten.h>

#include <array>
#include <string>
#include <string_view>

#include "platform/core/driver.h"
#include "platform/web/browser.h"

namespace {

constexpr std::string_view kStorageKey = MINIGAME_APP_ID ".speed";

// What the control offers, full speed first: steps a player tells apart.
constexpr std::array<std::string_view, 3> kOffered{"100", "75", "50"};

}  // namespace

namespace kit::browser {

void TakePagesSpeed() {
  const std::string kept = Kept(kStorageKey);
  int shown = 0;
  for (std::size_t i = 0; i < kOffered.size(); ++i) {
    if (kOffered[i] == kept && SetSpeed(kept)) {
      shown = static_cast<int>(i);
    }
  }
  OfferSpeeds(kOffered, shown);
}

}  // namespace kit::browser

// A speed control's change, with the index of the speed it chose among
// those offered.
extern "C" EMSCRIPTEN_KEEPALIVE void kit_web_choose_speed(int index) {
  if (index >= 0 && static_cast<std::size_t>(index) < kOffered.size() &&
      kit::SetSpeed(kOffered[index])) {
    kit::browser::Keep(kStorageKey, kOffered[index]);
  }
}
