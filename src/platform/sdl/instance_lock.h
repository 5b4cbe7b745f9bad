// One running instance per user.
#pragma once

#include <optional>
#include <string>

namespace kit {

// Where the lock of this user's instance lives: $XDG_RUNTIME_DIR when it is
// a directory of this user's that only they can enter, else a private
// directory made in the user's cache directory. Nothing when neither can be
// had.
std::optional<std::string> InstanceLockDirectory();

// Holds the lock file while it lives. The lock is the operating system's, so
// it goes with its holder however the process ends, kill -9 included.
class InstanceLock {
 public:
  enum class Result { Acquired, HeldElsewhere, Failed };

  InstanceLock() = default;
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  Result Acquire(const std::string& path);
  void Release();

 private:
#if defined(_WIN32)
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

}  // namespace kit
