// Renders chosen frames of the real program to BMP files: the game on the
// SDL kit, driven by a key script instead of a player, without waiting for
// the display between frames.
//
//   minigame-snapshot [--seed N] [--language LANG] KEYS OUT_DIR NAME@FRAME...
//
// writes OUT_DIR/NAME.bmp with the window as it is shown at the end of
// FRAME (frame 0 is the first), in the language given (Japanese unless
// given), and OUT_DIR/NAME.texts with the texts the frame drew, one a line. The random numbers come
// from the seed (1 unless given), so the same script gives the same pictures.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include <unistd.h>

#include "key_script.h"
#include "platform/core/driver.h"
#include "platform/game_kit.h"

int main(int argc, char** argv) {
  const std::optional<keyscript::SnapshotRequest> request =
      keyscript::ReadSnapshotRequest({"minigame-snapshot", "OUT_DIR"}, argc, argv);
  if (!request) {
    return 2;
  }
  const std::string& outDir = request->outDir;
  const std::map<int, std::string>& pictures = request->pictures;
  const keyscript::KeyChanges& script = request->script;
  const unsigned seed = request->seed;
  const int lastFrame = pictures.rbegin()->first;

  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  kit::FixRandomSeed(seed);
  kit::SetLanguage(request->language);
  kit::SetPacing(false);
  // A lock of its own, so that a game being played does not stop it.
  kit::SetInstanceLockName("minigame-snapshot-" + std::to_string(getpid()));
  bool saved = true;
  kit::SetFrameHooks({
      .beforeEvents =
          kit::PlayKeys(lastFrame, [&](int frame) { return keyscript::KeysAt(script, frame); }),
      .beforePresent =
          [&](int frame) {
            const auto picture = pictures.find(frame);
            if (picture != pictures.end()) {
              const std::string path = outDir + "/" + picture->second + ".bmp";
              if (!kit::SaveBackBuffer(path)) {
                std::fprintf(stderr, "minigame-snapshot: cannot write %s\n", path.c_str());
                saved = false;
              }
              std::ofstream texts(outDir + "/" + picture->second + ".texts");
              for (const std::string& text : kit::TextsSoFar()) {
                texts << text << '\n';
              }
            }
          },
      .afterPresent = nullptr,
  });
  WinMain(nullptr, nullptr, nullptr, 0);
  return kit::ExitStatus() != 0 || !saved ? 1 : 0;
}
