#include "process.h"

#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

// How often a thread is looked at, and how long WaitUntilAsleep must see
// it in one sleep: a game waiting for events wakes once a second, and one
// drawing frames every 16.7 ms.
constexpr auto kLookInterval = 10ms;
constexpr auto kAsleepSpan = 250ms;

// Creates the file and leaves it in place, which reserves the name and lets a later open do
// without O_CREAT. The caller removes it.
std::string TempPath(const char* stem) {
  char pattern[64];
  std::snprintf(pattern, sizeof pattern, "/tmp/%s-XXXXXX", stem);
  const int fd = mkstemp(pattern);
  if (fd < 0) {
    throw std::runtime_error("mkstemp");
  }
  close(fd);
  return pattern;
}

// Writes the text in a single write call, as the kernel demands for the uid and gid maps; a short
// write counts as failure.
bool WriteFile(const std::string& path, const std::string& text) {
  const int fd = open(path.c_str(), O_WRONLY);
  if (fd < 0) {
    return false;
  }
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  return written;
}

// The identity of one of a process's namespaces ("net", "user").
ino_t NamespaceOf(pid_t pid, const char* kind) {
  struct stat info {};
  const std::string path = "/proc/" + std::to_string(pid) + "/ns/" + kind;
  return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// In a forked child: joins the holder's user namespace (if it has one of its
// own) and then its network namespace.
bool JoinScope(pid_t holder) {
  // The user namespace comes first: joining it gives an ordinary user the capabilities that
  // joining the network namespace requires.
  for (const char* kind : {"user", "net"}) {
    // A namespace already shared is skipped, because setns refuses to re-enter the caller's own
    // user namespace.
    if (NamespaceOf(holder, kind) == NamespaceOf(getpid(), kind)) {
      continue;
    }
    const std::string path = "/proc/" + std::to_string(holder) + "/ns/" + kind;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || setns(fd, 0) != 0) {
      return false;
    }
    close(fd);
  }
  return true;
}

// In a forked child: a network namespace of its own. Root makes it directly;
// any other user first makes a user namespace in which it is itself.
bool UnshareNetwork() {
  if (unshare(CLONE_NEWNET) == 0) {
    return true;
  }
  // Read before unshare: inside a new user namespace without maps, both calls would return the
  // overflow ids instead.
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
    return false;
  }
  // The order matters: without privileges, the kernel accepts a gid_map only after setgroups has
  // been denied. Each map has one entry, so user 1000 would get "1000 1000 1".
  return WriteFile("/proc/self/setgroups", "deny") &&
         WriteFile("/proc/self/uid_map", std::to_string(uid) + " " + std::to_string(uid) + " 1") &&
         WriteFile("/proc/self/gid_map", std::to_string(gid) + " " + std::to_string(gid) + " 1");
}

}  // namespace

