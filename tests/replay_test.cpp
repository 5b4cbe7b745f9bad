// Replays: a key script played through the whole frame loop with a fixed
// random sequence, in each language, checked against the results its
// catches imply and against digests of every call the program made
// (replay_digests.h), which name the first frame that changed. Each
// language has its digests: replay.digests for the game's own Japanese,
// replay.LANG.digests for a translation.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "key_script.h"
#include "replay_digests.h"
#include "support.h"

namespace {

std::string DigestsPathOf(const kit::Translation* language) {
  return std::string(REPLAY_DIR) + "/replay." +
         (language == nullptr ? "" : std::string(language->code) + ".") + "digests";
}

// Set, the replay writes its digests instead of comparing them.
bool Updating() {
  const char* update = std::getenv("MINIGAME_UPDATE_REPLAY");
  return update != nullptr && *update != '\0' && std::string(update) != "0";
}

std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// What a failed comparison says: where the run first differs, and what that
// frame called and left behind.
std::string DescribeFrame(const std::string& digestsPath, int frame,
                          const std::vector<std::span<const recording::Call>>& frames,
                          const std::vector<GameState>& states) {
  std::ostringstream out;
  const int window = frame / replay::kWindowFrames;
  out << "the first window that differs from " << digestsPath << " is frames "
      << window * replay::kWindowFrames << " to " << (window + 1) * replay::kWindowFrames - 1
      << ", and in it frame " << frame << ".";
  if (frame >= static_cast<int>(frames.size())) {
    out << " The run has no such frame: it made " << frames.size() << ".";
    return out.str();
  }
  out << " Its calls:";
  const std::span<const recording::Call> calls = frames[frame];
  for (std::size_t i = 0; i < calls.size(); ++i) {
    out << "\n  " << i << ": " << testing::PrintToString(calls[i]);
  }
  if (frame < static_cast<int>(states.size())) {
    out << "\nThe game after it: " << testing::PrintToString(states[frame]);
  }
  return out.str();
}

// Kinds in the order Square, DownTriangle, UpTriangle, Circle, again and
// again, every fall in column 10, where the star starts: each kind's first
// fall is at x 0 and uncatchable, every later one lands on the star unless
// it has walked away.
void ScriptCyclingKindsOnTheStartColumn() {
  recording::ScriptFor().rand = [next = 0](int max) mutable {
    if (max == kShapeKindCount - 1) {
      constexpr int kCycle[] = {1, 2, 3, 0};
      return kCycle[next++ % 4];
    }
    return kStartColumn - 1;
  };
}

struct Checkpoint {
  int frame;
  std::int32_t score;
  std::int32_t timeLeft;
  std::int32_t playerX;
  std::int32_t tint;
};

// The same play in every language: the game's state follows the keys only,
// and the digests pin what each language draws.
TEST(Replay, AWholeGameThenEscAndPartOfASecondGame) {
  std::vector<const kit::Translation*> languages{nullptr};
  for (const kit::Translation& translation : kit::Translations()) {
    languages.push_back(&translation);
  }
  for (const kit::Translation* language : languages) {
    const std::string digestsPath = DigestsPathOf(language);
    SCOPED_TRACE(digestsPath);
    support::ResetProgram();
    recording::ScriptFor().language = language;
    std::string error;
    const auto keys = keyscript::Read(std::string(REPLAY_DIR) + "/replay.keys", &error);
    ASSERT_TRUE(keys.has_value()) << error;
    support::ScriptKeys(*keys);
    ScriptCyclingKindsOnTheStartColumn();
    const std::vector<GameState> states = support::PlayFrames(7400);
    ASSERT_EQ(states.size(), 7400u);

    // Fifteen full cycles of catches (+60 each) after the uncatchable first
    // one, less the falls missed while the star stood one column to the
    // right (frames 1000 to 1416), plus the catches of the cycle cut short
    // by the end of the game.
    const std::vector<Checkpoint> checkpoints{
        {6148, 870, 1, 320, 25},   // the last frame of the first game
        {6149, 870, 0, 320, 25},   // game over
        {6299, 870, 0, 320, 25},   // nothing changes while game over is shown
        {6300, 0, 3600, 320, 25},  // Esc
        {6400, 0, 3599, 320, 25},  // the second game's first frame
        {7399, 70, 2600, 288, 5},
    };
    for (const Checkpoint& c : checkpoints) {
      const GameState& s = states[c.frame];
      EXPECT_EQ(s.score, c.score) << "frame " << c.frame;
      EXPECT_EQ(s.timeLeft, c.timeLeft) << "frame " << c.frame;
      EXPECT_EQ(s.playerX, c.playerX) << "frame " << c.frame;
      EXPECT_EQ(s.tint, c.tint) << "frame " << c.frame;
    }
    const auto texts = support::TextsOfFrame(6149);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "SCORE:870"), texts.end());
    EXPECT_EQ(screen, Screen::Game);

    // Any change to what is drawn, in what order, or to the calls the loop
    // makes shows here, with the first frame it shows in.
    const auto frames = replay::SplitIntoFrames(recording::Calls());
    ASSERT_EQ(frames.size(), 7401u);  // and the stop
    const replay::Digests actual = replay::DigestsOf(frames);
    ASSERT_EQ(actual.run, recording::Digest());
    if (Updating()) {
      std::ofstream file(digestsPath, std::ios::binary);
      file << replay::Format(actual);
      ASSERT_FALSE(file.flush().fail()) << "cannot write " << digestsPath;
      std::cout << "wrote " << digestsPath << "\n";
      continue;
    }
    const auto recorded = replay::Parse(ReadText(digestsPath), &error);
    ASSERT_TRUE(recorded.has_value()) << digestsPath << ": " << error;
    EXPECT_EQ(actual.run, recorded->run) << "the whole run's digest, in hex " << std::hex
                                         << actual.run << " and recorded " << recorded->run;
    if (const auto frame = replay::FirstDifferingFrame(*recorded, actual)) {
      ADD_FAILURE() << DescribeFrame(digestsPath, *frame, frames, states);
    }
  }
}

}  // namespace
