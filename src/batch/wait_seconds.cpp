#include "batch/wait_seconds.h"

#include <chrono>
#include <thread>

namespace brindlemoor {

void WaitSeconds(double seconds, const std::function<void()>& process_events) {
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                      std::chrono::duration<double>(seconds));
  for (auto now = Clock::now(); now < end; now = Clock::now()) {
    if (process_events) process_events();
    // A short sleep between passes keeps the loop from spinning a core while
    // it still answers events promptly.
    const auto left = end - Clock::now();
    const Clock::duration step = std::chrono::milliseconds(5);
    if (left > Clock::duration::zero()) std::this_thread::sleep_for(left < step ? left : step);
  }
}

}  // namespace brindlemoor
