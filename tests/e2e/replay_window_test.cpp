// A run recorded in a real window, through the game's loop and real key
// events, killed at any moment, and played again there frame for frame:
// what the player gets from --record and --replay.
// GoogleTest before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/keysym.h>
// clang-format on
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/core/replay.h"
#include "x_session.h"

namespace {

using namespace e2e;

constexpr auto kStartLimit = 10s;
constexpr auto kEndLimit = 5s;

// The scan codes the keys are recorded as.
constexpr int kEnter = 0x1C;
constexpr int kRight = 0xCD;
constexpr int kLeft = 0xCB;

std::string Contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class ReplayWindow : public ::testing::Test {
 protected:
  void TearDown() override {
    game_.reset();
    std::filesystem::remove_all(runtime_);
  }

  // The game started with the options once the last one has ended, its
  // window showing its first frames with the keyboard.
  Window Start(const std::vector<std::string>& options) {
    if (game_ && !game_->WaitFor(kEndLimit)) {
      ADD_FAILURE() << "the last game is still running";
      return 0;
    }
    game_ = StartGame(MINIGAME_BINARY, x_, scope_, runtime_, {}, {}, options);
    const auto window = x_.WaitForWindow("DxLib", game_->pid(), kStartLimit);
    if (!window) {
      ADD_FAILURE() << "no window; the game said: " << game_->Stderr();
      return 0;
    }
    x_.Focus(*window);
    return *window;
  }

  NetworkScope scope_;
  XServer x_;
  std::string runtime_ = MakePrivateDirectory();
  std::unique_ptr<Process> game_;
};

TEST_F(ReplayWindow, ARunKilledMidGameLeavesAReplayThatPlaysFrameForFrameInTheWindow) {
  const std::string file = runtime_ + "/game.replay";
  // Recorded: into the game, a few steps, and killed while it plays.
  Window window = Start({"--record=" + file});
  ASSERT_NE(window, 0u);
  // Frames apart, so that each tap is a change of its own.
  for (const unsigned long key : {XK_Return, XK_Right, XK_Right, XK_Left}) {
    x_.Tap(window, key, 2);
    x_.WaitForPresents(window, 3);
  }
  x_.WaitForPresents(window, 20);
  game_->Signal(SIGKILL);
  ASSERT_EQ(game_->WaitFor(kEndLimit), std::optional<int>(128 + SIGKILL));

  std::string error;
  const std::optional<kit::Replay> replay = kit::ReadReplayFile(file, &error);
  ASSERT_TRUE(replay) << error << "\n" << Contents(file);
  SCOPED_TRACE(Contents(file));
  EXPECT_EQ(replay->language, "ja");
  // Each tap is a press and a release, in the order they came.
  std::vector<int> pressed;
  for (const auto& [frame, keys] : replay->changes) {
    pressed.insert(pressed.end(), keys.begin(), keys.end());
    EXPECT_LE(keys.size(), 1u) << "frame " << frame;
  }
  EXPECT_EQ(pressed, (std::vector<int>{kEnter, kRight, kRight, kLeft}));
  EXPECT_EQ(replay->changes.size(), 8u);
  // The frames after the last change, up to the kill, are there too.
  EXPECT_GT(replay->lastFrame, replay->changes.rbegin()->first + 10);

  // A second recording into the same file is refused, and leaves it be.
  const std::string recorded = Contents(file);
  auto again = StartGame(MINIGAME_BINARY, x_, scope_, runtime_, {}, {}, {"--record=" + file});
  EXPECT_EQ(again->WaitFor(kEndLimit), std::optional<int>(2));
  EXPECT_EQ(again->Stderr(), "minigame: cannot record into " + file +
                                 ": it exists already; a recording never overwrites a file\n");
  EXPECT_EQ(Contents(file), recorded);

  // The last frame, as the headless kit draws it from the same file.
  const std::string expectedDir = MakePrivateDirectory();
  Process snapshot(
      Launch{{MINIGAME_SNAPSHOT, file, expectedDir, "last@" + std::to_string(replay->lastFrame)},
             {{"SDL_VIDEODRIVER", "offscreen"}}});
  ASSERT_EQ(snapshot.WaitFor(60s), std::optional<int>(0)) << snapshot.Stderr();
  const std::vector<Rgb> last = ReadSnapshotBmp(expectedDir + "/last.bmp");
  std::filesystem::remove_all(expectedDir);
  ASSERT_FALSE(last.empty());

  // Replayed in the window: the keys pressed meanwhile do nothing, and the
  // picture comes to stand still on that last frame, asleep.
  window = Start({"--replay=" + file});
  ASSERT_NE(window, 0u);
  for (const unsigned long key : {XK_Left, XK_Escape, XK_Down}) {
    x_.Tap(window, key, 2);
  }
  const auto stood = [&](const std::vector<Rgb>& pixels) { return pixels == last; };
  const auto playing = std::chrono::milliseconds(replay->lastFrame * 1000 / 60);
  EXPECT_EQ(PictureDifference(x_.CaptureWhen(window, stood, playing + kFramesLimit), last), "");
  ASSERT_TRUE(game_->WaitUntilAsleep(kEndLimit));
  const std::size_t shown = x_.Presents(window).size();
  const ThreadWatch watch = game_->WatchMainThread(2s);
  EXPECT_TRUE(watch.SleptBetweenWakeUps(6)) << watch.Summary();
  EXPECT_EQ(x_.Presents(window).size(), shown) << "the picture did not stand still";
  EXPECT_EQ(PictureDifference(x_.Capture(window), last), "");
  // A start that would record while the game runs ends at once, and leaves
  // no empty file that would keep the name from a recording.
  const std::string second = runtime_ + "/second.replay";
  auto later = StartGame(MINIGAME_BINARY, x_, scope_, runtime_, {}, {}, {"--record=" + second});
  EXPECT_EQ(later->WaitFor(kEndLimit), std::optional<int>(0)) << later->Stderr();
  EXPECT_FALSE(std::filesystem::exists(second));
  x_.RequestClose(window);
  EXPECT_EQ(game_->WaitFor(kEndLimit), std::optional<int>(0)) << game_->Stderr();
  EXPECT_EQ(game_->Stderr(), "");
}

}  // namespace
