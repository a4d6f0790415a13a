#!/usr/bin/env bash
# MD5 throughput for PAR2 recovery volumes: plain, 4 and 8 streams at once in vector lanes, and
# two threads, against the CRC-32 the split already computes, natively (bench/md5_bench.cpp),
# built with the splitter's release optimisation (-Os) and with -O2. Prints every round,
# medians, spreads and ratios; never fails for being slow.
#   bench/md5.sh [ROUNDS] [MiB] [STREAMS]      (default 5 rounds of 1024 MiB, 11 streams)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
for opt in Os O2; do
  g++ -$opt -std=c++17 -Wall -Wextra -pthread -I"$ROOT/common" "$ROOT/bench/md5_bench.cpp" \
    -o "$OUT/md5_bench_$opt"
done
for opt in Os O2; do
  echo "== -$opt"
  "$OUT/md5_bench_$opt" "${1:-5}" "${2:-1024}" "${3:-11}"
done
