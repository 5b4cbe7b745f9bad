#include "platform/sdl/instance_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

namespace kit::sdl {

InstanceLock::Result InstanceLock::Fail(std::string cause) {
  failure_ = std::move(cause);
  return Result::Failed;
}

namespace {

// Up to this many launches wait for the holder to answer them before a
// connection is refused: the most a listening socket takes, far more than a
// player's clicks between two frames.
constexpr int kBacklogConnections = SOMAXCONN;

// A lock whose holder has not yet said its display, or whose socket refuses
// connections, belongs to a game starting or ending at this very moment. The
// launch looks again this often, for this long.
constexpr auto kSettleRetryInterval = std::chrono::milliseconds(5);
constexpr auto kSettleRetryFor = std::chrono::milliseconds(200);

// A connection waits this long for room in a full backlog: a holder that
// does not drain it in that time does not answer.
constexpr timeval kConnectLimit{1, 0};

// The most of the lock file a launch reads: a display's name is far shorter.
constexpr std::size_t kMostDisplayBytes = 1024;

std::string Cause(const std::string& what) {
  return what + ": " + std::strerror(errno);
}

struct SocketAddress {
  sockaddr_un address{};
  socklen_t length = 0;
};

SocketAddress AddressOf(const std::string& path) {
  SocketAddress out;
  out.address.sun_family = AF_UNIX;
  std::memcpy(out.address.sun_path, path.data(), path.size());
  out.length = static_cast<socklen_t>(sizeof out.address);
  return out;
}

bool SameUser(int connected) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(connected, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

enum class Holder {
  ThisUser,
  OtherUser,
  Refusing,  // gone, or not listening yet
  Silent,    // its backlog stayed full
  Unknown,   // no socket to ask with
};

// Only the user (and root) can make a socket in the user's directory, but
// only a credential says whose it is. A connection that succeeds is also
// this launch's request for the window.
Holder AskHolder(const SocketAddress& address) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return Holder::Unknown;
  }
  // Linux bounds a connect waiting for room in the backlog by the socket's
  // send timeout.
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &kConnectLimit, sizeof kConnectLimit);
  int connected = -1;
  do {
    connected = connect(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length);
  } while (connected != 0 && errno == EINTR);
  Holder holder = Holder::Unknown;
  if (connected == 0) {
    holder = SameUser(fd) ? Holder::ThisUser : Holder::OtherUser;
  } else if (errno == ECONNREFUSED || errno == ENOENT) {
    holder = Holder::Refusing;
  } else if (errno == EAGAIN) {
    holder = Holder::Silent;
  }
  close(fd);
  return holder;
}

// The display a holder wrote into its lock file, once it listens: the file's
// text up to its newline. Nothing while the holder is still starting.
std::optional<std::string> HoldersDisplay(int file) {
  std::string text(kMostDisplayBytes, '\0');
  const ssize_t read = pread(file, text.data(), text.size(), 0);
  if (read <= 0 || text[static_cast<std::size_t>(read) - 1] != '\n') {
    return std::nullopt;
  }
  text.resize(static_cast<std::size_t>(read) - 1);
  return text;
}

// An X display's name without the parts that name the default: the host
// "unix" is the local one, and a missing screen is screen 0.
std::string Canonical(const std::string& display) {
  const std::size_t colon = display.rfind(':');
  if (colon == std::string::npos) {
    return display;  // not an X display's name (Wayland's, say)
  }
  std::string host = display.substr(0, colon);
  std::string number = display.substr(colon + 1);
  if (host == "unix") {
    host.clear();
  }
  if (number.find('.') == std::string::npos) {
    number += ".0";
  }
  return host + ":" + number;
}

}  // namespace

bool IsUsersOwnDirectory(const std::string& path, std::string* why) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) {
    *why = Cause(path);
    return false;
  }
  if (S_ISLNK(info.st_mode)) {
    *why = path + " is a symbolic link";
  } else if (!S_ISDIR(info.st_mode)) {
    *why = path + " is not a directory";
  } else if (info.st_uid != geteuid()) {
    *why = path + " belongs to user " + std::to_string(info.st_uid) + ", not to this one";
  } else if ((info.st_mode & 07777) != 0700) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    *why = path + " has mode " + mode + ", not 0700";
  } else {
    return true;
  }
  return false;
}

std::string LockDirectory(std::string* why) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string ignored;
  if (runtime != nullptr && runtime[0] == '/' && IsUsersOwnDirectory(runtime, &ignored)) {
    return runtime;
  }
  const std::string own = "/tmp/minigame-" + std::to_string(geteuid());
  if (mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) {
    *why = Cause("cannot make " + own);
    return {};
  }
  if (!IsUsersOwnDirectory(own, why)) {
    *why += "; remove it, or set XDG_RUNTIME_DIR to a directory of your own";
    return {};
  }
  return own;
}

std::string DisplayToOpen() {
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* display = std::getenv(variable);
    if (display != nullptr && display[0] != '\0') {
      return display;
    }
  }
  return {};
}

