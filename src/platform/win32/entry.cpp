// The process entry on Windows.
//
// WinMain is the game's, and on Windows the program's own entry: the C
// runtime's start-up code calls it with the real instance, command line and
// show command. With mingw-w64 that start-up code calls main, which the
// toolchain's library defines as a call of WinMain that returns WinMain's
// result. This is that main, with one difference: the exit status is the
// kit's (1 after a failure it reported, such as a start-up that showed its
// message box; 0 for a close or a second start), since the game's WinMain
// returns 0 whatever happened. Nothing else runs before or after WinMain.
#include <windows.h>

#include "platform/core/driver.h"
#include "platform/game_kit.h"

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

}  // namespace

int main() {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  const int showCommand =
      (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? startup.wShowWindow : SW_SHOWDEFAULT;
  WinMain(GetModuleHandleW(nullptr), nullptr, ArgumentsOf(GetCommandLineA()), showCommand);
  return kit::ExitStatus();
}
