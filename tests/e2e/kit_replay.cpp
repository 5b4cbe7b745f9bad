#include "kit_replay.h"

#include <random>

#include "platform/core/random.h"
#include "platform/core/translation.h"
#include "support.h"

namespace e2e {

KitRun PlayOnTheRecordingKit(const kit::Replay& replay) {
  support::ResetProgram();
  support::ScriptKeys(replay.changes);
  recording::ScriptFor().rand = [generator = std::mt19937(replay.seed)](int max) mutable {
    return max <= 0 ? 0 : kit::UniformInt(generator, max);
  };
  recording::ScriptFor().language = kit::FindTranslation(replay.language);
  KitRun run;
  int frame = -1;  // the first flip comes before the first frame
  int score = 0;
  recording::ScriptFor().afterFlip = [&](int) {
    if (frame >= 0 && screen == Screen::Game && run.gameOver < 0) {
      if (game.score != score) {
        run.catches.push_back(frame);
        score = game.score;
      }
      if (game.timeLeft == 0) {
        run.gameOver = frame;
        run.finalScore = game.score;
      }
    }
    if (frame >= 0 && run.gameOver >= 0 && run.backToMenu < 0 && screen == Screen::Menu) {
      run.backToMenu = frame;
    }
    ++frame;
  };
  recording::RunFrames(replay.lastFrame + 1);
  return run;
}

std::map<int, std::string> TextsOfTheLastRun(const std::vector<int>& frames) {
  std::map<int, std::string> texts;
  for (const int frame : frames) {
    std::string& lines = texts[frame];
    for (const std::string& text : support::TextsOfFrame(frame)) {
      lines += text + "\n";
    }
  }
  return texts;
}

}  // namespace e2e
