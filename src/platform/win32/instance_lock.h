// One running game per user session: a named mutex in the session's own
// namespace (Local\), which Windows frees with its holder however the
// process ends.
#pragma once

#include <windows.h>

#include <string>

namespace kit::win32 {

class InstanceLock {
 public:
  enum class Result {
    Acquired,
    HeldElsewhere,  // another process of this session holds it
    Failed,         // the name is taken by an object that is not a mutex, or no mutex can be made
  };

  InstanceLock() = default;
  ~InstanceLock() { Release(); }
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // name is the lock's own name, without the namespace.
  Result Acquire(const std::string& name);
  void Release();

 private:
  HANDLE mutex_ = nullptr;
};

// Brings the window of the game already running to the front, restoring it
// if it is minimised. Nothing happens when it has no window (yet).
void BringRunningGameForward();

}  // namespace kit::win32
