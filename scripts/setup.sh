#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Taviro need,
# but only those that are missing, so a set-up machine starts at once.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  nettle-dev
  ffmpeg
  # The media reader links FFmpeg's libraries.
  libavformat-dev libavcodec-dev libswscale-dev libavutil-dev
  dbus-daemon
  parallel rsync openssh-client openssh-server
  clang libclang-rt-14-dev
  fonts-dejavu-core fonts-noto-cjk
  qt6-translations-l10n
  # A user of its own for the test of the installed program (useradd, setpriv).
  passwd util-linux
  # The icon's pictures, and the validators of the menu entry and the metainfo.
  librsvg2-bin desktop-file-utils appstream
  # The Debian package: its library dependencies (dpkg-shlibdeps, which reads
  # file types with file) and its check.
  dpkg-dev file lintian
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    # Ask for a password only where someone can type it.
    if [ -t 0 ]; then sudo=(sudo); else sudo=(sudo -n); fi
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi
