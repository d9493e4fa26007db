#!/usr/bin/env bash
# run-long.sh [seconds] [target...]: runs fuzz targets of the build for longer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVIRO_BUILD_DIR:-$root/build}
seconds=${1:-600}; shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  mapfile -t targets < <(find "$build/fuzz-build" -maxdepth 1 -type f -name 'fuzz_*' -perm -u+x -printf '%f\n')
fi
for t in "${targets[@]}"; do
  corpus=$(grep -o "taviro_add_fuzz_run($t [a-z_]*)" "$root/fuzz/CMakeLists.txt" | awk '{print $2}' | tr -d ')')
  "$root/fuzz/run-fuzzer.sh" "$build/fuzz-build/$t" "$root/fuzz/corpus/$corpus" "$build/fuzz-work/$t-long" "$seconds"
done
