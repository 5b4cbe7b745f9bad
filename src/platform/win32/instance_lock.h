// One running game per user session: a named mutex in the session's own
// namespace (Local\), which Windows frees with its holder however the
// process ends. The holder's window carries a property named for the lock,
// by which a second start finds it: a tool or a test with a lock of its own
// opens a window of the same class, which a second start of the game must
// not bring forward.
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

  // The property that marks the holder's window, for the lock's name.
  static std::wstring WindowProperty(const std::string& name);

 private:
  HANDLE mutex_ = nullptr;
};

// Brings the window of the game holding the named lock to the front,
// restoring it if it is minimised. Nothing happens when it has no window
// (yet).
void BringRunningGameForward(const std::string& lockName);

}  // namespace kit::win32
