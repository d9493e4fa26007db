#!/usr/bin/env bash
# The same conversions through libm9s.exe and through ffmpeg directly, in
# turns, on a 640x480 clip of 20 seconds: an MP4 (H.264, AAC) and an AVI
# (MPEG-4, MP3). Prints every time and the median ratio engine/direct per
# output, of wall-clock and of processor time; the engine's target is at most 1.03.
#
#   bench/engine_vs_ffmpeg.sh [turns]      (default 5; needs ./scripts/build.sh first)
#   KINDS=avi bench/engine_vs_ffmpeg.sh 25  (only some of the outputs)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
engine=${TAVIRO_BUILD_DIR:-$root/build}/app/libm9s.exe
turns=${1:-5}
[ -x "$engine" ] || { echo "no engine at $engine: run ./scripts/build.sh" >&2; exit 1; }

work=$(mktemp -d)
trap 'exec 3>&- 2>/dev/null || true; rm -rf "$work"' EXIT
source="$work/source.avi"
ffmpeg -v error -nostdin -y -f lavfi -i testsrc2=size=640x480:rate=25:duration=20 \
  -f lavfi -i sine=frequency=440:sample_rate=44100:duration=20 -ac 2 \
  -c:v mpeg4 -q:v 3 -c:a pcm_s16le "$source"

# The engine stops when its standard input ends; a FIFO held open for writing
# by this shell keeps it open.
mkfifo "$work/stdin"
exec 3<>"$work/stdin"

# What the command assembly writes for each output, and what ffmpeg is given
# for the same job when run by hand.
engine_mp4=(-y -f mp4 -ss 00:00:00 -b 1200k -vcodec h264 -ab 128k -ar 44100 -ac 2 -acodec aac)
direct_mp4=(-y -f mp4 -b:v 1200k -c:v libx264 -b:a 128k -ar 44100 -ac 2 -c:a aac -pix_fmt yuv420p)
engine_avi=(-y -f avi -ss 00:00:00 -b 1200k -vcodec mpeg4 -ab 128k -ar 44100 -ac 2 -acodec mp3)
direct_avi=(-y -f avi -b:v 1200k -c:v mpeg4 -b:a 128k -ar 44100 -ac 2 -c:a libmp3lame)

# Wall-clock seconds and processor seconds (user and system, FFmpeg included)
# of one command. On a shared machine the processor time is the steadier figure.
measure() {
  local TIMEFORMAT='%R %U %S' t
  t=$( { time "$@" >/dev/null 2>&1; } 2>&1 )
  awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' <<<"$t"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for kind in ${KINDS:-mp4 avi}; do
  engine_args="engine_$kind[@]"
  direct_args="direct_$kind[@]"
  wall=() cpu=()
  for ((turn = 1; turn <= turns; turn++)); do
    # Alternate who goes first, so that neither always meets a warm cache.
    if ((turn % 2)); then
      read -r ew ec < <(measure "$engine" -i "$source" "${!engine_args}" "$work/engine.$kind" <&3)
      read -r dw dc < <(measure ffmpeg -nostdin -hide_banner -i "$source" "${!direct_args}" "$work/direct.$kind")
    else
      read -r dw dc < <(measure ffmpeg -nostdin -hide_banner -i "$source" "${!direct_args}" "$work/direct.$kind")
      read -r ew ec < <(measure "$engine" -i "$source" "${!engine_args}" "$work/engine.$kind" <&3)
    fi
    wall+=("$(awk -v e="$ew" -v d="$dw" 'BEGIN { printf "%.4f", e / d }')")
    cpu+=("$(awk -v e="$ec" -v d="$dc" 'BEGIN { printf "%.4f", e / d }')")
    echo "$kind turn $turn: engine ${ew}s (cpu ${ec}s)  direct ${dw}s (cpu ${dc}s)  ratio ${wall[-1]} (cpu ${cpu[-1]})"
  done
  echo "$kind median ratio engine/direct: wall $(printf '%s\n' "${wall[@]}" | median), cpu $(printf '%s\n' "${cpu[@]}" | median)"
done
