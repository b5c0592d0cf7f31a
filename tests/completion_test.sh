#!/usr/bin/env bash
# Completes command lines of brindlemoor-cli with its bash completion, as
# bash-completion loads it, and checks the answers; the options offered must
# be exactly those of --help.
# Usage: completion_test.sh <completion script> <brindlemoor-cli>
# Exit 77: skipped (bash-completion is not installed).
set -o pipefail

script="$(realpath "$1")"
cli="$(realpath "$2")"
framework=/usr/share/bash-completion/bash_completion
if [ ! -r "$framework" ]; then
  echo "skipped: $framework not found (Debian package bash-completion)"
  exit 77
fi
source "$framework"
source "$script"

work="$(mktemp -d "${TMPDIR:-/tmp}/brindlemoor-completion-XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir -p data/sub out 'two words'
touch a.json B.JSON notes.txt notes.yml data/c.json data/d.txt -- -x.json

# Prints the answers to completing the last of the given words, one a line.
complete_words() {
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _brindlemoor_cli brindlemoor-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}"
}

failures=0
# check "EXPECTED|ANSWERS" WORD...
check() {
  local expected="$1"
  shift
  local got
  got="$(complete_words "$@" | LC_ALL=C sort | paste -sd'|')"
  if [ "$got" != "$expected" ]; then
    echo "FAILED: completing '$*': got '$got', expected '$expected'" >&2
    failures=$((failures + 1))
  fi
}

# PATHs: .json files in any letter case, and folders.
check '-x.json|B.JSON|a.json|data|out|two words' brindlemoor-cli ''
check 'data/c.json|data/sub' brindlemoor-cli -q data/
check 'a.json' brindlemoor-cli -o out a
# Folders only after -o / --output-dir, also as --output-dir=DIR.
check 'data|out|two words' brindlemoor-cli -o ''
check 'data/sub' brindlemoor-cli a.json --output-dir data/
check 'out' brindlemoor-cli --output-dir = o
# Numbers after -j.
check "$(seq 0 "$(_ncpus)" | LC_ALL=C sort | paste -sd'|')" brindlemoor-cli -j ''
check '' brindlemoor-cli --version ''
# Options by prefix; after "--" a word that starts with "-" is a PATH.
check '--jobs=' brindlemoor-cli --j
check '-x.json' brindlemoor-cli -- -

# Every option of --help, and nothing else.
help_options="$("$cli" --help | grep -oE '^ +(-[a-z], )?--[a-z-]+' |
  grep -oE -- '--?[a-z-]+' | LC_ALL=C sort | paste -sd'|')"
[ -n "$help_options" ] || { echo "FAILED: no options found in --help" >&2; exit 1; }
offered="$(complete_words brindlemoor-cli - | sed 's/=$//' | LC_ALL=C sort | paste -sd'|')"
if [ "$offered" != "$help_options" ]; then
  echo "FAILED: the completion offers '$offered', --help names '$help_options'" >&2
  failures=$((failures + 1))
fi

[ "$failures" -eq 0 ] || exit 1
echo "bash completion: every case answered as expected"