NetworkScope::NetworkScope() {
  int ready[2];
  if (pipe2(ready, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  holder_ = fork();
  if (holder_ < 0) {
    throw std::runtime_error("fork");
  }
  if (holder_ == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    const char answer = UnshareNetwork() ? 'y' : 'n';
    if (write(ready[1], &answer, 1) != 1) {
      _exit(1);
    }
    for (;;) {
      pause();
    }
  }
  close(ready[1]);
  char answer = 0;
  const bool made = read(ready[0], &answer, 1) == 1 && answer == 'y';
  close(ready[0]);
  if (!made) {
    kill(holder_, SIGKILL);
    waitpid(holder_, nullptr, 0);
    throw std::runtime_error(std::string("cannot make a network namespace for the test: ") +
                             std::strerror(errno));
  }
}

NetworkScope::~NetworkScope() {
  kill(holder_, SIGKILL);
  waitpid(holder_, nullptr, 0);
}

int NetworkScope::FreeLoopbackPort() const {
  int answer[2];
  if (pipe2(answer, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  // A child joins the scope: the test itself stays where it is.
  const pid_t child = fork();
  if (child < 0) {
    throw std::runtime_error("fork");
  }
  if (child == 0) {
    close(answer[0]);
    int port = -1;
    ifreq loopback{};
    std::strncpy(loopback.ifr_name, "lo", sizeof loopback.ifr_name - 1);
    const int control = JoinScope(holder_) ? socket(AF_INET, SOCK_DGRAM, 0) : -1;
    if (control >= 0 && ioctl(control, SIOCGIFFLAGS, &loopback) == 0) {
      loopback.ifr_flags |= IFF_UP;
      const int listener =
          ioctl(control, SIOCSIFFLAGS, &loopback) == 0 ? socket(AF_INET, SOCK_STREAM, 0) : -1;
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t length = sizeof address;
      if (listener >= 0 &&
          bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
          getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
      }
    }
    const int error = errno;
    const int told[2] = {port, error};
    _exit(write(answer[1], told, sizeof told) == sizeof told ? 0 : 1);
  }
  close(answer[1]);
  int told[2] = {-1, 0};
  const bool heard = read(answer[0], told, sizeof told) == sizeof told;
  close(answer[0]);
  waitpid(child, nullptr, 0);
  if (!heard || told[0] < 0) {
    throw std::runtime_error(std::string("cannot find a free port on the scope's loopback: ") +
                             std::strerror(told[1]));
  }
  return told[0];
}

std::string MakePrivateDirectory() {
  char pattern[] = "/tmp/minigame-e2e-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    throw std::runtime_error("mkdtemp");
  }
  return pattern;
}

PrivateDirectory::~PrivateDirectory() {
  [[maybe_unused]] const int removed = std::system(("rm -rf '" + path_ + "'").c_str());
}

Process::Process(const Launch& launch) : stderrPath_(TempPath("minigame-e2e-stderr")) {
  pid_ = fork();
  if (pid_ < 0) {
    throw std::runtime_error("fork");
  }
  if (pid_ == 0) {
    const int err = open(stderrPath_.c_str(), O_WRONLY | O_TRUNC);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd) {
      if (fd != launch.inheritFd) {
        close(fd);
      }
    }
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (launch.scope != nullptr && !JoinScope(launch.scope->holder())) {
      std::perror("joining the network scope");
      _exit(126);
    }
    for (const auto& [name, value] : launch.env) {
      if (value.empty()) {
        unsetenv(name.c_str());
      } else {
        setenv(name.c_str(), value.c_str(), 1);
      }
    }
    std::vector<char*> args;
    for (const std::string& arg : launch.argv) {
      args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    for (int fd : launch.closedStreams) {
      close(fd);
    }
    execvp(args[0], args.data());
    _exit(127);
  }
}

Process::~Process() {
  if (Running()) {
    Signal(SIGKILL);
    WaitFor(5s);
  }
  unlink(stderrPath_.c_str());
}

// The status is kept because a process can be reaped only once; later calls return it at once.
// waitpid is tried before the clock, so a limit of 0 still polls once. A death by SIGKILL (9)
// gives 137.
std::optional<int> Process::WaitFor(std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (!status_) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    } else if (Clock::now() >= end) {
      break;
    } else {
      std::this_thread::sleep_for(10ms);
    }
  }
  return status_;
}

bool Process::Running() {
  return !WaitFor(0ms).has_value();
}

void Process::Signal(int signal) {
  // Once the process is reaped, its pid may belong to another one, so no signal is sent.
  if (!status_) {
    kill(pid_, signal);
  }
}

std::optional<int> Process::End(std::chrono::milliseconds limit) {
  Signal(SIGTERM);
  return WaitFor(limit);
}

std::string Process::Stderr() const {
  std::ifstream file(stderrPath_);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::optional<ThreadLook> Process::MainThread() const {
  // The state first, then the sleeps: a thread that woke and slept again
  // before its state was read has counted one more sleep by then, so two
  // looks that find it asleep with the same count saw it in one sleep
  // throughout.
  const std::string task = "/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_);
  std::ifstream stat(task + "/stat");
  std::string text;
  if (!std::getline(stat, text)) {
    return std::nullopt;
  }
  // The state follows the name, which is in parentheses and may hold any
  // character.
  const std::size_t nameEnd = text.rfind(')');
  if (nameEnd == std::string::npos || nameEnd + 2 >= text.size()) {
    return std::nullopt;
  }
  ThreadLook look;
  look.asleep = text[nameEnd + 2] == 'S';
  std::ifstream status(task + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) {
      look.sleeps = std::stol(line.substr(line.find(':') + 1));
      return look;
    }
  }
  return std::nullopt;
}

bool Process::WaitUntilAsleep(std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  // The first look of the run that saw the thread asleep in one sleep.
  std::optional<std::pair<Clock::time_point, long>> since;
  while (Running()) {
    const auto now = Clock::now();
    const std::optional<ThreadLook> look = MainThread();
    if (!look || !look->asleep) {
      since.reset();
    } else if (!since || since->second != look->sleeps) {
      since.emplace(now, look->sleeps);
    } else if (now - since->first >= kAsleepSpan) {
      return true;
    }
    if (now >= end) {
      return false;
    }
    std::this_thread::sleep_for(kLookInterval);
  }
  return false;
}

ThreadWatch Process::WatchMainThread(std::chrono::milliseconds span,
                                     std::chrono::milliseconds limit) const {
  ThreadWatch watch;
  const auto start = Clock::now();
  const std::optional<ThreadLook> first = MainThread();
  for (std::optional<ThreadLook> look = first; look; look = MainThread()) {
    ++watch.looks;
    watch.awake += look->asleep ? 0 : 1;
    watch.sleeps = look->sleeps - first->sleeps;
    const auto since = Clock::now() - start;
    if (since >= span && look->asleep) {
      watch.asleepAtEnd = true;
      break;
    }
    if (since >= span + limit) {
      break;
    }
    std::this_thread::sleep_for(kLookInterval);
  }
  return watch;
}

std::string ThreadWatch::Summary() const {
  return std::to_string(looks) + " looks, " + std::to_string(awake) + " of them awake, " +
         std::to_string(sleeps) + " sleeps, " + (asleepAtEnd ? "asleep" : "awake") + " at the end";
}

// The condition is looked at before the clock, so it is tested at least once, even with a limit of
// 0.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() >= end) {
      return false;
    }
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

}  // namespace e2e
