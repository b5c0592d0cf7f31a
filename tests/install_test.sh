#!/usr/bin/env bash
# Installs the build tree into a temporary prefix and checks the installed
# layout, then converts a bundled sample with the installed command-line tool
# started through its link in bin.
# Usage: install_test.sh <cmake> <build folder> <bindir> <program folder>
# (bindir and program folder relative to the prefix). Exit 77: skipped.
set -euo pipefail

cmake_command="$1"
build="$2"
bindir="$3"
program_dir="$4"

if [ ! -x "$build/bin/brindlemoor-cli" ]; then
  echo "skipped: brindlemoor-cli has not been built in $build"
  exit 77
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/brindlemoor-install-XXXXXX")"
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

if ! "$cmake_command" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log" >&2
  fail "cmake --install into $prefix"
fi

# The program folder holds the real executables and the samples.
if [ ! -x "$prefix/$program_dir/brindlemoor-cli" ] || [ -L "$prefix/$program_dir/brindlemoor-cli" ]; then
  fail "no executable $program_dir/brindlemoor-cli"
fi
samples="$prefix/$program_dir/Samples"
for sample in "$build"/bin/Samples/*; do
  name="$(basename "$sample")"
  cmp -s "$sample" "$samples/$name" || fail "sample $name not installed unchanged"
done

# bin holds links that lead into the program folder.
for program in brindlemoor brindlemoor-cli; do
  [ -e "$build/bin/$program" ] || continue
  link="$prefix/$bindir/$program"
  [ -L "$link" ] || fail "$bindir/$program is not a symbolic link"
  [ "$(readlink -f "$link")" = "$(readlink -f "$prefix/$program_dir/$program")" ] ||
    fail "$bindir/$program leads to $(readlink -f "$link")"
done

# Desktop entry and icons.
[ -f "$prefix/share/applications/brindlemoor.desktop" ] || fail "no desktop entry"
grep -qx 'Icon=brindlemoor' "$prefix/share/applications/brindlemoor.desktop" ||
  fail "desktop entry names no icon"
for size in 32 48 128 256; do
  [ -s "$prefix/share/icons/hicolor/${size}x${size}/apps/brindlemoor.png" ] ||
    fail "no ${size}x${size} icon"
done
[ -s "$prefix/share/icons/hicolor/scalable/apps/brindlemoor.svg" ] || fail "no scalable icon"

# The installed tool, started through its link, converts a flat sample.
out="$work/out"
mkdir -p "$out"
"$prefix/$bindir/brindlemoor-cli" -o "$out" "$samples/01-flat-object.json" ||
  fail "brindlemoor-cli exited with status $?"
result="$out/01-flat-object.yml"
[ -f "$result" ] || fail "no result $result"
[ "$(head -c 3 "$result")" = "---" ] || fail "$result does not start with ---"

echo "installed tree in a temporary prefix is complete and converts a sample"
