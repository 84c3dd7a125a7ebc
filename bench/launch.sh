#!/usr/bin/env bash
# Launch to first drawn frame, off-screen with two rendering threads: the median of several
# launches, each on a fresh data folder. Usage: bench/launch.sh [SPINDREL] [LAUNCHES]
set -euo pipefail
exe="${1:-build/release/spindrel}"
runs="${2:-9}"
times=()
for i in $(seq 1 "$runs"); do
  data="$(mktemp -d)"
  LP_NUM_THREADS=2 "$exe" --offscreen --data-dir "$data" --frames 1 2>/dev/null
  times+=("$(grep -o 'first frame drawn [0-9.]* ms' "$data/spindrel.log" | grep -o '[0-9.]*' | head -1)")
  rm -rf "$data"
done
printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END { printf "launch to first drawn frame over %d launches: median %.1f ms, min %.1f ms, max %.1f ms\n", NR, v[int((NR + 1) / 2)], v[1], v[NR] }'
