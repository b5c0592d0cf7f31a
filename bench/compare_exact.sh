#!/usr/bin/env bash
# Times the exact conversion (brindlemoor-cli --exact) side by side in one
# run with other ways of doing the same work, and prints wall and CPU times,
# peak memory and ratios. Four shapes:
#
#   bench/compare_exact.sh [SIZE_MB]          (default 76)
#     a file of records written by bench/make_records.py, against `cat`,
#     python3 json + PyYAML, yq (the jq wrapper from Debian, which writes
#     YAML through PyYAML) and jq (JSON to JSON, for scale)
#   bench/compare_exact.sh --small [COUNT]    (default 3000)
#     COUNT small files of records (about 2.5 kB each) in one folder, one run
#     of the tool over the folder, against the line rewriting; with the time
#     per file
#   bench/compare_exact.sh --repeats [COUNT]  (default 2000000)
#     a list of COUNT objects that each repeat a key ({"a":1,"a":2}), against
#     the same list without the repeats (the tool warns about every one)
#   bench/compare_exact.sh --long-strings [MB] (default 64)
#     a list of one string of MB megabytes, and a list of eight of them
#
# Environment: BUILD=<build folder> (default: build), BASELINE=<build
# folder> adds that build's `brindlemoor-cli --exact` to every comparison
# (an earlier version, to see what a change did), RUNS=<tries per fast tool,
# the best counts> (default: 5), TIMEOUT=<seconds per tool> (default: 900),
# QUICK=1 leaves out PyYAML, yq and jq (for a 1000 MB memory check), KEEP=1
# keeps the work folder.
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"

usage() {
  echo "usage: bench/compare_exact.sh [SIZE_MB | --small [COUNT] | --repeats [COUNT] | --long-strings [MB]]" >&2
  exit 2
}
mode=records
case "${1:-}" in
  --small | --repeats | --long-strings) mode="${1#--}"; shift ;;
  -*) usage ;;
esac
number="${1:-}"
if [ -n "$number" ] && ! [[ "$number" =~ ^[0-9]+$ ]]; then usage; fi

limit="${TIMEOUT:-900}"
runs="${RUNS:-5}"

cli="$(built_cli "${BUILD:-build}")" || exit 1
baseline=""
if [ -n "${BASELINE:-}" ]; then baseline="$(built_cli "$BASELINE")" || exit 1; fi
work="$(mktemp -d "${TMPDIR:-/tmp}/brindlemoor-bench.XXXXXX")"
if [ "${KEEP:-0}" != 1 ]; then trap 'rm -rf "$work"' EXIT; fi
mkdir -p "$work/out"

mb() { awk -v b="$1" 'BEGIN { printf "%.1f MB", b / 1000000 }'; }

