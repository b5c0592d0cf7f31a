#pragma once
// Converts a list of sources with several conversion runs at once, one per
// worker thread, and tells the host about every source in list order,
// whatever order they finish in.

#include <cstddef>
#include <string>
#include <vector>

#include "batch/conversion_host.h"

namespace brindlemoor {

// The number of processors this process may run on (at least 1).
std::size_t AvailableCores();

// Converts `sources` with up to `jobs` worker threads and reports to `host`
// as one ConversionRun over the same list would: for each source in order
// its "Processing: " text and progress, then its results, failures and
// warnings; at the end the idle text and "Done.". Results are the same bytes
// as from one run. Two sources that touch the same file (one result for
// both, or the result of one is the source of another) are converted one
// after the other in list order. A source the host has streams for
// (standard input) is converted on the calling thread in its turn.
//
// `host` is called only from the calling thread.
void RunInParallel(const std::vector<std::string>& sources, std::size_t jobs,
                   ConversionHost& host);

}  // namespace brindlemoor
