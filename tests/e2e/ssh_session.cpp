#include "ssh_session.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// How long a local game may take to open its window and to end once asked
// to, and sshd and the tools it needs to start.
constexpr auto kStartLimit = 10s;
constexpr auto kEndLimit = 5s;
// How often a file or a log is looked at while waiting.
constexpr auto kLookInterval = 5ms;

// Debian's sshd, which is not on an ordinary user's PATH.
constexpr const char* kSshd = "/usr/sbin/sshd";
// Where sshd run as root separates its privileges: made by the service at
// boot, so missing where the service never ran.
constexpr const char* kPrivilegeSeparationDir = "/run/sshd";

std::string ReadFile(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream file(path);
  file << text;
  if (!file.flush()) {
    throw std::runtime_error("cannot write " + path);
  }
}

// A file's text, a line each.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line + "\n";
  }
  return text;
}

// Runs a tool to its end; throws unless it ends with status 0.
void Run(const std::vector<std::string>& argv) {
  Process tool(Launch{argv});
  const std::optional<int> status = tool.WaitFor(kStartLimit);
  if (status != std::optional<int>(0)) {
    throw std::runtime_error(argv[0] + " failed: " + tool.Stderr());
  }
}

std::string UserName() {
  const passwd* user = getpwuid(geteuid());
  if (user == nullptr) {
    throw std::runtime_error("this user has no name");
  }
  return user->pw_name;
}

}  // namespace

bool Shows(const std::vector<Rgb>& pixels, const std::vector<Region>& regions) {
  return std::all_of(regions.begin(), regions.end(),
                     [&](const Region& r) { return Drawn(pixels, r); });
}

bool GameScreenStandsWhole(const std::vector<Rgb>& pixels) {
  // The symbols are red, green and blue, and white stands there only in
  // the HUD's rows and beside the star.
  const Region gone[] = {kMenu[0], kMenu[1], kMenu[5]};  // the title, the hint, the credit
  return Shows(pixels, kGameScreen) &&
         std::none_of(std::begin(gone), std::end(gone), [&](const Region& r) {
           return CountNear(pixels, r.x0, r.y0, r.x1, r.y1, r.colour) > 0;
         });
}

std::vector<Rgb> LocalMenu(XServer& x, const NetworkScope& scope, const std::string& runtimeDir,
                           const std::string& binary) {
  auto local = StartGame(binary, x, scope, runtimeDir);
  const auto window = x.WaitForWindow("DxLib", local->pid(), kStartLimit);
  if (!window) {
    throw std::runtime_error("no local window; the game said: " + local->Stderr());
  }
  // The menu stands still: two looks alike show no frame under way.
  std::vector<Rgb> last;
  std::vector<Rgb> menu = x.CaptureWhen(*window, [&](const std::vector<Rgb>& pixels) {
    const bool steady = pixels == last;
    last = pixels;
    return steady && Shows(pixels, kMenu);
  });
  x.RequestClose(*window);
  if (local->WaitFor(kEndLimit) != std::optional<int>(0)) {
    throw std::runtime_error("the local game did not end: " + local->Stderr());
  }
  if (!Shows(menu, kMenu)) {
    throw std::runtime_error("the local window showed no menu");
  }
  return menu;
}

