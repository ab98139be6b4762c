// Clocks a test puts in place of the steady clock the drawing bounds are measured on
// (platform/WorkClock.h), so that no verdict hangs on the machine's pace.
#pragma once
#include <atomic>
#include <chrono>
#include <memory>
#include <utility>

#include "WorkClock.h"

namespace testsupport {

// Puts a work clock in place while it lives (an empty function: the steady clock), then
// the one it replaced.
class WorkClockScope {
public:
  explicit WorkClockScope(platform::WorkClock clock) : replaced_(platform::setWorkClock(std::move(clock))) {}
  ~WorkClockScope() { platform::setWorkClock(std::move(replaced_)); }
  WorkClockScope(const WorkClockScope &) = delete;
  WorkClockScope &operator=(const WorkClockScope &) = delete;

private:
  platform::WorkClock replaced_;
};

// A work clock the test drives: it moves on `step` seconds at each reading and stands still
// between them (a step of 0: it never moves), so that a drawing bound is reached after a
// number of readings, or never.
class TestWorkClock {
public:
  explicit TestWorkClock(double step = 0) : state_(std::make_shared<State>(step)), scope_(clockOf(state_)) {}
  // The readings so far.
  long readings() const { return state_->readings; }
  // After `count` more readings, the next one finds the clock moved on past every bound.
  void leapAfter(long count) { state_->leapAt = state_->readings + count + 1; }

private:
  struct State {
    explicit State(double s) : step(s) {}
    const double step;
    std::atomic<long> readings{0};
    std::atomic<long> leapAt{-1};  // the reading that leaps, counted from 1; -1: none
    double leapt = 0;              // seconds leapt so far, touched by readings alone
  };
  static platform::WorkClock clockOf(std::shared_ptr<State> state) {
    return [state]() {
      const long n = ++state->readings;
      if (n == state->leapAt) state->leapt += 1e7;  // past any bound, which is at most 1e6 s
      return platform::WorkTime() + std::chrono::duration_cast<platform::WorkTime::duration>(
                                        std::chrono::duration<double>(1000 + n * state->step + state->leapt));
    };
  }

  std::shared_ptr<State> state_;
  WorkClockScope scope_;
};

}  // namespace testsupport
