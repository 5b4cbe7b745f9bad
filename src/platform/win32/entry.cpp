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
// program has it), and --speed=PERCENT a slower pace. Any other argument is
// passed over, as it always was.
#include <windows.h>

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

// One line for an option's value the program does not take: on standard
// error where the game was started with one (from a console, by a
// script), else in a message box, as a shortcut starts it.
void SayUsage() {
  constexpr kit::CommandOption kTaken[] = {kit::CommandOption::kLanguage,
                                           kit::CommandOption::kSpeed};
  const std::string line = kit::UsageLine(kTaken);
  if (!kit::win32::WriteToStandardError(line)) {
    const std::wstring wide(line.begin(), line.end());  // all ASCII
    MessageBoxW(nullptr, wide.c_str(), kit::win32::kWindowTitle, MB_OK | MB_ICONERROR);
  }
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
  for (const std::string& argument : Split(arguments)) {
    const std::string_view given = argument;
    const bool refused =
        (given.starts_with(kLanguageOption) &&
         !kit::SetLanguage(given.substr(kLanguageOption.size()))) ||
        (given.starts_with(kSpeedOption) && !kit::SetSpeed(given.substr(kSpeedOption.size())));
    if (refused) {
      SayUsage();
      return kit::kUsageStatus;
    }
  }
  WinMain(GetModuleHandleW(nullptr), nullptr, arguments, showCommand);
  return kit::ExitStatus();
}
