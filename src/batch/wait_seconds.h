#pragma once
// A pause that keeps the window live.

#include <functional>

namespace brindlemoor {

// Returns after `seconds` (measured on a monotonic clock, so changes of the
// wall clock and midnight do not matter), calling `process_events` on every
// pass of its waiting loop. An empty `process_events` just waits.
void WaitSeconds(double seconds, const std::function<void()>& process_events);

}  // namespace brindlemoor
