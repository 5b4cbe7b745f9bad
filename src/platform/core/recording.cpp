#include "platform/core/recording.h"

#include <cerrno>
#include <cstring>

#include "platform/core/for_hosts.h"
#include "platform/core/replay.h"

namespace kit {

Recording::Recording(unsigned seed, std::string_view language, std::FILE* file)
    : lines_(ReplayHeader(seed, language)), file_(file) {
  if (file_ != nullptr) {
    Write(0, lines_);
    endAt_ = static_cast<long>(lines_.size());
  }
}

Recording::~Recording() {
  if (file_ != nullptr) {
    std::fclose(file_);
  }
}

void Recording::Write(long at, const std::string& text) {
  if (!written_) {
    return;
  }
  // One write for the change and the end after it: a kill comes before it
  // or after it.
  errno = 0;
  written_ = std::fseek(file_, at, SEEK_SET) == 0 &&
             std::fwrite(text.data(), 1, text.size(), file_) == text.size() &&
             std::fflush(file_) == 0;
  if (!written_) {
    // The game goes on; the player is told the file stops short.
    Notice("cannot write the recording on" +
           (errno != 0 ? " (" + std::string(std::strerror(errno)) + ")" : std::string()) +
           "; it holds the frames before frame " + std::to_string(frame_ < 0 ? 0 : frame_));
  }
}

void Recording::Frame(int frame, const std::vector<int>& keys) {
  const bool changed = keys != last_;
  frame_ = frame;
  std::string change;
  if (changed) {
    change = ChangeLine(frame, keys);
    lines_ += change;
    last_ = keys;
  }
  if (file_ != nullptr) {
    Write(endAt_, change + EndLine(frame));
    endAt_ += static_cast<long>(change.size());
  }
}

std::string Recording::Text() const {
  return lines_ + EndLine(frame_ < 0 ? 0 : frame_);
}

}  // namespace kit
