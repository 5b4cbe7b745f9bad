#include "platform/sdl/instance_lock.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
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

// A name taken by a socket that refuses connections is one whose holder has
// just closed it or has not started listening yet (a game starting at the
// same moment). The launch tries again this often, for this long.
constexpr auto kRefusedRetryInterval = std::chrono::milliseconds(5);
constexpr auto kRefusedRetryFor = std::chrono::milliseconds(200);

// A connection waits this long for room in a full backlog: a holder that
// does not drain it in that time does not answer.
constexpr timeval kConnectLimit{1, 0};

// An abstract socket address: a leading NUL, then the name, not terminated.
struct AbstractAddress {
  sockaddr_un address{};
  socklen_t length = 0;
};

bool AddressOf(const std::string& name, AbstractAddress* out) {
  if (name.empty() || name.size() + 1 > sizeof out->address.sun_path) {
    return false;
  }
  out->address.sun_family = AF_UNIX;
  out->address.sun_path[0] = '\0';
  std::memcpy(out->address.sun_path + 1, name.data(), name.size());
  out->length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return true;
}

bool SameUser(int connected) {
  ucred peer{};
  socklen_t size = sizeof peer;
  return getsockopt(connected, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == geteuid();
}

enum class Holder {
  ThisUser,
  OtherUser,
  Refusing,  // gone, not listening yet, or never
  Silent,    // its backlog stayed full
  Unknown,   // no socket to ask with
};

// Anybody may bind any abstract name, so a name already taken counts as this
// user's game only if its holder runs as this user, and as another user's
// program only if its holder runs as another: what a connection that fails
// says is never whose the name is. A connection that succeeds is also this
// launch's request for the window.
Holder AskHolder(const AbstractAddress& address) {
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
  } else if (errno == ECONNREFUSED) {
    holder = Holder::Refusing;
  } else if (errno == EAGAIN) {
    holder = Holder::Silent;
  }
  close(fd);
  return holder;
}

}  // namespace

std::string UsersOwn(const std::string& lockName) {
  return lockName + ".instance." + std::to_string(geteuid());
}

InstanceLock::~InstanceLock() {
  Release();
}

InstanceLock::Result InstanceLock::Acquire(const std::string& name) {
  Release();
  failure_.clear();
  AbstractAddress address;
  if (!AddressOf(name, &address)) {
    return Fail("its name is empty or too long for a Unix socket");
  }
  const auto refusedUntil = std::chrono::steady_clock::now() + kRefusedRetryFor;
  for (;;) {
    // Non-blocking, so that answering never waits.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
      return Fail(std::string("no Unix socket can be made: ") + std::strerror(errno));
    }
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length) == 0) {
      if (listen(fd, kBacklogConnections) != 0) {
        const int error = errno;
        close(fd);
        return Fail(std::string("cannot listen on its socket: ") + std::strerror(error));
      }
      fd_ = fd;
      return Result::Acquired;
    }
    const int error = errno;
    close(fd);
    if (error != EADDRINUSE) {
      return Fail(std::string("cannot bind its socket: ") + std::strerror(error));
    }
    switch (AskHolder(address)) {
      case Holder::ThisUser:
        return Result::HeldElsewhere;
      case Holder::OtherUser:
        return Fail("another user's program holds its name");
      case Holder::Silent:
        return Fail("the program holding its name does not answer");
      case Holder::Unknown:
        return Fail("no Unix socket can be made to ask who holds its name");
      case Holder::Refusing:
        if (std::chrono::steady_clock::now() >= refusedUntil) {
          return Fail("its name is held by a socket that refuses connections");
        }
        std::this_thread::sleep_for(kRefusedRetryInterval);
        break;
    }
  }
}

void InstanceLock::Release() {
  if (fd_ >= 0) {
    close(fd_);  // the name is free again at once
    fd_ = -1;
  }
}

bool InstanceLock::AnswerRequests() {
  // Called every frame, and nearly always with nothing waiting: a look
  // costs far less than an accept, which makes a socket before it finds
  // none to take.
  pollfd waiting{fd_, POLLIN, 0};
  if (fd_ < 0 || poll(&waiting, 1, 0) <= 0 || (waiting.revents & POLLIN) == 0) {
    return false;
  }
  bool asked = false;
  // As many as the backlog holds at most: connections that keep coming
  // while these are answered wait for the next call.
  for (int answered = 0; fd_ >= 0 && answered < kBacklogConnections; ++answered) {
    const int peer = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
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
