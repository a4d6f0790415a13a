#!/usr/bin/env bash
# Split benchmark: the engine's split job (under Wine), which computes every part's CRC-32 for
# the joiner package's integrity record as it splits, against `split -b` (native), on tmpfs,
# interleaved rounds; prints MB/s of each, their ratio, and peak memory for a 100 MiB and a
# 1 GiB file. Reports figures; never fails for being slow.
#   bench/split.sh [ROUNDS]      (default 5)
# Target: the engine takes at most 1.0 x the time of `split -b` on the 1 GiB file. Two ratios
# are printed: the wall time of the whole Wine run (its start-up, about 50 ms for this driver,
# included) and the time inside the program (what a split costs in Velkan, already running).
# Run it on a quiet machine: the two threads of the job need both processors.
set -euo pipefail
BENCH_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$BENCH_ROOT/bench/lib.sh"

ROUNDS=${1:-5}
PART_MIB=100
BUILD="$BENCH_ROOT/build/bench"
WORK=/dev/shm/velkan-bench-split.$$

cleanup() {
  bench_wine_stop
  rm -rf "$WORK"
}
trap cleanup EXIT

echo "building split_bench (MinSizeRel, 64-bit) in build/bench ..."
mkdir -p "$BUILD"
bench_build "$BUILD" split_bench
EXE="$BUILD/bin/split_bench.exe"

bench_wine_start "$BUILD"
mkdir -p "$WORK/engine" "$WORK/coreutils"

# Runs the engine once: prints "<wall ns> <in-program ms> <peak working set bytes>".
run_engine() {
  local src=$1 out="$WORK/engine.out"
  rm -f "$WORK"/engine/*
  local t0 t1
  t0=$(bench_now_ns)
  wine "$EXE" "$(bench_winpath "$src")" "$(bench_winpath "$WORK/engine")\\" \
    $((PART_MIB * 1024 * 1024)) >"$out" 2>/dev/null </dev/null || true
  t1=$(bench_now_ns)
  local status ms parts peak
  read -r status ms parts peak < <(tr -d '\r' <"$out") || true
  if [ "$status" != ok ]; then
    echo "engine run failed: $(cat "$out")" >&2
    return 1
  fi
  echo "$((t1 - t0)) $ms $peak"
}

# Runs split -b once: prints "<wall ns>".
run_split() {
  local src=$1
  rm -f "$WORK"/coreutils/*
  local t0 t1
  t0=$(bench_now_ns)
  split -b "${PART_MIB}M" -a 3 -d "$src" "$WORK/coreutils/part."
  t1=$(bench_now_ns)
  echo "$((t1 - t0))"
}

# Checks that both produced the same parts as the source.
check_parts() {
  local src=$1 n=0 name
  for name in "$WORK"/engine/src.*; do n=$((n + 1)); done
  cat "$WORK"/engine/src.* | cmp -s - "$src" || { echo "engine parts differ from the source" >&2; return 1; }
  cat "$WORK"/coreutils/part.* | cmp -s - "$src" || { echo "split parts differ from the source" >&2; return 1; }
  echo "$n"
}

for MIB in 100 1024; do
  SRC="$WORK/src.bin"
  bench_random_file "$SRC" "$MIB"
  BYTES=$((MIB * 1024 * 1024))
  echo
  echo "== $MIB MiB file, ${PART_MIB} MiB parts, $ROUNDS interleaved rounds (tmpfs) =="
  # Warm-up of both (page cache, Wine's libraries).
  run_engine "$SRC" >/dev/null
  run_split "$SRC" >/dev/null
  PARTS=$(check_parts "$SRC")
  echo "parts: $PARTS, contents verified against the source"

  engine_ns=() engine_inner=() split_ns=() peaks=()
  for r in $(seq 1 "$ROUNDS"); do
    if [ $((r % 2)) -eq 1 ]; then
      read -r e ms peak < <(run_engine "$SRC"); s=$(run_split "$SRC")
    else
      s=$(run_split "$SRC"); read -r e ms peak < <(run_engine "$SRC")
    fi
    engine_ns+=("$e"); split_ns+=("$s"); peaks+=("$peak")
    engine_inner+=("$(awk -v m="$ms" 'BEGIN { printf "%d", m * 1e6 }')")
    printf 'round %d: engine %s MB/s (%s ms in program), split -b %s MB/s, ratio %s (%s in program)\n' \
      "$r" "$(bench_mbps "$BYTES" "$e")" "$ms" "$(bench_mbps "$BYTES" "$s")" "$(bench_ratio "$e" "$s")" \
      "$(bench_ratio "${engine_inner[-1]}" "$s")"
  done
  E=$(bench_median "${engine_ns[@]}")
  EI=$(bench_median "${engine_inner[@]}")
  S=$(bench_median "${split_ns[@]}")
  PEAK=$(bench_median "${peaks[@]}")
  # Peak resident set of the whole Wine run and of split -b, from /usr/bin/time.
  rm -f "$WORK"/engine/*
  ENGINE_RSS=$(bench_time_rss_kib wine "$EXE" "$(bench_winpath "$SRC")" "$(bench_winpath "$WORK/engine")\\" $((PART_MIB * 1024 * 1024)))
  rm -f "$WORK"/coreutils/*
  SPLIT_RSS=$(bench_time_rss_kib split -b "${PART_MIB}M" -a 3 -d "$SRC" "$WORK/coreutils/part.")
  echo "median: engine $(bench_mbps "$BYTES" "$E") MB/s (wall, Wine start-up included;" \
    "$(bench_mbps "$BYTES" "$EI") MB/s inside the program), split -b $(bench_mbps "$BYTES" "$S") MB/s"
  echo "ratio engine/split -b (time): $(bench_ratio "$E" "$S") wall, Wine start-up included;" \
    "$(bench_ratio "$EI" "$S") inside the program  (target <= 1.00)"
  echo "peak memory: engine working set $((PEAK / 1024)) KiB (GetProcessMemoryInfo)," \
    "wine process max RSS ${ENGINE_RSS} KiB; split -b max RSS ${SPLIT_RSS} KiB"
  rm -f "$SRC" "$WORK"/engine/* "$WORK"/coreutils/*
done
