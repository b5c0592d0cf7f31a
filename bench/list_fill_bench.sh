#!/usr/bin/env bash
# Builds the list-filling benchmark with optimisation and runs it offscreen:
# a generated tree of 5,000 folders and 50,000 ".json" files is added to the
# real window by "Add All JSON File(s) In Folder" and by a drop of the
# folder. Prints seconds, files per second into the list, how often events
# were let through and how often the list repainted.
# Usage: bench/list_fill_bench.sh [build folder]   (default: build-bench)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build-bench}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DBRINDLEMOOR_BUILD_GUI=ON -DBRINDLEMOOR_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --target list_fill_bench >/dev/null

# Settings and runtime files go to a private folder, never the user's.
private="$(mktemp -d)"
trap 'rm -rf "$private"' EXIT
mkdir -p "$private/config"
QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$private/config" XDG_RUNTIME_DIR="$private" \
  "$build/bin/list_fill_bench"
