// One game recorded in a real window on Linux, through the game's loop and
// real key events, and played again from its file: on the recording kit,
// by the headless kit, in the desktop window stopped at chosen frames, and
// through --replay. Each must give the same run: the same pictures at every
// catch, at game over and back on the menu, and the same final score.
//
// The file, the frames and the Linux pictures are left in
// MINIGAME_EVERYWHERE_DIR, where the Wine and browser suites, which run
// after this one, play the same file (tests/windows, tests/web).
// GoogleTest before Xlib, whose macros (None, Bool) would break it.
#include <gtest/gtest.h>
// clang-format off
#include <X11/Xlib.h>
#include <X11/keysym.h>
// clang-format on

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "kit_replay.h"
#include "regions.h"
#include "x_session.h"

namespace {

using namespace e2e;
using Clock = std::chrono::steady_clock;

constexpr auto kStartLimit = 10s;
constexpr auto kEndLimit = 5s;
// A first game is 6150 frames, 103 s at 60 frames a second.
constexpr auto kGameLimit = 150s;

const Region kGameOver{"GAME OVER!", 100, 100, 260, 120, kWhite};

TEST(Everywhere, AGameRecordedInARealWindowPlaysTheSameOnEveryLinuxKitAndWindow) {
  NetworkScope scope;
  XServer x;
  const std::string runtime = MakePrivateDirectory();
  const std::filesystem::path out = MINIGAME_EVERYWHERE_DIR;
  std::filesystem::remove_all(out);
  std::filesystem::create_directories(out);
  const std::string file = (out / "game.replay").string();

  // Recorded: into the game, the star walked right and left until the
  // game is over, Esc back to the menu, and the window closed.
  auto game = StartGame(MINIGAME_BINARY, x, scope, runtime, {}, {}, {"--record=" + file});
  const auto window = x.WaitForWindow("DxLib", game->pid(), kStartLimit);
  ASSERT_TRUE(window) << game->Stderr();
  x.Focus(*window);
  x.Tap(*window, XK_Return, 2);
  const auto over = [&](const std::vector<Rgb>& pixels) { return Drawn(pixels, kGameOver); };
  const auto end = Clock::now() + kGameLimit;
  bool gameOver = false;
  for (int step = 0; !gameOver && Clock::now() < end; ++step) {
    x.Tap(*window, step % 4 < 2 ? XK_Right : XK_Left, 2);
    gameOver = over(x.CaptureWhen(*window, over, 1500ms));
  }
  ASSERT_TRUE(gameOver) << "the game never ended";
  x.Tap(*window, XK_Escape, 1);
  x.CaptureWhen(*window, [](const std::vector<Rgb>& pixels) { return Drawn(pixels, kTitle); });
  x.RequestClose(*window);
  ASSERT_EQ(game->WaitFor(kEndLimit), std::optional<int>(0)) << game->Stderr();

  std::string error;
  const std::optional<kit::Replay> replay = kit::ReadReplayFile(file, &error);
  ASSERT_TRUE(replay) << error;

  // The recording kit: the game's own state through the run.
  const KitRun run = PlayOnTheRecordingKit(*replay);
  ASSERT_GT(run.gameOver, 6000);
  ASSERT_GT(run.backToMenu, run.gameOver);
  ASSERT_FALSE(run.catches.empty()) << "nothing was caught";
  std::printf("%zu catches, game over at frame %d with %d, the menu at frame %d of %d\n",
              run.catches.size(), run.gameOver, run.finalScore, run.backToMenu, replay->lastFrame);
  std::vector<std::pair<std::string, int>> frames;
  for (const int frame : run.catches) {
    frames.emplace_back("catch" + std::to_string(frame), frame);
  }
  frames.emplace_back("gameOver", run.gameOver);
  frames.emplace_back("menu", run.backToMenu);
  if (replay->lastFrame != run.backToMenu) {
    frames.emplace_back("last", replay->lastFrame);
  }
  const std::string& lastName = frames.back().first;
  {
    std::ofstream list(out / "frames.txt");
    for (const auto& [name, frame] : frames) {
      list << name << "@" << frame << "\n";
    }
    std::ofstream(out / "score.txt") << run.finalScore << "\n";
  }

  // The headless kit's pictures of those frames, from the file alone: its
  // seed and language come from its header.
  std::vector<std::string> args{MINIGAME_SNAPSHOT, file, out.string()};
  for (const auto& [name, frame] : frames) {
    args.push_back(name + "@" + std::to_string(frame));
  }
  Process snapshot(Launch{args, {{"SDL_VIDEODRIVER", "offscreen"}}});
  ASSERT_EQ(snapshot.WaitFor(120s), std::optional<int>(0)) << snapshot.Stderr();
  // Both kits drew the same texts in those frames, the score among them.
  std::vector<int> numbers;
  for (const auto& [name, frame] : frames) {
    numbers.push_back(frame);
  }
  const std::map<int, std::string> kitTexts = TextsOfTheLastRun(numbers);
  for (const auto& [name, frame] : frames) {
    ASSERT_FALSE(ReadSnapshotBmp((out / (name + ".bmp")).string()).empty()) << name;
    std::ifstream drawn(out / (name + ".texts"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(drawn), {}), kitTexts.at(frame)) << name;
  }

  // The desktop window, stopped at each of those frames.
  const std::string shown = MakePrivateDirectory();
  args[0] = MINIGAME_FRAMES;
  args[2] = shown;
  auto frameByFrame = StartGame(MINIGAME_FRAMES, x, scope, runtime, {}, {},
                                std::vector<std::string>(args.begin() + 1, args.end()));
  const auto framesWindow = x.WaitForWindow("DxLib", frameByFrame->pid(), kStartLimit);
  ASSERT_TRUE(framesWindow) << frameByFrame->Stderr();
  for (const auto& [name, frame] : frames) {
    SCOPED_TRACE(name);
    const std::string signal = shown + "/" + name + ".shown";
    ASSERT_TRUE(FramesToolShows(signal, *frameByFrame))
        << "never shown; " << frameByFrame->Stderr();
    const std::vector<Rgb> pixels = x.Capture(*framesWindow);
    std::filesystem::remove(signal);
    EXPECT_EQ(PictureDifference(pixels, ReadSnapshotBmp((out / (name + ".bmp")).string())), "");
  }
  EXPECT_EQ(frameByFrame->WaitFor(kEndLimit), std::optional<int>(0)) << frameByFrame->Stderr();
  std::filesystem::remove_all(shown);

  // And --replay, at the game's own pace: it stands still on the last frame.
  auto replayed = StartGame(MINIGAME_BINARY, x, scope, runtime, {}, {}, {"--replay=" + file});
  const auto replayWindow = x.WaitForWindow("DxLib", replayed->pid(), kStartLimit);
  ASSERT_TRUE(replayWindow) << replayed->Stderr();
  const std::vector<Rgb> last = ReadSnapshotBmp((out / (lastName + ".bmp")).string());
  // The game screen changes in every frame, and shows at least half of
  // them however the server merges their damage: the replay plays through
  // the game, then stands still on its last frame.
  x.WaitForPresents(*replayWindow, (run.gameOver - run.catches.front()) / 2, kGameLimit);
  EXPECT_EQ(PictureDifference(
                x.CaptureWhen(
                    *replayWindow, [&](const std::vector<Rgb>& pixels) { return pixels == last; },
                    kGameLimit),
                last),
            "");
  x.RequestClose(*replayWindow);
  EXPECT_EQ(replayed->WaitFor(kEndLimit), std::optional<int>(0)) << replayed->Stderr();
  std::filesystem::remove_all(runtime);
}

}  // namespace
