/*
 * Holds one clock for the whole process: setWorkClock swaps it in under the mutex and sets the
 * flag, so workClockNow locks only once a clock is set and reads the steady clock otherwise.
 */
#include "WorkClock.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <utility>

namespace platform {

namespace {
std::atomic<bool> gReplaced{false};
std::mutex gClockMutex;
WorkClock gClock;
}  // namespace

WorkTime workClockNow() {
  if (gReplaced.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(gClockMutex);
    if (gClock) return gClock();
  }
  return std::chrono::steady_clock::now();
}

WorkTime workDeadline(double seconds) {
  // The negated test also sends NaN to the end of time.
  if (!(seconds > 0)) return WorkTime::max();
  return workClockNow() + std::chrono::duration_cast<WorkTime::duration>(
                              std::chrono::duration<double>(std::min(seconds, 1e6)));
}

WorkClock setWorkClock(WorkClock clock) {
  std::lock_guard<std::mutex> lock(gClockMutex);
  std::swap(gClock, clock);
  gReplaced.store(static_cast<bool>(gClock), std::memory_order_release);
  return clock;
}

}  // namespace platform
