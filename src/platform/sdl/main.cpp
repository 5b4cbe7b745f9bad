// The process entry outside Windows, where WinMain is the game's own entry.
#include "platform/core/driver.h"
#include "platform/core/translation.h"
#include "platform/game_kit.h"

#include <fcntl.h>
#include <getopt.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace {

// The one line a command line the game does not take prints, an unknown
// language among them.
std::string Usage() {
  constexpr kit::CommandOption kTaken[] = {
      kit::CommandOption::kFullScreen, kit::CommandOption::kLanguage, kit::CommandOption::kSpeed,
      kit::CommandOption::kRecord,     kit::CommandOption::kReplay,   kit::CommandOption::kHelp,
      kit::CommandOption::kVersion};
  return kit::UsageLine(kTaken);
}

std::string Help() {
  return "Usage: minigame [OPTION]...\n"
         "Catch the falling symbols with your star: a keyboard-driven arcade game.\n"
         "\n"
         "      --fullscreen       start in full screen (F11 or Alt+Enter switches back)\n"
         "      --language=LANG    draw the game's texts in LANG: " +
         kit::JoinedLanguages(", ", " or ", true) +
         "\n"
         "      --speed=PERCENT    play at PERCENT of full speed, " +
         std::to_string(kit::kSlowestSpeedPercent) + " to " +
         std::to_string(kit::kFullSpeedPercent) +
         " (the default)\n"
         "      --record=FILE      record the run into FILE, a new file, as a replay\n"
         "      --replay=FILE      play the replay in FILE; the keys then do nothing\n"
         "      --help             display this help and exit\n"
         "      --version          output version information and exit\n"
         "\n"
         "The keys and everything else are in minigame(6).\n";
}

enum class Option { FullScreen, Language, Speed, Record, Replay, Help, Version };

// GNU's long options: any unambiguous abbreviation of one serves too.
constexpr option kOptions[] = {
    {"fullscreen", no_argument, nullptr, static_cast<int>(Option::FullScreen)},
    {"language", required_argument, nullptr, static_cast<int>(Option::Language)},
    {"speed", required_argument, nullptr, static_cast<int>(Option::Speed)},
    {"record", required_argument, nullptr, static_cast<int>(Option::Record)},
    {"replay", required_argument, nullptr, static_cast<int>(Option::Replay)},
    {"help", no_argument, nullptr, static_cast<int>(Option::Help)},
    {"version", no_argument, nullptr, static_cast<int>(Option::Version)},
    {nullptr, 0, nullptr, 0},
};

// Says one line of the game's and gives the status of a command line it
// does not take.
int Refuse(const std::string& why) {
  std::fprintf(stderr, "%s\n", kit::GamesLine(why).c_str());
  return kit::kUsageStatus;
}

// The file made for the recording, if any.
std::string recordFile;

// Has the run recorded into a file made for it: never one that exists.
std::optional<int> RecordInto(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  std::FILE* file = fd >= 0 ? fdopen(fd, "w") : nullptr;
  if (file == nullptr) {
    const int error = errno;
    if (fd >= 0) {
      close(fd);
    }
    return Refuse(kit::WhyNotRecorded(path, error));
  }
  kit::RecordInto(file);
  recordFile = path;
  return std::nullopt;
}

// Reads the command line, setting up the kit for what it asks. The exit
// status when the program is to end now (after --help, --version or a
// command line it does not take), else nothing.
std::optional<int> ReadOptions(int argc, char** argv) {
  opterr = 0;  // the one line of usage below is all a mistake prints
  std::optional<std::string> recordPath;
  std::optional<std::string> replayPath;
  for (;;) {
    const int found = getopt_long(argc, argv, "", kOptions, nullptr);
    if (found == -1) {
      break;
    }
    switch (found) {
      case static_cast<int>(Option::FullScreen):
        kit::SetStartInFullScreen(true);
        break;
      case static_cast<int>(Option::Language):
        if (!kit::SetLanguage(optarg)) {  // a language the program was not built with
          std::fprintf(stderr, "%s\n", Usage().c_str());
          return kit::kUsageStatus;
        }
        break;
      case static_cast<int>(Option::Speed):
        if (!kit::SetSpeed(optarg)) {
          std::fprintf(stderr, "%s\n", Usage().c_str());
          return kit::kUsageStatus;
        }
        break;
      case static_cast<int>(Option::Record):
        recordPath = optarg;
        break;
      case static_cast<int>(Option::Replay):
        replayPath = optarg;
        break;
      case static_cast<int>(Option::Help):
        std::fputs(Help().c_str(), stdout);
        return 0;
      case static_cast<int>(Option::Version):
        std::puts("minigame " MINIGAME_VERSION);
        return 0;
      default:  // an unknown or ambiguous option, or one given an argument it takes none of
        std::fprintf(stderr, "%s\n", Usage().c_str());
        return kit::kUsageStatus;
    }
  }
  // The game takes no other arguments, and a run is recorded or replayed.
  if (optind < argc || (recordPath && replayPath)) {
    std::fprintf(stderr, "%s\n", Usage().c_str());
    return kit::kUsageStatus;
  }
  // The replay is read first: a bad one makes no file.
  if (std::string error; replayPath && !kit::PlayReplayFile(*replayPath, &error)) {
    return Refuse(error);
  }
  if (replayPath) {
    return std::nullopt;
  }
  return recordPath ? RecordInto(*recordPath) : std::nullopt;
}

// Started with a standard stream closed, the next file opened would take its
// number, and whatever a library writes to stderr would go into it (the X
// connection, for one). /dev/null stands in for each one that is closed.
void OpenClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      const int opened = open("/dev/null", O_RDWR);
      if (opened >= 0 && opened != fd) {
        dup2(opened, fd);
        close(opened);
      }
    }
  }
}

const char* Variable(const char* name) {
  return std::getenv(name);
}

}  // namespace

int main(int argc, char** argv) {
  OpenClosedStandardStreams();
  // The player's own language, as every program of the desktop takes it;
  // --language, read after it, has the last word.
  if (const std::string_view code = kit::LanguageOfLocale(Variable); !code.empty()) {
    kit::SetLanguage(code);
  }
  if (const std::optional<int> status = ReadOptions(argc, argv)) {
    return *status;
  }
  // A display that went away is seen as a lost connection, not as a signal.
  signal(SIGPIPE, SIG_IGN);
  WinMain(nullptr, nullptr, nullptr, 0);
  // A start that ran no game (the game already runs) leaves no empty file
  // behind, which would keep the name from a later recording.
  if (!recordFile.empty() && !kit::RecordedIntoTheFile()) {
    unlink(recordFile.c_str());
  }
  return kit::ExitStatus();
}
