#!/usr/bin/env bash
# run-fuzzer.sh <fuzzer> <seed corpus> <work folder> <seconds>
# Runs one fuzz target on a working copy of its seed corpus; a crash leaves its
# input in the work folder and fails the run.
set -euo pipefail
fuzzer=$1 seeds=$2 work=$3 seconds=$4
mkdir -p "$work/corpus"
cp -n "$seeds"/* "$work/corpus/" 2>/dev/null || true
exec "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 \
  -artifact_prefix="$work/" -print_final_stats=1 "$work/corpus"
