#!/usr/bin/env bash
# Sets up a Debian 12 machine for Velmora, builds it, and runs the program or the tests.
#   bash scripts/velmora.sh run [ARGS...]   build and start Velmora
#   bash scripts/velmora.sh test            build and run the whole test suite
set -euo pipefail
cd "$(dirname "$0")/.."

# mediainfo (the command-line tool) is only the reference the file-information tests compare with;
# flac (flac, metaflac) and opus-tools (opusinfo) only check the files the tag tests write;
# parallel (GNU parallel) runs the tests of a library converted in slices.
PACKAGES=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-svg-dev libgl-dev libgtest-dev
          ffmpeg libmediainfo0v5 libuchardet-dev zlib1g-dev libtag1-dev libebur128-dev
          python3-mutagen xvfb xauth mediainfo desktop-file-utils flac opus-tools parallel)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

build() {
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build
}

mode="${1:-run}"
shift || true
install_missing
build
case "$mode" in
  run)
    exec build/Velmora/velmora "$@"
    ;;
  test)
    export QT_QPA_PLATFORM=offscreen
    ctest --test-dir build --output-on-failure -j"$(nproc)"
    ;;
  *)
    echo "usage: $0 run|test" >&2
    exit 64
    ;;
esac
