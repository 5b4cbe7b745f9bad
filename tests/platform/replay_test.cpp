// Replays as text: what a replay file may hold, what is refused and why, and
// a recording read back as the replay it wrote.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/recording.h"
#include "platform/core/replay.h"
#include "platform/game_kit.h"

namespace {

constexpr const char* kHeader = "minigame replay 1\nseed 42\nlanguage ja\n";

TEST(Replay, AReplayIsItsHeaderItsChangesAndItsEnd) {
  std::string error;
  // Comments and blank lines may stand even before the header, a line may be indented or end in
  // \r\n, and the seed here is the largest 32 bits hold. The end has nine digits, leading zeros
  // included, and reads as 2000; a ten-digit frame is refused in the next test.
  const std::optional<kit::Replay> replay = kit::ReadReplay(
      "# kept\nminigame replay 1\n\nseed 4294967295\nlanguage en\n0 Enter\n"
      "1\n  1000 Right 29 Left\r\n# a comment\n1001\nend 000002000\n",
      &error);
  ASSERT_TRUE(replay) << error;
  EXPECT_EQ(replay->seed, 4294967295u);
  EXPECT_EQ(replay->language, "en");
  // Each change gives all the keys held from its frame on, in the order written, names and plain
  // numbers mixed. A frame with no keys after it releases everything.
  const kit::KeyChanges expected{
      {0, {kScanReturn}}, {1, {}}, {1000, {kScanRight, 29, kScanLeft}}, {1001, {}}};
  EXPECT_EQ(replay->changes, expected);
  EXPECT_EQ(replay->lastFrame, 2000);
  // Frame 999 falls between the changes at 1 and 1000, so the one at 1 still holds: no keys.
  EXPECT_EQ(kit::KeysAt(replay->changes, 999), std::vector<int>{});
  EXPECT_EQ(kit::KeysAt(replay->changes, 1000), (std::vector<int>{kScanRight, 29, kScanLeft}));
  // Without an end it ends at its last change.
  const std::optional<kit::Replay> unended =
      kit::ReadReplay(std::string(kHeader) + "5 Up\n9\n", &error);
  ASSERT_TRUE(unended) << error;
  EXPECT_EQ(unended->lastFrame, 9);
}

TEST(Replay, ABadTextIsRefusedWithItsLineAndWhatIsWrong) {
  struct Case {
    std::string text;
    std::string error;
  };
  const std::string h = kHeader;
  const std::vector<Case> cases{
      {"", "line 1: a replay begins \"minigame replay 1\""},
      {"0 Enter\n", "line 1: a replay begins \"minigame replay 1\""},
      {"minigame replay\n", "line 1: the header is \"minigame replay VERSION\""},
      {"minigame replay 2\n", "line 1: version 2 is unknown; this game reads version 1"},
      {"minigame replay 1\nlanguage ja\n", "line 2: the seed comes next: \"seed N\""},
      {"minigame replay 1\n", "line 2: the seed comes next: \"seed N\""},
      {"minigame replay 1\nseed -1\nlanguage ja\n",
       "line 2: the seed is a number from 0 to 4294967295"},
      {"minigame replay 1\nseed 4294967296\nlanguage ja\n",
       "line 2: the seed is a number from 0 to 4294967295"},
      {"minigame replay 1\nseed 1\n", "line 3: the language comes next: \"language CODE\""},
      {"minigame replay 1\nseed 1\nlanguage xx\n", "line 3: this game has no language xx"},
      {h + "Enter\n", "line 4: a line starts with its frame, a number"},
      {h + "-1 Enter\n", "line 4: a line starts with its frame, a number"},
      {h + "1234567890 Enter\n", "line 4: a line starts with its frame, a number"},
      {h + "0 Space\n", "line 4: no key is called Space"},
      {h + "0 256\n", "line 4: key 256 is out of range (1 to 255)"},
      {h + "0 0\n", "line 4: key 0 is out of range (1 to 255)"},
      {h + "5 Up\n5\n", "line 5: frames go backwards"},
      {h + "5 Up\n# a comment\n4\n", "line 6: frames go backwards"},
      {h + "5 Up\nend 4\n", "line 5: the end comes before the last change"},
      {h + "end\n", "line 4: the end is \"end FRAME\""},
      {h + "end 5\n6\n", "line 5: nothing comes after the end"},
      {std::string(kit::kMostReplayBytes + 1, '#'), "larger than 1024 KiB"},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so a message left by an earlier one cannot pass for this one's.
    std::string error;
    EXPECT_FALSE(kit::ReadReplay(c.text, &error)) << c.text.substr(0, 80);
    EXPECT_EQ(error, c.error) << c.text.substr(0, 80);
  }
}

// A recording's file is a whole replay after every frame, read at any
// moment, as a kill would leave it; and it says what the memory's says.
TEST(Replay, ARecordingIsAWholeReplayAfterEveryFrame) {
  // The process id keeps test runs at the same time out of each other's file.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("replay_test_" + std::to_string(getpid()));
  std::FILE* file = std::fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  // Nothing changes between frames 1 and 40, yet the end must move on: after frame 20 the last
  // change is at 1, but the replay read back must end at 20.
  const kit::KeyChanges script{{0, {kScanReturn}}, {1, {}}, {40, {kScanLeft, kScanUp}}, {41, {}}};
  {
    kit::Recording recording(7, "en", file);
    for (int frame = 0; frame < 60; ++frame) {
      recording.Frame(frame, kit::KeysAt(script, frame));
      // Opened anew by its path, so it sees only what has reached the file, not what still waits
      // in the FILE's buffer.
      std::ifstream written(path);
      std::stringstream text;
      text << written.rdbuf();
      std::string error;
      const std::optional<kit::Replay> replay = kit::ReadReplay(text.str(), &error);
      ASSERT_TRUE(replay) << "after frame " << frame << ": " << error << "\n" << text.str();
      EXPECT_EQ(replay->lastFrame, frame);
      EXPECT_EQ(replay->seed, 7u);
      EXPECT_EQ(replay->language, "en");
      // Goes over all frames so far, not just the newest, so a write that spoils an earlier change
      // is caught at the frame that made it.
      for (int played = 0; played <= frame; ++played) {
        EXPECT_EQ(kit::KeysAt(replay->changes, played), kit::KeysAt(script, played))
            << "frame " << played << " after frame " << frame;
      }
      EXPECT_EQ(text.str(), recording.Text());
    }
    EXPECT_TRUE(recording.Written());
  }
  std::filesystem::remove(path);
}

// A file that takes no more (a full disk) ends the recording there, said
// once; the game goes on, and the memory's replay is whole.
TEST(Replay, ARecordingThatCannotBeWrittenOnSaysSoOnce) {
  // Linux's device that opens like a file but fails writes with ENOSPC.
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  // Starts before the recording exists, so whatever it prints from its construction on is
  // compared.
  testing::internal::CaptureStderr();
  kit::Recording recording(7, "ja", full);
  for (int frame = 0; frame < 5; ++frame) {
    recording.Frame(frame, frame == 2 ? std::vector<int>{kScanUp} : std::vector<int>{});
  }
  // The whole output is compared, so a second message from the later frames would fail here. The
  // first frame already fails to be written, hence "before frame 0".
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "minigame: cannot write the recording on (No space left on device); it holds the "
            "frames before frame 0\n");
  EXPECT_FALSE(recording.Written());
  std::string error;
  const std::optional<kit::Replay> replay = kit::ReadReplay(recording.Text(), &error);
  ASSERT_TRUE(replay) << error;
  // Frames 1 to 4 came after the failed write and are still in the memory's text.
  EXPECT_EQ(replay->lastFrame, 4);
  EXPECT_EQ(kit::KeysAt(replay->changes, 2), std::vector<int>{kScanUp});
}

// The suite's key scripts are replays as they stand.
TEST(Replay, TheSuitesScriptsAreReplays) {
  for (const auto& entry : std::filesystem::directory_iterator(REPLAY_DIR)) {
    if (entry.path().extension() != ".keys") {
      continue;
    }
    std::ifstream file(entry.path());
    std::stringstream text;
    text << file.rdbuf();
    std::string error;
    // Expects rather than asserts, so one run names all the scripts that do not read.
    EXPECT_TRUE(kit::ReadReplay(text.str(), &error)) << entry.path() << ": " << error;
  }
}

}  // namespace
