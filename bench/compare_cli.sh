#!/usr/bin/env bash
# Times brindlemoor-cli on a generated pretty-printed JSON file of records
# (about 76 MB) against `cat FILE > OUT` (the floor: reading and writing the
# bytes), `jq .` (JSON to JSON, when installed) and the python3 json + PyYAML
# route, and measures the tool's peak memory. The fast tools run five times,
# the slow ones once; the best time counts. Every run writes a new file, and
# starts once what earlier runs wrote is on disk, so no run pays for the
# writing of another.
#
#   bench/compare_cli.sh [BUILD_DIR] [SIZE_MB]
#
# BUILD_DIR defaults to "build" (relative to the project root); SIZE_MB to 76.
# Targets: the tool within 5x of cat, at least 20x faster than PyYAML, peak
# memory under 64 MB whatever the file size.
set -euo pipefail

source "$(dirname "$0")/../scripts/lib.sh"
root="$BRINDLEMOOR_ROOT"
cli="$(built_cli "${1:-build}")" || exit 1
size_mb="${2:-76}"
python3 -c 'import yaml' 2>/dev/null || { echo "error: python3-yaml is missing" >&2; exit 1; }

work="$(mktemp -d "${TMPDIR:-/tmp}/brindlemoor-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

# The shape most JSON has: a list of records, each with scalars, a list of
# tags, a nested address object, a list of contact objects and a null,
# pretty-printed by Python's json.dumps(indent=2).
python3 "$root/bench/make_records.py" "$work/big.json" "$size_mb"

# measure OUT COMMAND...: runs one command that writes OUT and prints
# "<seconds> <peak RSS in kB>". OUT is removed first and what is waiting to
# be written is flushed, so the run starts from the same state every time.
# Nothing polls the process while it runs (that would take a core from it);
# the peak is what GNU time reports for the command alone.
measure() {
  python3 - "$work/rss.txt" "$@" <<'PY'
import os, subprocess, sys, time
rss_file, out, command = sys.argv[1], sys.argv[2], sys.argv[3:]
timer = ["/usr/bin/time", "-f", "%M", "-o", rss_file] if os.path.exists("/usr/bin/time") else []
if os.path.exists(out):
    os.remove(out)
os.sync()
start = time.perf_counter()
status = subprocess.call(timer + command, stdout=subprocess.DEVNULL)
elapsed = time.perf_counter() - start
if status != 0:
    sys.exit(f"error: {command[0]} failed with status {status}")
peak = int(open(rss_file).read().split()[-1]) if timer else 0
print(f"{elapsed:.3f} {peak}")
PY
}

file="$work/big.json"
bytes=$(stat -c %s "$file")
lines=$(wc -l < "$file")
cat "$file" > /dev/null  # warm the page cache so every contender reads from memory

# best N OUT COMMAND...: the shortest of N runs, and the largest peak memory.
best() {
  local runs="$1"; shift
  local best_s="" peak=0 s kb
  for _ in $(seq "$runs"); do
    read -r s kb < <(measure "$@")
    if [ -z "$best_s" ] || awk -v a="$s" -v b="$best_s" 'BEGIN { exit !(a < b) }'; then best_s=$s; fi
    [ "$kb" -gt "$peak" ] && peak=$kb
  done
  echo "$best_s $peak"
}

mkdir "$work/out"
read -r cat_s cat_kb < <(best 5 "$work/cat.out" sh -c 'cat "$1" > "$2"' sh "$file" "$work/cat.out")
read -r cli_s cli_kb < <(best 5 "$work/out/big.yml" "$cli" -q -o "$work/out" "$file")
read -r exact_s exact_kb < <(best 5 "$work/out/big.yml" "$cli" -q --exact -o "$work/out" "$file")
jq_s=0; jq_kb=0
if command -v jq >/dev/null; then
  read -r jq_s jq_kb < <(best 1 "$work/jq.json" sh -c 'jq . "$1" > "$2"' sh "$file" "$work/jq.json")
fi
read -r py_s py_kb < <(best 1 "$work/py.yml" python3 -c '
import json, sys, yaml
with open(sys.argv[1], encoding="utf-8") as f:
    data = json.load(f)
with open(sys.argv[2], "w", encoding="utf-8") as f:
    yaml.dump(data, f, Dumper=getattr(yaml, "CSafeDumper", yaml.SafeDumper), sort_keys=False,
              allow_unicode=True)
' "$file" "$work/py.yml")

python3 - "$bytes" "$lines" "$cat_s" "$cat_kb" "$cli_s" "$cli_kb" "$exact_s" "$exact_kb" \
  "$py_s" "$py_kb" "$jq_s" "$jq_kb" <<'PY'
import sys
a = sys.argv[1:]
size, lines = int(a[0]), int(a[1])
rows = [("cat FILE > OUT", float(a[2]), int(a[3])),
        ("brindlemoor-cli", float(a[4]), int(a[5])),
        ("brindlemoor-cli --exact", float(a[6]), int(a[7])),
        ("python3 json + PyYAML", float(a[8]), int(a[9]))]
if float(a[10]) > 0:
    rows.append(("jq . (JSON to JSON)", float(a[10]), int(a[11])))
mb = size / 1e6
print(f"source: {mb:.1f} MB, {lines} lines of pretty-printed JSON")
print(f"{'':26}{'seconds':>9}{'MB/s':>9}{'lines/s':>12}{'peak RSS':>12}")
for name, s, kb in rows:
    print(f"{name:26}{s:9.3f}{mb / s:9.1f}{lines / s:12.0f}{kb / 1024:9.1f} MB")
cat_s, cli_s, exact_s, py_s, cli_mb = rows[0][1], rows[1][1], rows[2][1], rows[3][1], rows[1][2] / 1024
def verdict(ok): return "met" if ok else "NOT met"
print()
print(f"brindlemoor-cli / cat      = {cli_s / cat_s:6.1f}x slower  (target: within 5x: {verdict(cli_s <= 5 * cat_s)})")
print(f"PyYAML / brindlemoor-cli   = {py_s / cli_s:6.1f}x faster  (target: at least 20x: {verdict(py_s >= 20 * cli_s)})")
print(f"PyYAML / cli --exact       = {py_s / exact_s:6.1f}x faster  (target: at least 10x: {verdict(py_s >= 10 * exact_s)})")
if cli_mb > 0:
    print(f"brindlemoor-cli peak RSS   = {cli_mb:6.1f} MB      (target: under 64 MB: {verdict(cli_mb < 64)})")
else:
    print("brindlemoor-cli peak RSS   = not measured (install GNU time: apt-get install time)")
PY
