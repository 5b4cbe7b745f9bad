#include "wine_session.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace wine {
namespace {

using namespace std::chrono_literals;

// A new prefix's first start writes the whole registry and the system's
// folders.
constexpr auto kPrefixLimit = 180s;

constexpr auto kActivateLimit = 10s;

Session* theSession = nullptr;

}  // namespace

Session::Session() : prefix_(e2e::MakePrivateDirectory()) {
  // A prefix is made for its owner only in a folder that does not exist yet.
  prefix_ += "/prefix";
  e2e::Process boot(e2e::Launch{{"wineboot", "--init"}, Environment()});
  const auto status = boot.WaitFor(kPrefixLimit);
  if (status != std::optional<int>(0)) {
    throw std::runtime_error("wineboot did not make the prefix: " + boot.Stderr());
  }
  theSession = this;
}

Session::~Session() {
  e2e::Process stop(e2e::Launch{{"wineserver", "--kill"}, Environment()});
  stop.WaitFor(10s);
  const std::string folder = prefix_.substr(0, prefix_.rfind('/'));
  [[maybe_unused]] const int removed = std::system(("rm -rf '" + folder + "'").c_str());
  theSession = nullptr;
}

std::map<std::string, std::string> Session::Environment() const {
  return {
      {"DISPLAY", x_.name()},
      {"WINEPREFIX", prefix_},
      {"WINEDEBUG", "-all"},
      // No offer to download Wine's .NET and HTML engines: nothing here
      // needs them.
      {"WINEDLLOVERRIDES", "mscoree,mshtml="},
  };
}

std::unique_ptr<e2e::Process> Session::Start(const std::string& exe,
                                             std::vector<std::string> args) {
  // The game draws its own language whatever the locale: Wine takes the
  // user's display languages from it, and reports English for C.
  const bool choosesLanguage = std::any_of(args.begin(), args.end(), [](const std::string& arg) {
    return arg.rfind("--language=", 0) == 0;
  });
  if (exe == MINIGAME_EXE && !choosesLanguage) {
    args.push_back("--language=ja");
  }
  return StartInLocale(exe, "", std::move(args));
}

std::unique_ptr<e2e::Process> Session::StartInLocale(const std::string& exe,
                                                     const std::string& locale,
                                                     std::vector<std::string> args) {
  std::vector<std::string> argv{"wine", exe};
  argv.insert(argv.end(), args.begin(), args.end());
  std::map<std::string, std::string> env = Environment();
  env.emplace("LANG", locale);  // empty: unset
  for (const char* other : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) {
    env.emplace(other, "");
  }
  return std::make_unique<e2e::Process>(e2e::Launch{std::move(argv), std::move(env)});
}

void Session::Activate(Window window) {
  x_.SendProtocol(window, "WM_TAKE_FOCUS");
  // Wine activates the window and then gives it the X focus: once it has
  // the focus, a later change of focus comes after the activation.
  const auto end = std::chrono::steady_clock::now() + kActivateLimit;
  for (;;) {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(x_.display(), &focus, &revert);
    if (focus == window) {
      return;
    }
    if (std::chrono::steady_clock::now() >= end) {
      throw std::runtime_error("Wine did not take the focus it was offered");
    }
    std::this_thread::sleep_for(1ms);
  }
}

std::string Session::WindowsPath(const std::string& path) {
  return "Z:" + path;
}

Session& TheSession() {
  if (theSession == nullptr) {
    throw std::runtime_error("no Wine session");
  }
  return *theSession;
}

}  // namespace wine
