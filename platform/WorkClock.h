// The clock the drawing bounds of a page are measured on (page images, the page raster and
// its pictures): the steady clock, unless a test has put a clock of its own in place.
#pragma once
#include <chrono>
#include <functional>

namespace platform {

using WorkTime = std::chrono::steady_clock::time_point;
using WorkClock = std::function<WorkTime()>;

// Now on the work clock.
WorkTime workClockNow();
// The work clock's time `seconds` from now (at most 1e6 s away); the end of time when
// seconds is 0 or less.
WorkTime workDeadline(double seconds);
// Puts a clock in the steady clock's place for the whole process (an empty function: the
// steady clock) and gives back the one it replaces. Meant for tests. The clock is called
// on the conversion threads, one call at a time.
WorkClock setWorkClock(WorkClock clock);

}  // namespace platform
