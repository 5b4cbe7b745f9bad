#include "platform/sdl/instance_lock.h"

#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace kit {

#if defined(_WIN32)

std::optional<std::string> InstanceLockDirectory() {
  return std::string();
}

InstanceLock::~InstanceLock() {
  Release();
}

// A named mutex in the session's namespace stands in for the lock file.
InstanceLock::Result InstanceLock::Acquire(const std::string& path) {
  const std::string name = "Local\\" + path;
  HANDLE mutex = CreateMutexA(nullptr, TRUE, name.c_str());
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

// A directory that is this user's own and closed to everybody else.
bool PrivateDirectory(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
         (info.st_mode & (S_IRWXG | S_IRWXO)) == 0;
}

bool MakePrivateDirectory(const std::string& path) {
  if (mkdir(path.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
    return false;
  }
  return PrivateDirectory(path);
}

}  // namespace

std::optional<std::string> InstanceLockDirectory() {
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/') {
    if (PrivateDirectory(runtime)) {
      return std::string(runtime);
    }
  }
  std::string cache;
  if (const char* xdgCache = std::getenv("XDG_CACHE_HOME");
      xdgCache != nullptr && *xdgCache == '/') {
    cache = xdgCache;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
    cache = std::string(home) + "/.cache";
  } else {
    return std::nullopt;
  }
  // The cache directory itself may be shared with other programs; ours is not.
  if (mkdir(cache.c_str(), S_IRWXU) != 0 && errno != EEXIST) {
    return std::nullopt;
  }
  const std::string own = cache + "/minigame";
  if (!MakePrivateDirectory(own)) {
    return std::nullopt;
  }
  return own;
}

InstanceLock::~InstanceLock() {
  Release();
}

InstanceLock::Result InstanceLock::Acquire(const std::string& path) {
  Release();
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) {
    return Result::Failed;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const bool held = errno == EWOULDBLOCK;
    close(fd);
    return held ? Result::HeldElsewhere : Result::Failed;
  }
  fd_ = fd;
  return Result::Acquired;
}

void InstanceLock::Release() {
  if (fd_ >= 0) {
    close(fd_);  // closing drops the lock; the file stays for the next run
    fd_ = -1;
  }
}

#endif

}  // namespace kit