SshServer::SshServer(const NetworkScope& scope, const std::string& dir) : dir_(dir) {
  Run({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "", "-f", dir + "/host_key"});
  Run({"ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-C", "", "-f", dir + "/user_key"});
  const std::string port = std::to_string(scope.FreeLoopbackPort());
  WriteFile(dir + "/authorized_keys", ReadFile(dir + "/user_key.pub"));
  // No PAM, whose session needs root; the files' modes are not checked,
  // since their directories lie in /tmp. The far side's xauth writes the
  // forwarded display's cookie to a file of the caller's.
  WriteFile(dir + "/sshd_config", Lines({
                                      "ListenAddress 127.0.0.1:" + port,
                                      "HostKey " + dir + "/host_key",
                                      "AuthorizedKeysFile " + dir + "/authorized_keys",
                                      "PidFile none",
                                      "UsePAM no",
                                      "StrictModes no",
                                      "PasswordAuthentication no",
                                      "KbdInteractiveAuthentication no",
                                      "PermitUserRC no",
                                      "X11Forwarding yes",
                                      "SetEnv XAUTHORITY=" + dir + "/far_xauthority",
                                  }));
  WriteFile(dir + "/known_hosts", "[127.0.0.1]:" + port + " " + ReadFile(dir + "/host_key.pub"));
  WriteFile(dir + "/ssh_config", Lines({
                                     "Host game",
                                     "HostName 127.0.0.1",
                                     "Port " + port,
                                     "User " + UserName(),
                                     "IdentityFile " + dir + "/user_key",
                                     "IdentitiesOnly yes",
                                     "IdentityAgent none",
                                     "UserKnownHostsFile " + dir + "/known_hosts",
                                     "GlobalKnownHostsFile /dev/null",
                                     "StrictHostKeyChecking yes",
                                     "BatchMode yes",
                                     "ControlPath none",
                                     "LogLevel ERROR",
                                 }));
  if (access(kSshd, X_OK) != 0) {
    throw std::runtime_error(std::string("no ") + kSshd + ": install openssh-server");
  }
  if (geteuid() == 0 && mkdir(kPrivilegeSeparationDir, 0755) != 0 && errno != EEXIST) {
    throw std::runtime_error(std::string("cannot make ") + kPrivilegeSeparationDir + ": " +
                             std::strerror(errno));
  }
  sshd_ = std::make_unique<Process>(
      Launch{{kSshd, "-D", "-e", "-f", dir + "/sshd_config"}, {}, -1, {}, &scope});
  const std::string listening = "Server listening on 127.0.0.1 port " + port + ".";
  const auto end = Clock::now() + kStartLimit;
  while (sshd_->Stderr().find(listening) == std::string::npos) {
    if (!sshd_->Running() || Clock::now() >= end) {
      throw std::runtime_error("sshd did not listen: " + sshd_->Stderr());
    }
    std::this_thread::sleep_for(kLookInterval);
  }
}

SshServer::~SshServer() = default;

std::vector<std::string> SshServer::Client(const std::vector<std::string>& options,
                                           const std::string& command) const {
  std::vector<std::string> argv{"ssh", "-F", dir_ + "/ssh_config"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), {"game", command});
  return argv;
}

std::string SshServer::Log() const {
  return sshd_->Stderr();
}

std::vector<std::string> HeldLink(const std::string& relay, long bytesPerSecond,
                                  const std::string& countsFile) {
  // ssh execs the command through the user's shell, and gives it the port.
  std::string command = Quoted(relay) + " --proxy %p " + std::to_string(bytesPerSecond);
  if (!countsFile.empty()) {
    command += ' ' + Quoted(countsFile);
  }
  return {"-o", "ProxyCommand=" + command};
}

GameOverSsh StartGameOverSsh(const SshServer& sshd, const std::vector<std::string>& options,
                             const std::string& binary, std::map<std::string, std::string> env,
                             const XServer& x, const NetworkScope& scope, const std::string& dir,
                             std::chrono::milliseconds limit) {
  // The far side's session has sshd's environment, not this process's:
  // what the game needs is said on its command line, the sanitizers'
  // settings with it.
  for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name)) {
      env.emplace(name, value);
    }
  }
  const std::string pidFile = dir + "/game_pid";
  std::string command = "echo $$ > " + Quoted(pidFile) + " && exec env";
  for (const auto& [name, value] : env) {
    command += ' ' + Quoted(name + "=" + value);
  }
  command += ' ' + Quoted(binary);
  // The client reaches the X server through its socket file; it has no
  // cookie to give, nor does the server ask for one.
  GameOverSsh started;
  started.ssh =
      std::make_unique<Process>(Launch{sshd.Client(options, command),
                                       {{"DISPLAY", x.name()}, {"XAUTHORITY", dir + "/xauthority"}},
                                       -1,
                                       {},
                                       &scope});
  const auto end = Clock::now() + limit;
  std::string written;
  while ((written = ReadFile(pidFile)).empty() || written.back() != '\n') {
    if (!started.ssh->Running() || Clock::now() >= end) {
      throw std::runtime_error("the far side did not start the game; ssh said: " +
                               started.ssh->Stderr() + "\nsshd said: " + sshd.Log());
    }
    std::this_thread::sleep_for(kLookInterval);
  }
  started.game = std::stoi(written);
  return started;
}

std::string Quoted(const std::string& word) {
  std::string quoted = "'";
  for (const char c : word) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

}  // namespace e2e
