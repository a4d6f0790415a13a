#!/usr/bin/env bash
# Encoding throughput of the recovery code against plain copy and XOR loops, natively (see
# bench/recovery_bench.cpp), built with the splitter's release optimisation (-Os). Prints every
# round, medians, spreads and ratios; never fails for being slow.
#   bench/recovery.sh [ROUNDS] [MiB]      (default 5 rounds of 1024 MiB)
# What the split targets need: a split with r = 1 at most 1.5 x, r = 4 at most 3 x the time of a
# split with r = 0; compare the added encoding time with bench/split.sh's r = 0 figures.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
g++ -Os -std=c++17 -Wall -Wextra -I"$ROOT/common" "$ROOT/bench/recovery_bench.cpp" \
  -o "$OUT/recovery_bench"
"$OUT/recovery_bench" "${1:-5}" "${2:-1024}"
