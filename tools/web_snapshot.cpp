// The web kit's counterpart of minigame-snapshot, for the test that the
// browser shows the desktop's pixels: the game on the web kit, driven by a
// key script through the page's own key events, unpaced, with a fixed seed.
// Built only into the test page; the shipped page has no way to fix the
// seed or feed keys.
//
//   Module.arguments = [--seed N] [--language LANG] KEYS NAME@FRAME...
//
// (KEYS a file in the page's memory file system) keeps the canvas as it is
// shown at the end of FRAME in Module.shownFrames[NAME], and sets
// Module.snapshotStatus once done: 0 for success, 1 when the kit failed.
#include <emscripten.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "key_script.h"
#include "platform/core/driver.h"
#include "platform/core/translation.h"
#include "platform/game_kit.h"
#include "platform/web/browser.h"

EM_JS(void, web_snapshot_finish, (int status), { Module.snapshotStatus = status; });

namespace {

void Finish(int status) {
  web_snapshot_finish(status);
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<keyscript::SnapshotRequest> request =
      keyscript::ReadSnapshotRequest({"minigame-web-snapshot"}, argc, argv);
  if (!request) {
    Finish(2);
    return 2;
  }
  const std::map<int, std::string>& pictures = request->pictures;
  const keyscript::KeyChanges& script = request->script;
  const unsigned seed = request->seed;
  const int lastFrame = pictures.rbegin()->first;

  kit::FixRandomSeed(seed);
  kit::SetLanguage(request->language);
  // The page around the game in its language too, as the shipped page's.
  const std::vector<std::string_view> codes = kit::LanguageCodes();
  const std::string_view code = kit::LanguageOfTag(request->language);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (codes[i] == code) {
      kit::browser::OfferLanguages(codes, static_cast<int>(i));
    }
  }
  kit::SetPacing(false);
  kit::SetFrameHooks({
      .beforeEvents =
          kit::PlayKeys(lastFrame, [&](int frame) { return keyscript::KeysAt(script, frame); }),
      .beforePresent = nullptr,
      .afterPresent =
          [&](int frame) {
            const auto picture = pictures.find(frame);
            if (picture != pictures.end()) {
              kit::browser::KeepShownFrame(picture->second);
            }
          },
  });
  WinMain(nullptr, nullptr, nullptr, 0);
  Finish(kit::ExitStatus());
  return kit::ExitStatus();
}
