#!/usr/bin/env bash
# Builds the screenshot helper and saves pictures of Velmora's windows into a folder
# (default: build/screenshots), for a look at them after a change to a window: first start,
# minimum size, maximised, German, Polish, the two shipped styles, a parallel run, a CUE run,
# the end of a run with one failure; and with QT_SCALE_FACTOR=2 the window's sizes again
# (files named 2x-*). Under Xvfb the screen is 1920 x 1080 and openbox, when installed
# (test-only: apt-get install openbox), manages the windows as a desktop does.
#   bash scripts/screenshot.sh [FOLDER]
#   DISPLAY_NUMBER=57 bash scripts/screenshot.sh   # the Xvfb display to use (default: free one)
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/screenshots}"
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j2 --target velmora_screenshot
mkdir -p "$out"

shoot() {
  build/tools/velmora_screenshot "$out"
  QT_SCALE_FACTOR=2 build/tools/velmora_screenshot "$out" --scaled
}

if [ -n "${QT_QPA_PLATFORM:-}" ] || ! command -v Xvfb >/dev/null; then
  QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" shoot
  exit
fi
# An Xvfb server of our own at 1920 x 1080, with openbox when it is installed.
n="${DISPLAY_NUMBER:-}"
if [ -z "$n" ]; then
  n=90
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
fi
Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
wm=""
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.1; done
export DISPLAY=":$n" QT_QPA_PLATFORM=xcb
if command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  wm=$!
  sleep 1
fi
shoot
