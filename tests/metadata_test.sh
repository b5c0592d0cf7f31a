#!/usr/bin/env bash
# Validates the desktop entry and the AppStream metainfo with the tools that
# software centres and packages use, and checks that the metainfo, the
# Debian changelog and the project name one version.
# Usage: metadata_test.sh <assets folder> <metainfo file name> <changelog> <version>
set -euo pipefail

assets="$1"
metainfo="$assets/$2"
changelog="$3"
version="$4"
desktop="$assets/brindlemoor.desktop"

fail() {
  echo "FAILED: $*" >&2
  exit 1
}
for tool in desktop-file-validate appstreamcli; do
  command -v "$tool" >/dev/null ||
    fail "$tool not found (Debian packages desktop-file-utils, appstream)"
done

# desktop-file-validate prints hints too; only errors and warnings fail it.
desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
appstreamcli validate --no-net --strict "$metainfo" || fail "appstreamcli validate $metainfo"

# The metainfo launches the desktop entry that is installed beside it.
grep -q "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" "$metainfo" ||
  fail "the metainfo does not launch $(basename "$desktop")"

# The newest release is this version, of the same day in both places.
release="$(grep -m1 -o '<release [^>]*>' "$metainfo")"
[[ "$release" == *"version=\"$version\""* ]] ||
  fail "newest release in the metainfo is not $version: $release"
release_date="$(sed -E 's/.*date="([^"]*)".*/\1/' <<<"$release")"
entry="$(head -n1 "$changelog")"
[[ "$entry" == "brindlemoor ($version) "* ]] ||
  fail "newest changelog entry is not $version: $entry"
entry_date="$(grep -m1 '^ -- ' "$changelog" | sed -E 's/.*>  //')"
[ "$(date -u -d "$entry_date" +%F)" = "$release_date" ] ||
  fail "changelog date $entry_date is not the metainfo's $release_date"

echo "desktop entry and metainfo valid; version $version of $release_date"
