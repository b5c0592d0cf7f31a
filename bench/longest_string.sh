#!/usr/bin/env bash
# Checks by hand what no test can afford: the exact conversion refuses a
# string of 4 GiB or more (its JSON reader counts a string's length in 32
# bits) instead of writing it cut short, and a number the same. Needs about
# 9 GB of disk in TMPDIR and 10 GB of memory; takes a minute or two.
#
#   bench/longest_string.sh
#
# Environment: BUILD=<build folder> (default: build), KEEP=1 keeps the work
# folder.
set -euo pipefail
source "$(dirname "$0")/../scripts/lib.sh"

cli="$(built_cli "${BUILD:-build}")" || exit 1
work="$(mktemp -d "${TMPDIR:-/tmp}/brindlemoor-longest.XXXXXX")"
if [ "${KEEP:-0}" != 1 ]; then trap 'rm -rf "$work"' EXIT; fi
mkdir "$work/out"

# 4 GiB and one byte of text between quotation marks, or digits.
length=$((4 * 1024 * 1024 * 1024 + 1))
make_file() {  # make_file NAME OPEN CHARACTER CLOSE
  { printf '%s' "$2"; head -c "$length" /dev/zero | tr '\0' "$3"; printf '%s' "$4"; } >"$work/$1.json"
}

failed=0
check() {  # check NAME EXPECTED-REASON
  local status=0
  echo "== $1 ($(stat -c %s "$work/$1.json") bytes)"
  /usr/bin/time -f "   %e s, peak memory %M kB" "$cli" --exact -o "$work/out" "$work/$1.json" \
    2>"$work/err.txt" || status=$?
  cat "$work/err.txt"
  if [ "$status" -ne 0 ] && grep -q "$2" "$work/err.txt" && [ ! -e "$work/out/$1.yml" ]; then
    echo "   refused, as it should be"
  else
    echo "   FAILED: expected a refusal naming \"$2\" and no result (exit status $status)"
    failed=1
  fi
  rm -f "$work/$1.json" "$work/out/$1.yml"
}

make_file string '["' a '"]'
check string "a string of 4 GiB or more"
make_file number '[1' 0 ']'
check number "a number of 4 GiB or more"
exit "$failed"
