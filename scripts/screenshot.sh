#!/usr/bin/env bash
# Builds the screenshot helper and saves pictures of Velmora's windows into a folder
# (default: build/screenshots), for a look at them after a change to a window.
#   bash scripts/screenshot.sh [FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build/screenshots}"
cmake -S . -B build -G Ninja >/dev/null
cmake --build build -j2 --target velmora_screenshot
if command -v xvfb-run >/dev/null && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  QT_QPA_PLATFORM=xcb xvfb-run -a build/tools/velmora_screenshot "$out"
else
  QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" build/tools/velmora_screenshot "$out"
fi
