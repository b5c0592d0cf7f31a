#!/usr/bin/env bash
# Checks the Debian package: its control data and file list; that apt can
# resolve its dependencies on a machine that has none of them; an install
# into a scratch root with dpkg (layout, a conversion with the installed
# tool, the manual pages, the AppStream data); that removing it leaves
# nothing behind; and lintian (no errors, no warnings that are not
# overridden with a reason).
#
#   package_test.sh PACKAGE.deb
#   package_test.sh --build BUILD_FOLDER    makes the package with cpack first
#
# Exit 77: skipped (the Debian package tools are missing, or nothing built).
set -euo pipefail

fail() {
  echo "FAILED: $*" >&2
  exit 1
}
for tool in dpkg dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "skipped: $tool not found"; exit 77; }
done

work="$(mktemp -d "${TMPDIR:-/tmp}/brindlemoor-package-XXXXXX")"
trap 'rm -rf "$work"' EXIT

if [ "$1" = "--build" ]; then
  build="$2"
  [ -x "$build/bin/brindlemoor-cli" ] || { echo "skipped: nothing built in $build"; exit 77; }
  [ -x "$build/bin/brindlemoor" ] || { echo "skipped: $build has no window program"; exit 77; }
  cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack"; }
  deb="$(find "$work/package" -maxdepth 1 -name '*.deb')"
else
  deb="$(realpath "$1")"
fi
[ -f "$deb" ] || fail "no package $deb"

# --- Control data ------------------------------------------------------------
field() { dpkg-deb --field "$deb" "$1"; }
arch="$(dpkg --print-architecture)"
version="$(field Version)"
[ "$(basename "$deb")" = "brindlemoor_${version}_${arch}.deb" ] ||
  fail "package file name $(basename "$deb") is not brindlemoor_${version}_${arch}.deb"
[ "$(field Package)" = brindlemoor ] || fail "Package: $(field Package)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
for name in Maintainer Section Priority Homepage Description Installed-Size; do
  [ -n "$(field "$name")" ] || fail "no $name field"
done
depends="$(field Depends)"
for needed in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 fonts-liberation; do
  [[ ", $depends," == *", $needed "* || ", $depends," == *", $needed,"* ]] ||
    fail "Depends does not name $needed: $depends"
done

# --- Dependencies resolvable on a machine that has none of them --------------
# apt plans the install against an empty package database: everything the
# package needs must come from the configured Debian sources.
if command -v apt-get >/dev/null && compgen -G "/var/lib/apt/lists/*_Packages*" >/dev/null; then
  : >"$work/empty-status"
  apt-get --simulate --no-install-recommends -o Dir::State::status="$work/empty-status" \
    install "$deb" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt cannot install it"; }
  grep -q "^Inst brindlemoor " "$work/apt.log" || { cat "$work/apt.log" >&2; fail "apt plan"; }
  echo "apt: $(grep -c '^Inst ' "$work/apt.log") packages on a machine without any"
else
  echo "note: no apt package lists here; dependency resolution not checked"
fi

# --- File list -----------------------------------------------------------------
dpkg-deb --contents "$deb" | awk '{print $6}' >"$work/files"
if grep -v '^\./usr/' "$work/files"; then fail "files outside /usr"; fi

# --- Install into a scratch root ------------------------------------------------
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates" "$root/var/lib/dpkg/triggers"
: >"$root/var/lib/dpkg/status"
dpkg_root=(dpkg --root="$root" --force-not-root --force-depends --log=/dev/null)
"${dpkg_root[@]}" --install "$deb" >"$work/dpkg.log" 2>&1 ||
  { cat "$work/dpkg.log" >&2; fail "dpkg --install into $root"; }

usr="$root/usr"
lib="$usr/lib/brindlemoor"
command -v file >/dev/null || fail "file(1) is needed to check that the programs are stripped"
for program in brindlemoor brindlemoor-cli; do
  [ -x "$lib/$program" ] && [ ! -L "$lib/$program" ] || fail "no program $lib/$program"
  [ "$(readlink "$usr/bin/$program")" = "../lib/brindlemoor/$program" ] ||
    fail "/usr/bin/$program does not lead to /usr/lib/brindlemoor/$program"
  ! file "$lib/$program" | grep -q "not stripped" || fail "$program is not stripped"
done
for path in \
  lib/brindlemoor/Samples/01-flat-object.json \
  share/applications/brindlemoor.desktop \
  share/icons/hicolor/48x48/apps/brindlemoor.png \
  share/icons/hicolor/scalable/apps/brindlemoor.svg \
  share/metainfo/io.github.brindlemoor.Brindlemoor.metainfo.xml \
  share/man/man1/brindlemoor.1.gz \
  share/man/man1/brindlemoor-cli.1.gz \
  share/bash-completion/completions/brindlemoor-cli \
  share/zsh/vendor-completions/_brindlemoor-cli \
  share/doc/brindlemoor/README.md \
  share/doc/brindlemoor/copyright \
  share/doc/brindlemoor/changelog.gz \
  share/lintian/overrides/brindlemoor; do
  [ -s "$usr/$path" ] || fail "/usr/$path is not installed"
done
if find "$root/usr" ! -user root -o ! -group root | grep -q .; then
  [ "$(id -u)" -ne 0 ] || fail "files not owned by root"
fi

# The installed tool, started through its link, converts a bundled sample.
mkdir "$work/out"
"$usr/bin/brindlemoor-cli" -q -o "$work/out" "$lib/Samples/01-flat-object.json" ||
  fail "the installed brindlemoor-cli failed"
[ "$(head -c 3 "$work/out/01-flat-object.yml")" = "---" ] || fail "no result from the installed tool"

# The manual pages read without a warning, as lintian reads them.
if command -v man >/dev/null; then
  for page in "$usr"/share/man/man1/*.1.gz; do
    warnings="$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
      man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)"
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
  done
fi
# AppStream data, desktop entry and icon, as a software centre finds them.
if command -v appstreamcli >/dev/null; then
  appstreamcli validate-tree --no-net "$root" >"$work/appstream.log" 2>&1 ||
    { cat "$work/appstream.log" >&2; fail "appstreamcli validate-tree"; }
fi

# --- Removal leaves nothing behind -------------------------------------------------
"${dpkg_root[@]}" --remove brindlemoor >"$work/dpkg.log" 2>&1 ||
  { cat "$work/dpkg.log" >&2; fail "dpkg --remove"; }
left="$(find "$root" -mindepth 1 -path "$root/var" -prune -o -print)"
[ -z "$left" ] || fail "left behind after removal: $left"

# --- lintian ------------------------------------------------------------------------
if command -v lintian >/dev/null; then
  status=0
  lintian --fail-on error,warning --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 ||
    status=$?
  grep -v "running with root privileges" "$work/lintian.log" || true
  [ "$status" -eq 0 ] || fail "lintian reports errors or warnings"
else
  echo "note: lintian is not installed; not run"
fi

echo "package $(basename "$deb"): control data, layout, install, removal and lintian checked"
