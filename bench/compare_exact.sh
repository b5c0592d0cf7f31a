#!/usr/bin/env bash
# Times the exact conversion on a generated pretty-printed JSON file of about
# 100 MB against python3 json + PyYAML, yq (the jq wrapper from Debian, which
# writes YAML through PyYAML) and jq (JSON to JSON, for scale), and prints
# wall and CPU times and the ratios to the exact conversion.
#
# Usage: bench/compare_exact.sh [SIZE_MB]
# Environment: BUILD=<build folder> (default: build), TIMEOUT=<seconds per
# tool> (default: 900), KEEP=1 keeps the work folder.
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"

size_mb="${1:-100}"
build="$BRINDLEMOOR_ROOT/${BUILD:-build}"
limit="${TIMEOUT:-900}"

tool="$build/src/engine/exact/exact_convert_tool"
cli="$build/bin/brindlemoor-cli"
work="$(mktemp -d "${TMPDIR:-/tmp}/brindlemoor-bench.XXXXXX")"
if [ "${KEEP:-0}" != 1 ]; then trap 'rm -rf "$work"' EXIT; fi

if [ -x "$tool" ]; then
  ours=("$tool" "$work/big.json" "$work/exact.yml")
  ours_name="exact_convert_tool"
elif [ -x "$cli" ]; then
  mkdir -p "$work/cli"
  ours=("$cli" --exact -o "$work/cli" "$work/big.json")
  ours_name="brindlemoor-cli --exact"
else
  echo "error: neither $tool nor $cli exists; build first (BUILD=<folder> to choose)" >&2
  exit 1
fi

echo "== generating about $size_mb MB of pretty-printed JSON in $work"
python3 - "$work/big.json" "$size_mb" <<'PY'
import json, random, sys
random.seed(7)
target = int(sys.argv[2]) * 1024 * 1024
words = ["alpha", "beta", "gamma", "yes", "no", "on", "null", "Z\u00fcrich", "na\u00efve",
         "\u65e5\u672c\u8a9e", "emoji \U0001F600", "a: b", "# c", "- d", "tab\there",
         "line1\nline2", "", " lead", "1e3", "0x1F", "12:30", "2001-12-14", "~"]
def record(i):
    return {
        "id": i, "guid": "%08x-%04x" % (random.getrandbits(32), random.getrandbits(16)),
        "active": random.random() < 0.5, "balance": round(random.uniform(-1e4, 1e4), 2),
        "ratio": random.random(), "big": random.getrandbits(80),
        "name": random.choice(words) + " " + random.choice(words),
        "tags": [random.choice(words) for _ in range(random.randint(0, 5))],
        "address": {"street": "%d %s Street" % (random.randint(1, 999), random.choice(words)),
                    "zip": "%05d" % random.randint(0, 99999),
                    "geo": [random.uniform(-90, 90), random.uniform(-180, 180)]},
        "friends": [{"id": j, "name": random.choice(words), "note": None}
                    for j in range(random.randint(0, 3))],
        "empty_obj": {}, "empty_list": [], "scale": float("%de%d" % (random.randint(1, 9), random.randint(-30, 30))),
        "text": " ".join(random.choice(words) for _ in range(random.randint(3, 12))),
    }
with open(sys.argv[1], "w", encoding="utf-8") as out:
    out.write("[\n")
    size, i = 2, 0
    while size < target:
        s = "  " + json.dumps(record(i), indent=2, ensure_ascii=False).replace("\n", "\n  ")
        if i:
            out.write(",\n")
            size += 2
        out.write(s)
        size += len(s.encode("utf-8"))
        i += 1
    out.write("\n]\n")
PY
bytes=$(stat -c %s "$work/big.json")
echo "   $(awk -v b="$bytes" 'BEGIN { printf "%.1f MB", b / 1048576 }')"

dumper=$(python3 -c 'import yaml; print("CSafeDumper" if hasattr(yaml, "CSafeDumper") else "SafeDumper")' 2>/dev/null || echo none)

names=(); walls=(); cpus=()
# run NAME COMMAND...: times one tool; a failure or time-out is reported, not fatal.
run() {
  local name="$1"; shift
  local t="$work/time.txt" status=0
  echo "== $name"
  timeout "$limit" /usr/bin/time -f "%e %U %S %M" -o "$t" "$@" >/dev/null 2>"$work/err.txt" || status=$?
  if [ "$status" -ne 0 ]; then
    [ "$status" -eq 124 ] && echo "   timed out after $limit s" || { echo "   failed ($status):"; head -5 "$work/err.txt"; }
    return 0
  fi
  read -r wall user sys rss < <(tail -1 "$t")
  local cpu; cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
  echo "   wall $wall s, cpu $cpu s, peak memory $((rss / 1024)) MB"
  names+=("$name"); walls+=("$wall"); cpus+=("$cpu")
}

run "$ours_name" "${ours[@]}"
if [ "$dumper" != none ]; then
  run "python3 json + PyYAML ($dumper)" python3 -c '
import json, sys, yaml
with open(sys.argv[1], encoding="utf-8") as f:
    data = json.load(f)
with open(sys.argv[2], "w", encoding="utf-8") as f:
    yaml.dump(data, f, Dumper=getattr(yaml, sys.argv[3]), allow_unicode=True, sort_keys=False,
              default_flow_style=False, explicit_start=True)
' "$work/big.json" "$work/pyyaml.yml" "$dumper"
else
  echo "== python3 json + PyYAML: skipped (python3 has no yaml module)"
fi
if command -v yq >/dev/null; then
  run "yq -y ." sh -c 'yq -y . "$1" > "$2"' yq "$work/big.json" "$work/yq.yml"
else
  echo "== yq: not installed"
fi
if command -v jq >/dev/null; then
  run "jq . (JSON to JSON)" sh -c 'jq . "$1" > "$2"' jq "$work/big.json" "$work/jq.json"
else
  echo "== jq: not installed"
fi

echo
echo "== summary ($(awk -v b="$bytes" 'BEGIN { printf "%.1f MB", b / 1048576 }') input; ratios: tool time / exact time)"
printf '%-40s %10s %10s %12s %10s\n' tool "wall s" "cpu s" "MB/s (cpu)" "cpu ratio"
for i in "${!names[@]}"; do
  awk -v n="${names[$i]}" -v w="${walls[$i]}" -v c="${cpus[$i]}" -v base="${cpus[0]}" -v b="$bytes" \
    'BEGIN { printf "%-40s %10.2f %10.2f %12.1f %9.1fx\n", n, w, c, (c > 0 ? b / 1048576 / c : 0), (base > 0 ? c / base : 0) }'
done
