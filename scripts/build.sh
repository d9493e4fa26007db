#!/usr/bin/env bash
# Configures (once) and builds Taviro into build/; the portable app folder is build/app.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVIRO_BUILD_DIR:-$root/build}
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${TAVIRO_BUILD_TYPE:-RelWithDebInfo}
fi
cmake --build "$build" -j "$(nproc)"
