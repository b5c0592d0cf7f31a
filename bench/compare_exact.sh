#!/usr/bin/env bash
# Times the exact conversion (brindlemoor-cli --exact) on a file of records
# written by bench/make_records.py, side by side in one run with `cat`,
# python3 json + PyYAML, yq (the jq wrapper from Debian, which writes YAML
# through PyYAML) and jq (JSON to JSON, for scale). Prints wall and CPU
# times, peak memory, and the ratios to `cat` and to the exact conversion.
#
# Usage: bench/compare_exact.sh [SIZE_MB]      (default 76)
# Environment: BUILD=<build folder> (default: build), RUNS=<tries per fast
# tool, the best counts> (default: 5), TIMEOUT=<seconds per tool> (default:
# 900), QUICK=1 leaves out PyYAML, yq and jq (for a 1000 MB memory check),
# KEEP=1 keeps the work folder.
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"

size_mb="${1:-76}"
build="$BRINDLEMOOR_ROOT/${BUILD:-build}"
limit="${TIMEOUT:-900}"
runs="${RUNS:-5}"

cli="$build/bin/brindlemoor-cli"
if [ ! -x "$cli" ]; then
  echo "error: $cli does not exist; build first (BUILD=<folder> to choose)" >&2
  exit 1
fi
work="$(mktemp -d "${TMPDIR:-/tmp}/brindlemoor-bench.XXXXXX")"
if [ "${KEEP:-0}" != 1 ]; then trap 'rm -rf "$work"' EXIT; fi
mkdir -p "$work/out"

echo "== generating about $size_mb MB of records in $work"
python3 "$BRINDLEMOOR_ROOT/bench/make_records.py" "$work/records.json" "$size_mb"
bytes=$(stat -c %s "$work/records.json")
mb() { awk -v b="$1" 'BEGIN { printf "%.1f MB", b / 1000000 }'; }
echo "   $(mb "$bytes")"

names=(); walls=(); cpus=(); peaks=()
# run NAME TRIES COMMAND...: times a tool TRIES times and keeps its best wall
# and CPU time; a failure or time-out is reported, not fatal.
run() {
  local name="$1" tries="$2"; shift 2
  local t="$work/time.txt" status best_wall="" best_cpu="" peak=0
  echo "== $name"
  for ((i = 0; i < tries; i++)); do
    status=0
    local start end
    start=$(date +%s%N)
    timeout "$limit" /usr/bin/time -f "%e %U %S %M" -o "$t" "$@" >/dev/null 2>"$work/err.txt" || status=$?
    end=$(date +%s%N)
    if [ "$status" -ne 0 ]; then
      [ "$status" -eq 124 ] && echo "   timed out after $limit s" || { echo "   failed ($status):"; head -5 "$work/err.txt"; }
      return 0
    fi
    read -r wall user sys rss < <(tail -1 "$t")
    # Milliseconds of wall time (time(1) gives hundredths only).
    wall=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) / 1e9 }')
    local cpu; cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
    best_wall=$(awk -v a="${best_wall:-$wall}" -v b="$wall" 'BEGIN { print (b < a) ? b : a }')
    best_cpu=$(awk -v a="${best_cpu:-$cpu}" -v b="$cpu" 'BEGIN { print (b < a) ? b : a }')
    [ "$rss" -gt "$peak" ] && peak=$rss
  done
  echo "   best of $tries: wall $best_wall s, cpu $best_cpu s, peak memory $((peak / 1024)) MB"
  names+=("$name"); walls+=("$best_wall"); cpus+=("$best_cpu"); peaks+=("$((peak / 1024))")
}

run "cat" "$runs" sh -c 'cat "$1" > "$2"' cat "$work/records.json" "$work/cat.json"
run "brindlemoor-cli --exact" "$runs" "$cli" --exact -q -o "$work/out" "$work/records.json"
if [ "${QUICK:-0}" != 1 ]; then
  dumper=$(python3 -c 'import yaml; print("CSafeDumper" if hasattr(yaml, "CSafeDumper") else "SafeDumper")' 2>/dev/null || echo none)
  if [ "$dumper" != none ]; then
    run "python3 json + PyYAML ($dumper)" 1 python3 -c '
import json, sys, yaml
with open(sys.argv[1], encoding="utf-8") as f:
    data = json.load(f)
with open(sys.argv[2], "w", encoding="utf-8") as f:
    yaml.dump(data, f, Dumper=getattr(yaml, sys.argv[3]), allow_unicode=True, sort_keys=False,
              default_flow_style=False, explicit_start=True)
' "$work/records.json" "$work/pyyaml.yml" "$dumper"
  else
    echo "== python3 json + PyYAML: skipped (python3 has no yaml module)"
  fi
  if command -v yq >/dev/null; then
    run "yq -y ." 1 sh -c 'yq -y . "$1" > "$2"' yq "$work/records.json" "$work/yq.yml"
  else
    echo "== yq: not installed"
  fi
  if command -v jq >/dev/null; then
    run "jq . (JSON to JSON)" "$runs" sh -c 'jq . "$1" > "$2"' jq "$work/records.json" "$work/jq.json"
  else
    echo "== jq: not installed"
  fi
fi

echo
echo "== summary ($(mb "$bytes") of records; ratios: time / time of cat, and / time of the exact conversion)"
printf '%-36s %8s %8s %9s %10s %10s %10s\n' tool "wall s" "cpu s" "peak MB" "wall/cat" "cpu/cat" "wall/exact"
for i in "${!names[@]}"; do
  awk -v n="${names[$i]}" -v w="${walls[$i]}" -v c="${cpus[$i]}" -v p="${peaks[$i]}" \
    -v cw="${walls[0]}" -v cc="${cpus[0]}" -v ew="${walls[1]:-0}" \
    'BEGIN { printf "%-36s %8.3f %8.2f %9d %9.1fx %9.1fx %9.1fx\n", n, w, c, p,
             (cw > 0 ? w / cw : 0), (cc > 0 ? c / cc : 0), (ew > 0 ? w / ew : 0) }'
done