names=(); walls=(); cpus=(); peaks=()
# run NAME TRIES COMMAND...: times a tool TRIES times and keeps its best wall
# and CPU time. Returns 1 when it failed or timed out (after saying so).
run() {
  local name="$1" tries="$2"; shift 2
  local t="$work/time.txt" status best_wall="" best_cpu="" peak=0
  echo "== $name"
  for ((i = 0; i < tries; i++)); do
    rm -rf "$work/out" && mkdir "$work/out"
    status=0
    local start end
    start=$(date +%s%N)
    timeout "$limit" /usr/bin/time -f "%e %U %S %M" -o "$t" "$@" >/dev/null 2>"$work/err.txt" || status=$?
    end=$(date +%s%N)
    if [ "$status" -ne 0 ]; then
      [ "$status" -eq 124 ] && echo "   timed out after $limit s" || { echo "   failed ($status):"; head -5 "$work/err.txt"; }
      return 1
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

# The exact conversion must have run: every ratio is taken to it.
exact_or_stop() {
  echo "error: the exact conversion failed; no figures to compare with" >&2
  exit 1
}

# summary TITLE PER: the table; ratios to the first row named "cat" and to
# the first exact conversion of this build; PER > 0 adds the wall time per
# item in microseconds.
summary() {
  local title="$1" per="$2" cat_index=-1 exact_index=-1
  for i in "${!names[@]}"; do
    [ "${names[$i]}" = cat ] && [ "$cat_index" -lt 0 ] && cat_index=$i
    [[ "${names[$i]}" == "brindlemoor-cli --exact"* ]] && [ "$exact_index" -lt 0 ] && exact_index=$i
  done
  [ "$exact_index" -ge 0 ] || exact_or_stop
  echo
  echo "== summary ($title)"
  printf '%-40s %8s %8s %9s' tool "wall s" "cpu s" "peak MB"
  [ "$cat_index" -ge 0 ] && printf ' %10s %10s' "wall/cat" "cpu/cat"
  printf ' %10s' "wall/exact"
  [ "$per" -gt 0 ] && printf ' %12s' "us per file"
  echo
  for i in "${!names[@]}"; do
    printf '%-40s %8.3f %8.2f %9d' "${names[$i]}" "${walls[$i]}" "${cpus[$i]}" "${peaks[$i]}"
    if [ "$cat_index" -ge 0 ]; then
      awk -v w="${walls[$i]}" -v c="${cpus[$i]}" -v cw="${walls[$cat_index]}" -v cc="${cpus[$cat_index]}" \
        'BEGIN { printf " %9.1fx %9.1fx", (cw > 0 ? w / cw : 0), (cc > 0 ? c / cc : 0) }'
    fi
    awk -v w="${walls[$i]}" -v ew="${walls[$exact_index]}" 'BEGIN { printf " %9.1fx", (ew > 0 ? w / ew : 0) }'
    [ "$per" -gt 0 ] && awk -v w="${walls[$i]}" -v n="$per" 'BEGIN { printf " %12.1f", w / n * 1e6 }'
    echo
  done
}

# run_exact TRIES LABEL PATH: the exact conversion of this build and, when
# asked, of the baseline build.
run_exact() {
  local tries="$1" label="$2"; shift 2
  run "brindlemoor-cli --exact$label" "$tries" "$cli" --exact -q -o "$work/out" "$@" || exact_or_stop
  if [ -n "$baseline" ]; then
    run "baseline brindlemoor-cli --exact$label" "$tries" "$baseline" --exact -q -o "$work/out" "$@" || true
  fi
}

case "$mode" in
  records)
    size_mb="${number:-76}"
    echo "== generating about $size_mb MB of records in $work"
    python3 "$BRINDLEMOOR_ROOT/bench/make_records.py" "$work/records.json" "$size_mb"
    bytes=$(stat -c %s "$work/records.json")
    echo "   $(mb "$bytes")"

    run "cat" "$runs" sh -c 'cat "$1" > "$2"' cat "$work/records.json" "$work/cat.json" || true
    run_exact "$runs" "" "$work/records.json"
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
' "$work/records.json" "$work/pyyaml.yml" "$dumper" || true
      else
        echo "== python3 json + PyYAML: skipped (python3 has no yaml module)"
      fi
      if command -v yq >/dev/null; then
        run "yq -y ." 1 sh -c 'yq -y . "$1" > "$2"' yq "$work/records.json" "$work/yq.yml" || true
      else
        echo "== yq: not installed"
      fi
      if command -v jq >/dev/null; then
        run "jq . (JSON to JSON)" "$runs" sh -c 'jq . "$1" > "$2"' jq "$work/records.json" "$work/jq.json" || true
      else
        echo "== jq: not installed"
      fi
    fi
    summary "$(mb "$bytes") of records; ratios: time / time of cat, and / time of the exact conversion" 0
    ;;

  small)
    count="${number:-3000}"
    echo "== generating $count small files of records in $work/small"
    python3 "$BRINDLEMOOR_ROOT/bench/make_records.py" "$work/one.json" 0.002
    python3 - "$work" "$count" <<'PY'
import os, sys
work, count = sys.argv[1], int(sys.argv[2])
one = open(os.path.join(work, "one.json"), "rb").read()
os.makedirs(os.path.join(work, "small"))
for n in range(count):
    with open(os.path.join(work, "small", "s%05d.json" % n), "wb") as f:
        f.write(one)
PY
    echo "   $(stat -c %s "$work/one.json") bytes each"
    run_exact "$runs" "" "$work/small"
    run "brindlemoor-cli (line rewriting)" "$runs" "$cli" -q -o "$work/out" "$work/small" || true
    summary "$count small files in one folder, one run each; ratios: time / time of the exact conversion" "$count"
    ;;

  repeats)
    count="${number:-2000000}"
    echo "== generating lists of $count objects with and without a repeated key in $work"
    python3 - "$work" "$count" <<'PY'
import os, sys
work, count = sys.argv[1], int(sys.argv[2])
for name, record in (("repeats.json", '{"a":1,"a":2}'), ("unique.json", '{"a":1,"b":2}')):
    with open(os.path.join(work, name), "w") as f:
        f.write("[" + ",".join([record] * count) + "]")
PY
    echo "   $(mb "$(stat -c %s "$work/repeats.json")") each"
    run_exact 1 "" "$work/repeats.json"
    run "brindlemoor-cli --exact, no repeats" 1 "$cli" --exact -q -o "$work/out" "$work/unique.json" || true
    summary "$count objects that repeat a key (a warning each); ratios: time / time of the exact conversion" 0
    ;;

  long-strings)
    size_mb="${number:-64}"
    echo "== generating lists of one and of eight strings of $size_mb MB in $work"
    python3 - "$work" "$size_mb" <<'PY'
import os, sys
work, size = sys.argv[1], int(sys.argv[2]) * 1024 * 1024
s = '"' + "x" * size + '"'
for name, count in (("one.json", 1), ("eight.json", 8)):
    with open(os.path.join(work, name), "w") as f:
        f.write("[" + ",".join([s] * count) + "]")
PY
    run_exact 1 " (1 string)" "$work/one.json"
    run_exact 1 " (8 strings)" "$work/eight.json"
    run "cat (8 strings)" 1 sh -c 'cat "$1" > "$2"' cat "$work/eight.json" "$work/cat.json" || true
    summary "strings of $size_mb MB; ratios: time / time of the exact conversion of one string" 0
    ;;
esac
