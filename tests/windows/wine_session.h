// The Windows build under Wine, in one Xvfb server for the whole run: the
// Wine prefix is made once (its first start takes seconds), and every test
// starts the cross-built programs in it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "e2e/process.h"
#include "e2e/x_session.h"

namespace wine {

class Session {
 public:
  // Starts the X server and makes the prefix; throws if either fails.
  Session();
  // Stops the prefix's Wine server and removes the prefix.
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  e2e::XServer& x() { return x_; }

  // Starts a Windows program of the build (given by its Linux path), with
  // arguments as Windows sees them. The game is started in its own language
  // unless the arguments choose one.
  std::unique_ptr<e2e::Process> Start(const std::string& exe, std::vector<std::string> args = {});

  // Starts it as Start does, but with the locale (LANG) given, the other
  // locale variables unset, and no language chosen for it.
  std::unique_ptr<e2e::Process> StartInLocale(const std::string& exe, const std::string& locale,
                                              std::vector<std::string> args = {});

  // What a window manager does when the player clicks a window: tells it to
  // take the focus (WM_TAKE_FOCUS), which is what makes Wine activate it
  // (the X focus alone does not), and waits until it has. Throws if it does
  // not within seconds.
  void Activate(Window window);

  // A Linux path as the programs under Wine name it (on drive Z:).
  static std::string WindowsPath(const std::string& path);

 private:
  std::map<std::string, std::string> Environment() const;

  e2e::XServer x_;
  std::string prefix_;
};

// The session of the run, made by the test environment before any test.
Session& TheSession();

}  // namespace wine