bool SameDisplay(const std::string& a, const std::string& b) {
  return Canonical(a) == Canonical(b);
}

InstanceLock::~InstanceLock() {
  Release();
}

InstanceLock::Result InstanceLock::Acquire(const std::string& name, const std::string& display) {
  Release();
  failure_.clear();
  elsewhere_.clear();
  if (name.empty() || name.front() == '.' || name.find('/') != std::string::npos) {
    return Fail("its name \"" + name + "\" is not a file's name");
  }
  std::string why;
  const std::string directory = LockDirectory(&why);
  if (directory.empty()) {
    return Fail(why);
  }
  const std::string socketPath = directory + "/" + name;
  if (socketPath.size() + 1 > sizeof sockaddr_un::sun_path) {
    return Fail(socketPath + " is too long a path for a Unix socket");
  }
  const std::string filePath = socketPath + ".lock";
  const auto settledBy = std::chrono::steady_clock::now() + kSettleRetryFor;
  for (;;) {
    const int file = open(filePath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (file < 0) {
      return Fail(Cause("cannot open " + filePath));
    }
    if (flock(file, LOCK_EX | LOCK_NB) == 0) {
      file_ = file;
      return Hold(socketPath, display);
    }
    const int error = errno;
    const std::optional<std::string> holders = HoldersDisplay(file);
    close(file);
    if (error != EWOULDBLOCK) {
      errno = error;
      return Fail(Cause("cannot lock " + filePath));
    }
    if (holders && !SameDisplay(*holders, display)) {
      elsewhere_ = *holders;
      return Result::HeldOnADisplay;
    }
    if (holders) {
      switch (AskHolder(AddressOf(socketPath))) {
        case Holder::ThisUser:
          return Result::HeldElsewhere;
        case Holder::OtherUser:
          return Fail("another user's program listens on " + socketPath);
        case Holder::Silent:
          return Fail("the game holding it does not answer");
        case Holder::Unknown:
          return Fail(Cause("no Unix socket can be made to ask the game holding it"));
        case Holder::Refusing:
          break;  // ending: the lock is free in a moment
      }
    }
    if (std::chrono::steady_clock::now() >= settledBy) {
      return Fail("the program holding " + filePath + " does not answer");
    }
    std::this_thread::sleep_for(kSettleRetryInterval);
  }
}

// The lock file is emptied first, so that launches wait for this holder
// rather than read the display of one that was killed; the socket a killed
// holder left is replaced; the display is written last, once launches can
// connect.
InstanceLock::Result InstanceLock::Hold(const std::string& socketPath, const std::string& display) {
  if (ftruncate(file_, 0) != 0) {
    const std::string cause = Cause("cannot empty its lock file");
    Release();
    return Fail(cause);
  }
  if (unlink(socketPath.c_str()) != 0 && errno != ENOENT) {
    const std::string cause = Cause("cannot remove the old socket " + socketPath);
    Release();
    return Fail(cause);
  }
  // Non-blocking, so that answering never waits.
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    const std::string cause = Cause("no Unix socket can be made");
    Release();
    return Fail(cause);
  }
  const SocketAddress address = AddressOf(socketPath);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length) != 0 ||
      listen(fd, kBacklogConnections) != 0) {
    const std::string cause = Cause("cannot listen on " + socketPath);
    close(fd);
    Release();
    return Fail(cause);
  }
  socket_ = fd;
  socketPath_ = socketPath;
  const std::string line = display + "\n";
  if (pwrite(file_, line.data(), line.size(), 0) != static_cast<ssize_t>(line.size())) {
    const std::string cause = Cause("cannot write its lock file");
    Release();
    return Fail(cause);
  }
  return Result::Acquired;
}

void InstanceLock::Release() {
  if (socket_ >= 0) {
    unlink(socketPath_.c_str());
    close(socket_);
    socket_ = -1;
  }
  if (file_ >= 0) {
    [[maybe_unused]] const int emptied = ftruncate(file_, 0);
    close(file_);  // the lock is free again at once
    file_ = -1;
  }
}

bool InstanceLock::AnswerRequests() {
  // Called every frame, and nearly always with nothing waiting: a look
  // costs far less than an accept, which makes a socket before it finds
  // none to take.
  pollfd waiting{socket_, POLLIN, 0};
  if (socket_ < 0 || poll(&waiting, 1, 0) <= 0 || (waiting.revents & POLLIN) == 0) {
    return false;
  }
  bool asked = false;
  // As many as the backlog holds at most: connections that keep coming
  // while these are answered wait for the next call.
  for (int answered = 0; socket_ >= 0 && answered < kBacklogConnections; ++answered) {
    const int peer = accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
    if (peer < 0) {
      if (errno == EINTR || errno == ECONNABORTED) {
        continue;
      }
      break;  // none left (EAGAIN), or none can be taken now
    }
    asked = SameUser(peer) || asked;
    close(peer);
  }
  return asked;
}

}  // namespace kit::sdl
