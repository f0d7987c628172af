#!/usr/bin/env bash
# Shared set-up for ./run and ./test: Debian packages (only the missing ones) and a CMake build.
set -euo pipefail

MUDLARK_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

MUDLARK_PACKAGES=(
  cmake ninja-build g++ pkgconf ccache
  libsdl2-dev libepoxy-dev libglm-dev libopenal-dev libasound2-dev libbullet-dev nlohmann-json3-dev libstb-dev
  libsqlite3-dev libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libgtest-dev libgmock-dev libbenchmark-dev
  libgl1-mesa-dri libegl-mesa0 xvfb xauth
)

mudlark_missing_packages() {
  local missing=()
  for p in "${MUDLARK_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  echo "${missing[@]:-}"
}

mudlark_install_packages() {
  if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "mudlark: not a Debian system; install the equivalents of: ${MUDLARK_PACKAGES[*]}" >&2
    return 0
  fi
  local missing
  missing="$(mudlark_missing_packages)"
  [ -z "$missing" ] && return 0
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
      sudo="sudo -n"
    elif command -v sudo >/dev/null 2>&1 && [ -t 0 ]; then
      sudo="sudo"
    else
      echo "mudlark: these Debian packages are missing: $missing" >&2
      echo "mudlark: run as root (or with sudo) once: apt-get install -y $missing" >&2
      exit 1
    fi
  fi
  echo "mudlark: installing $missing"
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q </dev/null
  # shellcheck disable=SC2086
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing </dev/null
}

# mudlark_build DIR BUILD_TYPE [extra cmake args...] ; builds every target
mudlark_build() {
  local dir="$1" type="$2"
  shift 2
  local jobs
  jobs="$(nproc 2>/dev/null || echo 2)"
  cmake -S "$MUDLARK_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >"$dir.configure.log" 2>&1 || {
    cat "$dir.configure.log" >&2
    return 1
  }
  local targets=(all)
  if declare -p MUDLARK_TARGETS >/dev/null 2>&1; then targets=("${MUDLARK_TARGETS[@]}"); fi
  ninja -C "$dir" -j "$jobs" "${targets[@]}"
}
