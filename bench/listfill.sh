#!/usr/bin/env bash
# List-fill benchmark: how long "Add folder" and loading a .lst take for 2 500 to 20 000
# files, per 1000 files and against the size before (growth 1.00 is linear).
#   bash bench/listfill.sh [N ...]
set -euo pipefail
cd "$(dirname "$0")/.."
[ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target bench_listfill -j"${JOBS:-2}" >/dev/null
echo "Machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
QT_QPA_PLATFORM=offscreen build/bench/bench_listfill "$@"
