// The real program in its real window, stopping at chosen frames so that a
// test can look at the window from outside: the game on the Windows kit,
// driven by a key script instead of a player, without waiting between
// frames.
//
//   minigame-frames [--seed N] [--language LANG] KEYS DIR NAME@FRAME...
//
// Once FRAME (frame 0 is the first) is in the window, it writes the file
// DIR/NAME.shown and waits, the window as it is, until that file is gone;
// then it goes on. The random numbers come from the seed (1 unless given),
// as for minigame-snapshot, so the same script gives the same pictures.
//
// A frame is known to be in the window when the next one is about to be
// shown: by then the window's messages of the next frame have been handled,
// and the window has been told about everything drawn in it before.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "key_script.h"
#include "platform/core/driver.h"
#include "platform/game_kit.h"

namespace {

using namespace std::chrono_literals;

// How long a test may look at one frame.
constexpr auto kLookLimit = 60s;
constexpr auto kPollInterval = 1ms;

// Says the frame is shown and waits for the file to go; false if it stays.
bool StopAt(const std::filesystem::path& shown, int frame) {
  std::ofstream(shown) << frame << '\n';
  const auto end = std::chrono::steady_clock::now() + kLookLimit;
  while (std::filesystem::exists(shown)) {
    if (std::chrono::steady_clock::now() >= end) {
      return false;
    }
    std::this_thread::sleep_for(kPollInterval);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<keyscript::SnapshotRequest> request =
      keyscript::ReadSnapshotRequest({"minigame-frames", "DIR"}, argc, argv);
  if (!request) {
    return 2;
  }
  const std::map<int, std::string>& pictures = request->pictures;
  const keyscript::KeyChanges& script = request->script;
  const std::filesystem::path dir = request->outDir;

  kit::FixRandomSeed(request->seed);
  kit::SetLanguage(request->language);
  kit::SetPacing(false);
  // A lock of its own, so that a game being played does not stop it.
  kit::SetInstanceLockName("minigame-frames");
  bool looked = true;
  kit::SetFrameHooks({
      .beforeEvents = kit::PlayKeys(pictures.rbegin()->first + 1,
                                    [&](int frame) { return keyscript::KeysAt(script, frame); }),
      .beforePresent =
          [&](int frame) {
            const auto picture = pictures.find(frame - 1);
            if (picture != pictures.end() &&
                !StopAt(dir / (picture->second + ".shown"), picture->first)) {
              std::fprintf(stderr, "minigame-frames: nobody looked at %s\n",
                           picture->second.c_str());
              looked = false;
              kit::RequestClose();
            }
          },
      .afterPresent = nullptr,
  });
  WinMain(nullptr, nullptr, nullptr, 0);
  return kit::ExitStatus() != 0 || !looked ? 1 : 0;
}
