#!/usr/bin/env bash
# Sets up what is missing, builds Taviro and makes its Debian package,
# build/taviro_<version>_<arch>.deb, checked by lintian. Install it with
#   sudo apt-get install ./build/taviro_*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAVIRO_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
rm -f "$build"/taviro_*.deb
(cd "$build" && cpack --config CPackConfig.cmake)
deb=$(ls "$build"/taviro_*.deb)
# lintian's errors fail the package; its warnings are shown.
report=$(lintian "$deb" 2>&1 | grep -v 'running with root privileges' || true)
[ -n "$report" ] && echo "$report"
if grep -q '^E: ' <<<"$report"; then exit 1; fi
echo "$deb"
