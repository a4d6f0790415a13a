#!/usr/bin/env bash
# Join benchmark: a joiner package written by the engine's writer (with its integrity record, so
# every part's size and CRC are checked) under Wine against `cat` (native), rebuilding a 1 GiB
# file on tmpfs, in interleaved rounds, for two part sizes: 100 MiB (11 parts) and 1 MiB (1,024
# parts, where Wine's cost per opened file shows). Prints for each the median ratio of the
# times, the worst round, and the CPU seconds (user + system) of the joiner beside cat's. The
# joiner's time is the wall time of the whole Wine run, start-up included; its CPU time is that
# of its own process (not of the shared wineserver). Reports figures; never fails for being slow.
#   bench/join.sh [ROUNDS]      (default 5)
# Targets: median <= 1.3 x cat (100 MiB parts), <= 1.6 x (1 MiB parts); no round above 2.5 x;
# CPU <= 2.5 x cat's.
set -euo pipefail
BENCH_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$BENCH_ROOT/bench/lib.sh"

ROUNDS=${1:-5}
FILE_MIB=1024
BUILD="$BENCH_ROOT/build/bench-join"
WORK=/dev/shm/velkan-bench-join.$$

cleanup() {
  bench_wine_stop
  rm -rf "$WORK"
}
trap cleanup EXIT

echo "building Orvik and the package writer (MinSizeRel, 64-bit) in build/bench-join ..."
mkdir -p "$BUILD"
bench_build "$BUILD" Orvik package_bench
STUB="$BUILD/bin/Orvik.exe"

bench_wine_start "$BUILD"
mkdir -p "$WORK/parts" "$WORK/cat"
SRC="$WORK/src.bin"
BYTES=$((FILE_MIB * 1024 * 1024))
bench_random_file "$SRC" "$FILE_MIB"

# Runs a command; prints "<wall ns> <cpu seconds>" (CPU: user + system, from /usr/bin/time).
timed() {
  local out t0 t1 status=0
  out=$(mktemp)
  t0=$(bench_now_ns)
  /usr/bin/time -f '%U %S' -o "$out" "$@" >/dev/null 2>&1 </dev/null || status=$?
  t1=$(bench_now_ns)
  if [ "$status" -ne 0 ]; then
    echo "$* failed with exit code $status" >&2
    rm -f "$out"
    return 1
  fi
  echo "$((t1 - t0)) $(tail -1 "$out" | awk '{ printf "%.2f", $1 + $2 }')"
  rm -f "$out"
}

# Without DISPLAY the joiner shows no window and its message box returns at once.
run_joiner() {
  rm -f "$WORK/parts/big.dat"
  (cd "$WORK/parts" && timed env -u DISPLAY wine "$PACKAGE")
}

run_cat() {
  rm -f "$WORK/cat/big.dat"
  (cd "$WORK/parts" && timed sh -c 'cat "$@" >"$0"' "$WORK/cat/big.dat" "${PART_NAMES[@]}")
}

for PART_MIB in 100 1; do
  rm -f "$WORK"/parts/* "$WORK"/cat/*
  # The parts as the splitter names them: big.000, ..., big.999, big.1000, ...
  split -b "${PART_MIB}M" -d -a 5 "$SRC" "$WORK/parts/piece."
  PART_NAMES=()
  n=0
  for piece in "$WORK"/parts/piece.*; do
    name=$(printf 'big.%03d' "$n")
    mv "$piece" "$WORK/parts/$name"
    PART_NAMES+=("$name")
    n=$((n + 1))
  done
  result=$(wine "$BUILD/bin/package_bench.exe" big.dat "$(bench_winpath "$WORK/parts")\\" "$n" \
    "$(bench_winpath "$STUB")" </dev/null 2>/dev/null | tr -d '\r')
  case "$result" in
    ok*) ;;
    *) echo "writing the package failed: $result" >&2; exit 1 ;;
  esac
  PACKAGE=$(bench_winpath "$WORK/parts/big_.exe")

  echo
  echo "== $FILE_MIB MiB file in $n parts of $PART_MIB MiB, $ROUNDS interleaved rounds (tmpfs) =="
  # Figures taken while other programs keep the processors busy say little: show how busy.
  echo "machine: $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "package: $(stat -c %s "$WORK/parts/big_.exe") bytes (Orvik.exe $(stat -c %s "$STUB")" \
    "bytes + record + list + trailer)"
  # Warm-up of both (page cache, Wine's libraries), and a check of what each produced.
  run_joiner >/dev/null
  run_cat >/dev/null
  cmp -s "$SRC" "$WORK/parts/big.dat" || { echo "the joiner's file differs from the source" >&2; exit 1; }
  cmp -s "$SRC" "$WORK/cat/big.dat" || { echo "cat's file differs from the source" >&2; exit 1; }
  echo "both results verified against the source"

  ratios=() joiner_cpu=() cat_cpu=() joiner_ns=() cat_ns=()
  for r in $(seq 1 "$ROUNDS"); do
    if [ $((r % 2)) -eq 1 ]; then
      read -r j jc < <(run_joiner); read -r c cc < <(run_cat)
    else
      read -r c cc < <(run_cat); read -r j jc < <(run_joiner)
    fi
    joiner_ns+=("$j"); cat_ns+=("$c"); joiner_cpu+=("$jc"); cat_cpu+=("$cc")
    ratio=$(bench_ratio "$j" "$c")
    ratios+=("$ratio")
    printf 'round %d: joiner %s MB/s (%s s CPU), cat %s MB/s (%s s CPU), ratio %s\n' "$r" \
      "$(bench_mbps "$BYTES" "$j")" "$jc" "$(bench_mbps "$BYTES" "$c")" "$cc" "$ratio"
  done
  median_of() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
  J=$(bench_median "${joiner_ns[@]}")
  C=$(bench_median "${cat_ns[@]}")
  target=$([ "$PART_MIB" -eq 1 ] && echo 1.60 || echo 1.30)
  echo "median: joiner $(bench_mbps "$BYTES" "$J") MB/s (wall, Wine start-up included)," \
    "cat $(bench_mbps "$BYTES" "$C") MB/s"
  echo "median ratio joiner/cat (time): $(median_of "${ratios[@]}")  (target <= $target)"
  echo "worst round: $(printf '%s\n' "${ratios[@]}" | sort -g | tail -1)  (target <= 2.50)"
  JC=$(median_of "${joiner_cpu[@]}")
  CC=$(median_of "${cat_cpu[@]}")
  echo "CPU seconds (median): joiner $JC, cat $CC, ratio" \
    "$(awk -v a="$JC" -v b="$CC" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')  (target <= 2.50)"
done
rm -f "$WORK/parts/big.dat"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "peak memory: wine process max RSS $(cd "$WORK/parts" && bench_time_rss_kib env -u DISPLAY wine "$PACKAGE") KiB"
