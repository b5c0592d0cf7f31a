#!/usr/bin/env bash
# brindlemoor-cli -j 1 against -j 0 (one file per processor core at once) on
# a generated batch of 5,000 small files in 50 folders and 50 large files,
# for both conversions, with the speed-up; checks that both give the same
# results byte for byte.
#
#   bench/parallel_cli.sh [BUILD_DIR] [LARGE_MB]
#
# BUILD_DIR defaults to "build"; LARGE_MB (the size of each large file) to 4.
#
# Every file is a records file from bench/make_records.py: lists of records
# with nested objects and lists, pretty-printed.
set -euo pipefail

source "$(dirname "$0")/../scripts/lib.sh"
root="$BRINDLEMOOR_ROOT"
cli="$(built_cli "${1:-build}")" || exit 1
large_mb="${2:-4}"

work="$(mktemp -d "${TMPDIR:-/tmp}/brindlemoor-parallel.XXXXXX")"
trap 'rm -rf "$work"' EXIT

python3 "$root/bench/make_records.py" "$work/small.json" 0.002
python3 "$root/bench/make_records.py" "$work/large-records.json" "$large_mb"
python3 - "$work" <<'PY'
import os, shutil, sys
work = sys.argv[1]
# 5,000 small files in 50 folders and the 50 large files in a folder of their
# own, each with a name of its own: no two share a result.
small = open(os.path.join(work, "small.json"), "rb").read()
tree = os.path.join(work, "records")
for folder in range(50):
    os.makedirs(os.path.join(tree, "f%02d" % folder))
    for n in range(100):
        with open(os.path.join(tree, "f%02d" % folder, "f%02d-s%03d.json" % (folder, n)), "wb") as f:
            f.write(small)
os.makedirs(os.path.join(tree, "large"))
for n in range(50):
    shutil.copyfile(os.path.join(work, "large-records.json"),
                    os.path.join(tree, "large", "l%02d.json" % n))
PY

seconds() {  # seconds JOBS OUT TREE [OPTION]: runs the tool, prints its time
  local jobs="$1" out="$2" tree="$3"
  shift 3
  rm -rf "$out"
  mkdir -p "$out"
  local start end
  start="$(date +%s.%N)"
  "$cli" -q -j "$jobs" "$@" -o "$out" "$tree" >/dev/null ||
    { echo "error: brindlemoor-cli -j $jobs $* failed" >&2; return 1; }
  end="$(date +%s.%N)"
  awk "BEGIN { print $end - $start }"
}

cores="$(nproc)"
printf 'Batch: 5,000 small files (%s bytes) in 50 folders and 50 large files of %s MB\n' \
  "$(wc -c <"$work/small.json")" "$large_mb"
printf 'Processor cores: %s (-j 0 runs that many at once); load average before: %s\n' \
  "$cores" "$(cut -d' ' -f1 /proc/loadavg)"
printf 'Other work on the machine takes cores from -j 0 first: compare on a quiet one.\n\n' 
printf 'Best of three runs each, results into one folder.\n\n'
printf '%-16s %10s %10s %9s\n' "conversion" "-j 1 (s)" "-j 0 (s)" "speed-up"
for conversion in line exact; do
  tree="$work/records"
  if [ "$conversion" = exact ]; then
    option=(--exact) name="exact"
  else
    option=() name="line rewriting"
  fi
  # Each way three times in turn; the best time of each counts, as the
  # least disturbed by whatever else the machine does.
  one=999999 all=999999
  for _ in 1 2 3; do
    t="$(seconds 1 "$work/out-1" "$tree" "${option[@]}")"
    one="$(awk "BEGIN { print ($t < $one ? $t : $one) }")"
    t="$(seconds 0 "$work/out-0" "$tree" "${option[@]}")"
    all="$(awk "BEGIN { print ($t < $all ? $t : $all) }")"
  done
  diff -r "$work/out-1" "$work/out-0" >/dev/null ||
    { echo "error: -j 1 and -j 0 gave different results" >&2; exit 1; }
  printf '%-16s %10.2f %10.2f %8.2fx\n' "$name" "$one" "$all" "$(awk "BEGIN { print $one / $all }")"
done
echo
echo "Results of -j 1 and -j 0 are the same bytes."
