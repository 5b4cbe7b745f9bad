// The process entry on Windows.
//
// WinMain is the game's, and on Windows the program's own entry: the C
// runtime's start-up code calls it with the real instance, command line and
// show command. With mingw-w64 that start-up code calls main, which the
// toolchain's library defines as a call of WinMain that returns WinMain's
// result. This is that main, with two differences: the exit status is the
// kit's (1 after a failure it reported, such as a start-up that showed its
// message box; 0 for a close or a second start), since the game's WinMain
// returns 0 whatever happened; and before it, the options the program
// takes, as on the Linux desktop: --language=LANG chooses the language of
// the game's texts (without it the user's display language does, where the
// program has it), --speed=PERCENT a slower pace, --record=FILE records the
// run into FILE, a new file, as a replay, and --replay=FILE plays the replay
// in FILE instead of the player's keys. Any other argument is passed over,
// as it always was.
//
// The command line is read in the ANSI code page (GetCommandLineA), so a
// file is named as the C runtime's narrow calls name it, which is how the
// kit reads a replay: a path must be one that code page spells.
#include <windows.h>
// clang-format off
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
// clang-format on

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/driver.h"
#include "platform/core/translation.h"
#include "platform/game_kit.h"
#include "platform/win32/host_state.h"

namespace {

// The command line after the program's name, as WinMain is given it.
LPSTR ArgumentsOf(LPSTR line) {
  bool quoted = false;
  while (*line != '\0' && (quoted || (*line != ' ' && *line != '\t'))) {
    quoted = *line == '"' ? !quoted : quoted;
    ++line;
  }
  while (*line == ' ' || *line == '\t') {
    ++line;
  }
  return line;
}

constexpr std::string_view kLanguageOption = "--language=";
constexpr std::string_view kSpeedOption = "--speed=";
constexpr std::string_view kRecordOption = "--record=";
constexpr std::string_view kReplayOption = "--replay=";

// The arguments as Windows splits a command line: at spaces and tabs
// outside double quotes, the quotes dropped.
std::vector<std::string> Split(LPSTR line) {
  std::vector<std::string> arguments;
  std::string argument;
  bool quoted = false;
  bool any = false;
  for (; *line != '\0'; ++line) {
    if (*line == '"') {
      quoted = !quoted;
      any = true;
    } else if (!quoted && (*line == ' ' || *line == '\t')) {
      if (any) {
        arguments.push_back(argument);
      }
      argument.clear();
      any = false;
    } else {
      argument += *line;
      any = true;
    }
  }
  if (any) {
    arguments.push_back(argument);
  }
  return arguments;
}

// One line on standard error where the game was started with one (from a
// console, by a script), else in a message box, as a shortcut starts it.
// Its text is ASCII but for what it quotes of the command line (a path) or
// of a file, shown in the ANSI code page as the command line is read.
void Say(const std::string& line) {
  if (kit::win32::WriteToStandardError(line)) {
    return;
  }
  const int bytes = static_cast<int>(line.size());
  std::wstring wide(static_cast<std::size_t>(bytes), L'\0');  // never more characters than bytes
  wide.resize(static_cast<std::size_t>(
      MultiByteToWideChar(CP_ACP, 0, line.data(), bytes, wide.data(), bytes)));
  MessageBoxW(nullptr, wide.c_str(), kit::win32::kWindowTitle, MB_OK | MB_ICONERROR);
}

// Says the line of usage, for an option's value the program does not take,
// and gives the status of such a command line.
int SayUsage() {
  constexpr kit::CommandOption kTaken[] = {kit::CommandOption::kLanguage,
                                           kit::CommandOption::kSpeed, kit::CommandOption::kRecord,
                                           kit::CommandOption::kReplay};
  Say(kit::UsageLine(kTaken));
  return kit::kUsageStatus;
}

// Says one line of the game's and gives the same status.
int Refuse(const std::string& why) {
  Say(kit::GamesLine(why));
  return kit::kUsageStatus;
}

// Has the run recorded into a file made for it: never one that exists
// (_O_EXCL, which the C runtime opens with CREATE_NEW). In binary: the
// recording rewrites its end line in place, where the bytes it wrote say it
// is, and text mode's CR before every LF would move it.
std::optional<int> RecordInto(const std::string& path) {
  const int fd = _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                       _S_IREAD | _S_IWRITE);
  std::FILE* file = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
  if (file == nullptr) {
    const int error = errno;
    if (fd >= 0) {
      _close(fd);
    }
    return Refuse(kit::WhyNotRecorded(path, error));
  }
  kit::RecordInto(file);
  return std::nullopt;
}

// The first of the user's display languages, most wanted first, that the
// program has; empty for none. Wine takes them from the locale (LANG).
std::string_view UsersLanguage() {
  ULONG count = 0;
  ULONG size = 0;
  if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) || size == 0) {
    return {};
  }
  std::wstring names(size, L'\0');  // each name ends in a NUL, and the list in one more
  if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, names.data(), &size)) {
    return {};
  }
  std::vector<std::string> tags;
  for (std::size_t at = 0; at < names.size() && names[at] != L'\0';) {
    const std::size_t end = names.find(L'\0', at);
    if (end == std::wstring::npos) {
      break;
    }
    tags.emplace_back(names.begin() + static_cast<std::ptrdiff_t>(at),
                      names.begin() + static_cast<std::ptrdiff_t>(end));  // tags are ASCII
    at = end + 1;
  }
  return kit::FirstLanguageAmong(std::vector<std::string_view>(tags.begin(), tags.end()));
}

}  // namespace

int main() {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  const int showCommand =
      (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? startup.wShowWindow : SW_SHOWDEFAULT;
  // The player's own language; --language, read after it, has the last word.
  if (const std::string_view code = UsersLanguage(); !code.empty()) {
    kit::SetLanguage(code);
  }
  LPSTR arguments = ArgumentsOf(GetCommandLineA());
  std::optional<std::string> recordPath;
  std::optional<std::string> replayPath;
  for (const std::string& argument : Split(arguments)) {
    const std::string_view given = argument;
    const bool refused =
        (given.starts_with(kLanguageOption) &&
         !kit::SetLanguage(given.substr(kLanguageOption.size()))) ||
        (given.starts_with(kSpeedOption) && !kit::SetSpeed(given.substr(kSpeedOption.size())));
    if (refused) {
      return SayUsage();
    }
    if (given.starts_with(kRecordOption)) {
      recordPath = given.substr(kRecordOption.size());
    } else if (given.starts_with(kReplayOption)) {
      replayPath = given.substr(kReplayOption.size());
    }
  }
  // A run is recorded or replayed, not both.
  if (recordPath && replayPath) {
    return SayUsage();
  }
  std::optional<int> status;
  if (std::string error; replayPath && !kit::PlayReplayFile(*replayPath, &error)) {
    status = Refuse(error);
  } else if (recordPath) {
    status = RecordInto(*recordPath);
  }
  if (status) {
    return *status;
  }
  WinMain(GetModuleHandleW(nullptr), nullptr, arguments, showCommand);
  // A start that ran no game (the game already runs) leaves no empty file
  // behind, which would keep the name from a later recording.
  if (recordPath && !kit::RecordedIntoTheFile()) {
    _unlink(recordPath->c_str());
  }
  return kit::ExitStatus();
}
