#!/usr/bin/env bash
# Builds the Debian package velmora_<version>_<arch>.deb in build-deb/, lists what it holds
# and checks it with lintian when lintian is installed. Not part of the test run.
#   bash scripts/build-deb.sh
# Install it with:  apt-get install ./build-deb/velmora_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
build=build-deb

for tool in cmake ninja dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "missing: $tool (apt-get install cmake ninja-build dpkg-dev)" >&2; exit 1; }
done

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DVELMORA_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"${JOBS:-2}"
rm -f "$build"/velmora_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/velmora_*.deb)

echo "== $deb"
dpkg-deb --info "$deb"
echo "== contents"
dpkg-deb --contents "$deb"
if command -v lintian >/dev/null; then
  echo "== lintian"
  lintian --info "$deb"
else
  echo "(lintian is not installed: apt-get install lintian to check the package)"
fi
