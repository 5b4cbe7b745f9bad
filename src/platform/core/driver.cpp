// The driver interface of driver.h: configuration taken at the next
// DxLib_Init, and access to the running session (scripted key events,
// closing, reading the back buffer).
#include "platform/core/driver.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <utility>

#include "platform/core/bmp_file.h"
#include "platform/core/draw/picture.h"
#include "platform/core/host.h"
#include "platform/core/state.h"
#include "platform/core/translation.h"

namespace kit {

void SetFrameHooks(FrameHooks hooks) {
  // The three hooks are replaced together, so one left empty in the new set is no longer called,
  // even if the set before had it.
  TheState().config.hooks = std::move(hooks);
}

// With lastFrame 2, keysAt is asked for frames 0, 1 and 2, and frame 3 asks for the close instead.
// The keys held in frame 2 get no release from here.
std::function<void(int)> PlayKeys(int lastFrame, std::function<std::vector<int>(int)> keysAt) {
  return [lastFrame, keysAt = std::move(keysAt)](int frame) {
    if (frame > lastFrame) {
      RequestClose();
      return;
    }
    HoldKeys(keysAt(frame));
  };
}

bool SetSpeed(std::string_view percent) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(percent.data(), percent.data() + percent.size(), value);
  // from_chars takes digits only: no sign, no space, nothing for nothing.
  if (error != std::errc{} || end != percent.data() + percent.size() ||
      value < kSlowestSpeedPercent || value > kFullSpeedPercent) {
    return false;
  }
  // The config keeps the speed for sessions to come; one already running has to be told
  // separately.
  TheState().config.speedPercent = value;
  if (Session* session = Current()) {
    session->SetSpeed(value);
  }
  return true;
}

void RecordInto(std::FILE* file) {
  Config& config = TheState().config;
  // A file still held here is closed before its pointer is replaced, or nothing could close it any
  // more. Null closes it and leaves none.
  if (config.recordInto != nullptr) {
    std::fclose(config.recordInto);
  }
  config.recordInto = file;
}

std::vector<std::string> TextsSoFar() {
  std::vector<std::string> texts;
  if (const Session* session = Current()) {
    for (const DrawnText& text : session->texts.Texts()) {
      // The strings are copies, so the list stays good after the session draws on or ends.
      texts.push_back(text.shown);
    }
  }
  return texts;
}

bool RecordedIntoTheFile() {
  State& state = TheState();
  // A file still in the config with no session running was not taken by a run, so it is closed
  // here. The exchange leaves null behind, which keeps a second call, or RecordInto, from closing
  // it again.
  if (state.config.recordInto != nullptr && !state.session) {
    std::fclose(std::exchange(state.config.recordInto, nullptr));
  }
  return state.recordedIntoTheFile;
}

std::string ReplaySoFar() {
  const Session* session = Current();
  return session != nullptr && session->recording ? session->recording->Text()
                                                  : TheState().lastReplay;
}

bool PlayReplayFile(const std::string& path, std::string* error) {
  std::optional<Replay> replay = ReadReplayFile(path, error);
  if (!replay) {
    return false;
  }
  // Reached only with a replay in hand: a file that cannot be read leaves the replay set before in
  // place.
  PlayReplay(std::move(replay));
  return true;
}

std::string WhyNotRecorded(const std::string& path, int error) {
  return error == EEXIST ? "cannot record into " + path +
                               ": it exists already; a recording never overwrites a file"
                         : "cannot record into " + path + " (" + std::strerror(error) + ")";
}

void PlayReplay(std::optional<Replay> replay) {
  Config& config = TheState().config;
  // The language is read before the replay is moved away below. Setting no replay leaves the
  // language as it stands, even one an earlier replay chose.
  if (replay) {
    config.language = FindTranslation(replay->language);  // null: the game's own
  }
  config.replay = std::move(replay);
}

void SetPacing(bool on) {
  TheState().config.pacing = on;
}

void FixRandomSeed(std::optional<unsigned> seed) {
  TheState().config.fixedSeed = seed;
}

void SetInstanceLockName(std::string name) {
  TheState().config.instanceLockName = std::move(name);
}

