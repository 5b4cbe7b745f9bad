// The whole program for a long time under random keys: every rule holds in
// every frame. MINIGAME_SOAK_FRAMES sets the length (a million frames, about
// four and a half hours of play, unless set).
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "invariants.h"
#include "support.h"

namespace {

constexpr int kUsedKeys[] = {kScanEscape, kScanReturn, kScanUp, kScanDown, kScanLeft, kScanRight};

// Keys like a player's, and worse: mostly the keys the screens use, held for
// long stretches, now and then a burst of every key at once.
class RandomPlayer {
 public:
  explicit RandomPlayer(unsigned seed) : random_(seed) {}

  void Keys(char* keys) {
    if (framesLeft_ == 0) {
      held_.fill(0);
      const int kind = Pick(100);
      if (kind < 70) {  // a few of the game's keys
        for (int n = Pick(3); n >= 0; --n) {
          held_[kUsedKeys[Pick(6)]] = 1;
        }
      } else if (kind < 85) {  // nothing
      } else if (kind < 95) {  // any key
        held_[Pick(256)] = 1;
      } else {  // everything at once
        held_.fill(1);
      }
      // Mostly taps and short holds, sometimes minutes.
      framesLeft_ = Pick(10) == 0 ? 1 + Pick(20000) : 1 + Pick(40);
    }
    --framesLeft_;
    std::copy(held_.begin(), held_.end(), keys);
  }

  // Half of the falls aimed at the star's column as it stands, so that
  // catches of every kind happen often.
  int Rand(int max) {
    if (max == 18 && Pick(2) == 0) {
      return game.playerX / kColumnWidthPx - 1;
    }
    return Pick(max + 1);
  }

 private:
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

  std::mt19937 random_;
  std::array<char, 256> held_{};
  int framesLeft_ = 0;
};

long long SoakFrames() {
  const char* asked = std::getenv("MINIGAME_SOAK_FRAMES");
  return asked != nullptr ? std::atoll(asked) : 1'000'000;
}

TEST(Soak, EveryRuleHoldsInEveryFrameUnderRandomKeys) {
  const long long frames = SoakFrames();
  support::ResetProgram();
  RandomPlayer player(20261216);
  recording::Script script;
  script.record = false;
  script.digest = false;
  script.keys = [&](int, char* keys) { player.Keys(keys); };
  script.rand = [&](int max) { return player.Rand(max); };
  long long broken = 0;
  long long catches = 0;
  long long games = 0;
  invariants::CheckEveryFrame(
      script, [&](int frame, const invariants::Snapshot& before, const invariants::Snapshot& after,
                  const std::string& what) {
        if (!what.empty() && ++broken <= 5) {
          ADD_FAILURE() << "frame " << frame << ": " << what;
        }
        catches += after.game.score != before.game.score && after.game.score != 0;
        games += after.screen == Screen::Game && before.screen != Screen::Game;
      });
  // Frames are counted in an int by the recording kit, so a long soak runs in
  // rounds of WinMain: the program's state carries over, as it would if the
  // loop simply went on.
  for (long long done = 0; done < frames;) {
    const int round = static_cast<int>(std::min<long long>(frames - done, 100'000'000));
    recording::Reset();
    recording::ScriptFor() = script;
    recording::RunFrames(round);
    done += round;
  }
  EXPECT_EQ(broken, 0);
  // The keys reached every part of the game.
  EXPECT_GT(games, 10);
  EXPECT_GT(catches, 10);
  std::printf("soaked %lld frames: %lld games entered, %lld catches\n", frames, games, catches);
}

}  // namespace
