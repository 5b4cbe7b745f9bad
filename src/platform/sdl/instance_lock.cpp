#include "platform/sdl/instance_lock.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#endif

namespace kit {

#if defined(_WIN32)

std::string UserInstanceLockName() {
  return MINIGAME_APP_ID;  // a Local\ mutex is per user session already
}

InstanceLock::~InstanceLock() {
  Release();
}

// A named mutex in the session's namespace stands in for the socket.
InstanceLock::Result InstanceLock::Acquire(const std::string& name) {
  Release();
  const std::string local = "Local\\" + name;
  HANDLE mutex = CreateMutexA(nullptr, TRUE, local.c_str());
  if (mutex == nullptr) {
    return Result::Failed;
  }
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    return Result::HeldElsewhere;
  }
  handle_ = mutex;
  return Result::Acquired;
}

void InstanceLock::Release() {
  if (handle_ != nullptr) {
    ReleaseMutex(static_cast<HANDLE>(handle_));
    CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
  }
}

#else

namespace {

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

// Anybody may bind any abstract name, so a name already taken counts as this
// user's game only if its holder runs as this user.
bool HeldBySameUser(const AbstractAddress& address) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    return false;
  }
  bool same = false;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length) == 0) {
    ucred holder{};
    socklen_t size = sizeof holder;
    same = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &holder, &size) == 0 && holder.uid == geteuid();
  }
  close(fd);
  return same;
}

}  // namespace

std::string UserInstanceLockName() {
  return std::string(MINIGAME_APP_ID) + ".instance." + std::to_string(geteuid());
}

InstanceLock::~InstanceLock() {
  Release();
}

InstanceLock::Result InstanceLock::Acquire(const std::string& name) {
  Release();
  AbstractAddress address;
  if (!AddressOf(name, &address)) {
    return Result::Failed;
  }
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return Result::Failed;
  }
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length) != 0) {
    const bool taken = errno == EADDRINUSE;
    close(fd);
    if (taken && HeldBySameUser(address)) {
      return Result::HeldElsewhere;
    }
    return Result::Failed;
  }
  // Listening lets a second instance connect and see who holds the name.
  if (listen(fd, 8) != 0) {
    close(fd);
    return Result::Failed;
  }
  fd_ = fd;
  return Result::Acquired;
}

void InstanceLock::Release() {
  if (fd_ >= 0) {
    close(fd_);  // the name is free again at once
    fd_ = -1;
  }
}

#endif

}  // namespace kit
