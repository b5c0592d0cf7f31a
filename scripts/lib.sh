# Shared helpers for the scripts in this folder. Source it, do not run it.

BRINDLEMOOR_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Debian packages needed to build and test everything.
BRINDLEMOOR_PACKAGES=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  rapidjson-dev libyaml-cpp-dev python3 python3-yaml
  xvfb xauth fonts-liberation help2man
  # The Debian package and the checks of it and of the documents.
  dpkg-dev lintian file appstream desktop-file-utils bash-completion zsh
)

# Installs the given Debian packages that are not installed yet: apt-get as
# root, through sudo otherwise, and nothing at all when everything is present.
ensure_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null; then sudo=(sudo); else
      echo "error: packages missing and not root, no sudo: ${missing[*]}" >&2; return 1
    fi
  fi
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
}

# Prints the path of the command-line tool built in the given folder (below
# the project, or absolute); fails with a message when it is not built.
built_cli() {
  local dir="$1"
  case "$dir" in /*) ;; *) dir="$BRINDLEMOOR_ROOT/$dir" ;; esac
  if [ ! -x "$dir/bin/brindlemoor-cli" ]; then
    echo "error: $dir/bin/brindlemoor-cli does not exist; build first" >&2
    return 1
  fi
  echo "$dir/bin/brindlemoor-cli"
}

# Configures and builds into the given folder (below the project, or
# absolute); extra arguments go to cmake, and those after "--" name the
# targets to build (all by default). Compiles through ccache when it is
# installed, so that a fresh build folder or a fresh clone at the same place
# reuses what was compiled before.
build_into() {
  local dir="$1"; shift
  case "$dir" in /*) ;; *) dir="$BRINDLEMOOR_ROOT/$dir" ;; esac
  local options=() targets=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
  [ $# -gt 0 ] && shift && targets=(--target "$@")
  # Debian's python3 is the one that gets python3-yaml from the packages above.
  local python=()
  [ -x /usr/bin/python3 ] && python=(-DPython3_EXECUTABLE=/usr/bin/python3)
  # An empty launcher clears one a build folder kept from a machine with ccache.
  local launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=)
  if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    # Paths below the project count relative to it in the cache's keys.
    export CCACHE_BASEDIR="$BRINDLEMOOR_ROOT"
  fi
  cmake -S "$BRINDLEMOOR_ROOT" -B "$dir" -G Ninja "${python[@]}" \
    "${launcher[@]}" "${options[@]}" >/dev/null
  cmake --build "$dir" -j "$(nproc)" "${targets[@]}"
}
