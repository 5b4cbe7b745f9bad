// Small figures for the benchmarks: percentiles and the clocks they read.
#pragma once

#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace bench {

inline std::int64_t NowNs(clockid_t clock = CLOCK_MONOTONIC) {
  timespec now{};
  clock_gettime(clock, &now);
  return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

// The p-th percentile (0..100) of the values, nearest rank.
inline double Percentile(std::vector<double> values, double p) {
  if (values.empty()) {
    return 0;
  }
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<std::size_t>(p / 100.0 * (values.size() - 1) + 0.5);
  return values[std::min(rank, values.size() - 1)];
}

// CPU seconds the process's threads have run, as the scheduler counts them
// (in nanoseconds, /proc/self/task/*/schedstat), not in the clock ticks
// getrusage samples, which are too coarse for a process that runs 1 % of a
// second.
inline double CpuSeconds() {
  double seconds = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream stat(task.path() / "schedstat");
    unsigned long long runNs = 0;
    if (stat >> runNs) {
      seconds += static_cast<double>(runNs) / 1e9;
    }
  }
  return seconds;
}

inline long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Milliseconds from the launcher's clock reading in MINIGAME_BENCH_T0 (ns of
// CLOCK_REALTIME, taken just before exec) to now; -1 without it.
inline double MsSinceLaunch() {
  const char* t0 = std::getenv("MINIGAME_BENCH_T0");
  if (t0 == nullptr) {
    return -1;
  }
  return (NowNs(CLOCK_REALTIME) - std::atoll(t0)) / 1e6;
}

// The window figures both the game and the floor program print, as one line
// of name=value pairs.
struct WindowFigures {
  double startupMs = -1;
  double cpuPerSecond = 0;
  double fps = 0;
  double intervalP1Ms = 0;
  double intervalP50Ms = 0;
  double intervalP99Ms = 0;
  double within2MsShare = 0;  // of intervals within 2 ms of 1/60 s
  long peakRssKb = 0;
};

// From the times of the presents of the measured span and the CPU seconds
// used over it.
inline WindowFigures FiguresOf(const std::vector<std::int64_t>& presents, double cpuSeconds) {
  WindowFigures figures;
  std::vector<double> intervals;
  for (std::size_t i = 1; i < presents.size(); ++i) {
    intervals.push_back((presents[i] - presents[i - 1]) / 1e6);
  }
  const double span = (presents.back() - presents.front()) / 1e9;
  figures.cpuPerSecond = cpuSeconds / span;
  figures.fps = intervals.size() / span;
  figures.intervalP1Ms = Percentile(intervals, 1);
  figures.intervalP50Ms = Percentile(intervals, 50);
  figures.intervalP99Ms = Percentile(intervals, 99);
  const double frameMs = 1000.0 / 60;
  figures.within2MsShare =
      std::count_if(intervals.begin(), intervals.end(),
                    [&](double ms) { return ms > frameMs - 2 && ms < frameMs + 2; }) /
      static_cast<double>(intervals.size());
  figures.peakRssKb = PeakRssKb();
  return figures;
}

// The span a window benchmark measures: from the frame given, or, where
// frames come slower than that (a slow link), from a second and a half
// after the start once the frame earliestFrame has passed (the screen to
// measure is up); for the seconds given, or as many frames as fit in them.
class Span {
 public:
  static constexpr std::int64_t kLeadNs = 1'500'000'000;

  Span(int fromFrame, int seconds, int earliestFrame = 0)
      : fromFrame_(fromFrame),
        earliestFrame_(earliestFrame),
        lastFrame_(fromFrame + seconds * 60),
        seconds_(seconds) {}

  // Called at the start of each frame; true from the first measured one.
  bool Measures(int frame) {
    const bool late = frame >= earliestFrame_ && NowNs() - launchNs_ >= kLeadNs;
    if (startNs_ == 0 && (frame >= fromFrame_ || late)) {
      startNs_ = NowNs();
    }
    return startNs_ != 0;
  }
  bool Over(int frame) const {
    return frame > lastFrame_ ||
           (startNs_ != 0 &&
            NowNs() - startNs_ >= static_cast<std::int64_t>(seconds_) * 1'000'000'000);
  }

 private:
  int fromFrame_;
  int earliestFrame_;
  int lastFrame_;
  int seconds_;
  std::int64_t launchNs_ = NowNs();
  std::int64_t startNs_ = 0;
};

inline void Print(const WindowFigures& f) {
  std::printf(
      "startup_ms=%.1f cpu_per_s=%.4f fps=%.3f p1_ms=%.2f p50_ms=%.2f p99_ms=%.2f "
      "within_2ms=%.4f peak_rss_kb=%ld\n",
      f.startupMs, f.cpuPerSecond, f.fps, f.intervalP1Ms, f.intervalP50Ms, f.intervalP99Ms,
      f.within2MsShare, f.peakRssKb);
}

}  // namespace bench
