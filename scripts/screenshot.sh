#!/usr/bin/env bash
# Builds the screenshot helper and saves pictures of Velmora's windows into a folder
# (default: build/screenshots), for a look at them after a change to a window. Under
# xvfb-run the screen is 1920 x 1080 and openbox, when installed (test-only), manages the
# windows.
#   bash scripts/screenshot.sh [FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/screenshots}"
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j2 --target velmora_screenshot
# Under Xvfb the screen is 1920 x 1080; with openbox installed (apt-get install openbox) a
# real window manager places, sizes and maximises the windows as on a desktop.
if command -v xvfb-run >/dev/null && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  # With a window manager (openbox, when installed) the pictures of the whole screen show the
  # windows framed and stacked as a desktop does.
  QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24" sh -c '
    if command -v openbox >/dev/null; then openbox & wm=$!; sleep 1; fi
    build/tools/velmora_screenshot "$1"; rc=$?
    [ -n "${wm:-}" ] && kill "$wm"
    exit $rc' sh "$out"
else
  QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" build/tools/velmora_screenshot "$out"
fi