void SetStartInFullScreen(bool on) {
  TheState().config.startInFullScreen = on;
}

bool SetLanguage(std::string_view tag) {
  const std::string_view code = LanguageOfTag(tag);
  if (code.empty()) {
    return false;
  }
  // Null is a valid result here, the game's own language, so it is stored and not taken for a
  // failure.
  TheState().config.language = FindTranslation(code);
  return true;
}

bool PushKeyEvent(int scanCode, bool down) {
  return Current() != nullptr && host::SendKey(scanCode, down);
}

void HoldKeys(const std::vector<int>& scanCodes) {
  Session* session = Current();
  if (session == nullptr) {
    return;
  }
  // Only the differences from the last call are sent. With 1 and 2 held and 2 and 3 wanted, 1 is
  // released, 3 is pressed and 2 gets no event. Duplicates in the list collapse in the set, and an
  // empty list releases everything held.
  std::set<int>& held = session->heldByHoldKeys;
  const std::set<int> wanted(scanCodes.begin(), scanCodes.end());
  for (int key : held) {
    if (wanted.count(key) == 0) {
      PushKeyEvent(key, false);
    }
  }
  for (int key : wanted) {
    if (held.count(key) == 0) {
      PushKeyEvent(key, true);
    }
  }
  // Updated only after both loops, which compare against the old set. It keeps what was asked for,
  // whether or not the host took each event.
  held = wanted;
}

bool WaitsForEvents() {
  const Session* session = Current();
  return session != nullptr && session->waitsForEvents;
}

void RequestClose() {
  if (Session* session = Current()) {
    // Only a flag is set; the session itself stays, so its state can still be read.
    session->closed = true;
  }
}

bool SaveBackBuffer(const std::string& path) {
  // The session is checked first because without one the picture has null pixels. Saving also has
  // the rest of the frame drawn as it comes (see ReadSoFar).
  return Current() != nullptr && WriteBmpFile(path, BackBufferSoFar());
}

Picture BackBufferSoFar() {
  Session* session = Current();
  return session != nullptr ? session->drawing.ReadSoFar() : Picture{};
}

Picture BackBufferToDrawIn() {
  Session* session = Current();
  return session != nullptr ? session->drawing.DrawInSoFar() : Picture{};
}

void SetDamageTracking(bool on) {
  TheState().config.trackDamage = on;
}

std::span<const PixelRect> LastDamage() {
  const Session* session = Current();
  // The span owns nothing: read it before the session finishes another frame or ends.
  return session != nullptr ? session->drawing.LastDamage().Rects() : std::span<const PixelRect>{};
}

std::string JoinedLanguages(std::string_view between, std::string_view beforeLast,
                            bool markDefault) {
  const std::vector<std::string_view> codes = LanguageCodes();
  std::string joined;
  for (std::size_t i = 0; i < codes.size(); ++i) {
    if (i > 0) {
      // Of three codes a, b and c, joined with ", " and " or ", the second takes the comma and the
      // last the "or": "a, b or c". A single code gets no separator.
      joined += i + 1 == codes.size() ? beforeLast : between;
    }
    joined += codes[i];
    if (i == 0 && markDefault) {
      joined += " (the default)";
    }
  }
  return joined;
}

std::string UsageLine(std::span<const CommandOption> options) {
  std::string line = "usage: minigame";
  for (const CommandOption option : options) {
    // With no default case, a compiler that checks switches over enums can point out an option
    // added without its text here.
    switch (option) {
      case CommandOption::kFullScreen:
        line += " [--fullscreen]";
        break;
      case CommandOption::kLanguage:
        line += " [--language=" + JoinedLanguages("|", "|", false) + "]";
        break;
      case CommandOption::kSpeed:
        line += " [--speed=PERCENT]";
        break;
      case CommandOption::kRecord:
        line += " [--record=FILE]";
        break;
      case CommandOption::kReplay:
        line += " [--replay=FILE]";
        break;
      case CommandOption::kHelp:
        line += " [--help]";
        break;
      case CommandOption::kVersion:
        line += " [--version]";
        break;
    }
  }
  return line;
}

}  // namespace kit
