#!/usr/bin/env bash
# Configures (once) and builds Taviro into build/; the portable app folder is build/app.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVIRO_BUILD_DIR:-$root/build}
if [ ! -f "$build/build.ninja" ]; then
  # A compiler cache, where the machine has one, makes builds of several
  # checkouts of the same sources cheap.
  launcher=()
  if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${TAVIRO_BUILD_TYPE:-RelWithDebInfo} "${launcher[@]}"
fi
# Qt's moc step does not notice headers that a pull added to an existing build
# folder; when the set of headers changes, make it look at every header again.
headers=$(cd "$root" && find src tests tools bench -name '*.h' 2>/dev/null | sort | md5sum | cut -d' ' -f1)
if [ "$(cat "$build/.headers" 2>/dev/null)" != "$headers" ]; then
  find "$build" -path '*_autogen/timestamp' -delete 2>/dev/null || true
  echo "$headers" > "$build/.headers"
fi
cmake --build "$build" -j "$(nproc)"
