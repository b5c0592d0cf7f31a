#!/usr/bin/env bash
# Builds the folder-scan benchmark with optimisation and runs it: a generated
# tree of 5,000 folders and 50,000 files is collected as "Add All JSON
# File(s) In Folder" does, and the files (and folders) per second are printed.
# Usage: bench/scan_bench.sh [build folder]   (default: build-bench)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-bench}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DBRINDLEMOOR_BUILD_GUI=OFF -DBRINDLEMOOR_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target scan_bench >/dev/null
"$build/bin/scan_bench" --benchmark_counters_tabular=true
