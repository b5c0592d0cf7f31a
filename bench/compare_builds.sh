#!/usr/bin/env bash
# Two builds of brindlemoor-cli, and `cat FILE > OUT`, run in turn on a
# generated pretty-printed file of records (about 76 MB), round after round,
# so that every contender meets the same moments of a machine whose speed
# drifts from minute to minute. Prints each one's shortest and median wall
# time and CPU time (user and system, all threads), and checks that both
# builds write the same bytes.
#
#   bench/compare_builds.sh OLD_CLI NEW_CLI [ROUNDS] [SIZE_MB]
#
# OLD_CLI and NEW_CLI are paths to brindlemoor-cli programs (copy one aside
# before rebuilding); ROUNDS defaults to 21, SIZE_MB to 76. A change is
# worth keeping when it wins in the medians over several sets, not in one
# lucky run.
set -euo pipefail

source "$(dirname "$0")/../scripts/lib.sh"
root="$BRINDLEMOOR_ROOT"
if [ $# -lt 2 ] || [ ! -x "$1" ] || [ ! -x "$2" ]; then
  echo "usage: bench/compare_builds.sh OLD_CLI NEW_CLI [ROUNDS] [SIZE_MB]" >&2
  exit 2
fi
rounds="${3:-21}"
size_mb="${4:-76}"

work="$(mktemp -d "${TMPDIR:-/tmp}/brindlemoor-builds.XXXXXX")"
trap 'rm -rf "$work"' EXIT
python3 "$root/bench/make_records.py" "$work/big.json" "$size_mb"

python3 - "$work" "$rounds" "$1" "$2" <<'PY'
import filecmp, os, resource, statistics, subprocess, sys, time

work, rounds, old, new = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
source = os.path.join(work, "big.json")
for name in ("old", "new"):
    os.mkdir(os.path.join(work, name))
contenders = [
    ("cat FILE > OUT", None, os.path.join(work, "cat.out")),
    ("old: " + old, old, os.path.join(work, "old", "big.yml")),
    ("new: " + new, new, os.path.join(work, "new", "big.yml")),
]
subprocess.run(["cat", source], stdout=subprocess.DEVNULL, check=True)  # into the page cache

times = {label: [] for label, _, _ in contenders}
for _ in range(rounds):
    for label, cli, out in contenders:
        # Each run writes a new file and starts once earlier writes are on disk.
        if os.path.exists(out):
            os.remove(out)
        os.sync()
        before = resource.getrusage(resource.RUSAGE_CHILDREN)
        start = time.perf_counter()
        if cli is None:
            with open(out, "wb") as f:
                status = subprocess.call(["cat", source], stdout=f)
        else:
            status = subprocess.call([cli, "-q", "-o", os.path.dirname(out), source])
        wall = time.perf_counter() - start
        after = resource.getrusage(resource.RUSAGE_CHILDREN)
        if status != 0:
            sys.exit(f"error: {label} failed with status {status}")
        cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
        times[label].append((wall, cpu))

print(f"{rounds} rounds on {os.path.getsize(source) / 1e6:.1f} MB of records")
print(f"{'':44}{'wall: best':>11}{'median':>9}{'CPU: best':>11}{'median':>9}")
for label, runs in times.items():
    walls = [w for w, _ in runs]
    cpus = [c for _, c in runs]
    print(f"{label[:44]:44}{min(walls):11.3f}{statistics.median(walls):9.3f}"
          f"{min(cpus):11.3f}{statistics.median(cpus):9.3f}")
same = filecmp.cmp(contenders[1][2], contenders[2][2], shallow=False)
print("results: " + ("the same bytes" if same else "DIFFERENT"))
sys.exit(0 if same else 1)
PY
