// Opening and closing the page's game: the web host's Open, Close, Say and
// Note.
//
// Open takes the page's canvas and the keys of the key table, then the
// one-instance lock: a second tab of the page says so and opens nothing.
// The page decides how large the canvas is shown, so the window mode is
// the page's, not the game's.
#include <string_view>

#include "platform/core/for_hosts.h"
#include "platform/core/host.h"
#include "platform/core/input/key_table.h"
#include "platform/game_kit.h"
#include "platform/web/browser.h"
#include "platform/web/host_state.h"

namespace kit::web {
namespace {

// The keys the game reads, whose browser action (scrolling) is prevented.
constexpr int kGameKeys[] = {kScanEscape, kScanReturn, kScanUp, kScanLeft, kScanRight, kScanDown};

bool IsGameKey(int scanCode) {
  for (int key : kGameKeys) {
    if (key == scanCode) {
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<HostSession>& TheHost() {
  static std::optional<HostSession> host;
  return host;
}

}  // namespace kit::web

namespace kit::host {

Opened Open(const OpenOptions& options) {
  if (!browser::Start()) {
    ReportFailure("this browser cannot draw on the page's canvas");
    return Opened::Failed;
  }
  for (const KeyRow& row : KeyTable()) {
    if (!row.webCode.empty()) {
      browser::AddKey(row.webCode, row.directInput, web::IsGameKey(row.directInput));
    }
  }
  // Web locks are the page's origin's own: the name needs nothing more.
  if (!browser::TakeInstanceLock(options.instanceLockName)) {
    Say("already running in another tab");
    return Opened::AlreadyRunning;
  }
  web::TheHost().emplace().frameStartMs = browser::NowMs();
  return Opened::Yes;
}

void Close() {
  web::TheHost().reset();
  browser::ReleaseInstanceLock();
}

void Say(std::string_view line) {
  browser::Say(line);
}

void Note(std::string_view line) {
  browser::Note(line);
}

}  // namespace kit::host
