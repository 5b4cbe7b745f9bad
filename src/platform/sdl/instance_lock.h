// One running instance per user.
#pragma once

#include <string>

namespace kit {

// The lock's name for this user: the same whatever the environment says, so
// that one user never gets two games.
std::string UserInstanceLockName();

// Holds the lock while it lives. On Linux the lock is a Unix socket bound to
// a name in the abstract namespace: it needs no file that could be missing,
// shared or replaced by a link, and the kernel frees it with its holder
// however the process ends, kill -9 included.
class InstanceLock {
 public:
  enum class Result {
    Acquired,
    HeldElsewhere,  // another process of this user holds it
    Failed,         // no socket, or the name is taken by another user's process
  };

  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  Result Acquire(const std::string& name);
  void Release();

 private:
#if defined(_WIN32)
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

}  // namespace kit
