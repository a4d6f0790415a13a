#!/usr/bin/env bash
# Repair benchmark: a joiner package (under Wine, no display) re-assembling 1 GiB from 11 parts
# of 100 MiB written by the split job with its recovery parts, on tmpfs, in interleaved rounds
# (each round starts with the next case):
#   intact   the package with one recovery part, every part there (a plain verified join)
#   rebuild  the same package with big.005 missing: the part is rebuilt from the others and the
#            recovery part (plain parity, eight bytes a step)
#   solve    a package with two recovery parts, big.005 and the first recovery part missing: the
#            part is rebuilt through the second, whose coefficients multiply (the joiner's
#            portable method, a symbol at a time)
# Prints every round, each case's fastest, median and slowest round and median CPU seconds, and
# the median ratios to the intact join. Reports figures; never fails for being slow.
#   bench/repair.sh [ROUNDS]      (default 5 rounds)
# Target: rebuild <= 2 x intact.
set -euo pipefail
BENCH_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$BENCH_ROOT/bench/lib.sh"

ROUNDS=${1:-5}
FILE_MIB=1024
PART_BYTES=$((100 * 1024 * 1024))
BUILD="$BENCH_ROOT/build/bench-repair"
WORK=/dev/shm/velkan-bench-repair.$$

bench_need /usr/bin/time time
# The source, the parts and two recovery parts, one result, and some slack.
bench_need_room /dev/shm $((3 * FILE_MIB + 512))

cleanup() {
  bench_wine_stop
  rm -rf "$WORK"
}
trap cleanup EXIT

echo "building Orvik, the split job's and the package writer's drivers (MinSizeRel, 64-bit) in build/bench-repair ..."
mkdir -p "$BUILD"
bench_build "$BUILD" Orvik package_bench split_bench
STUB="$BUILD/bin/Orvik.exe"

bench_wine_start "$BUILD"
mkdir -p "$WORK/src" "$WORK/parts" "$WORK/aside"
SRC="$WORK/src/big.dat"
BYTES=$((FILE_MIB * 1024 * 1024))
bench_random_file "$SRC" "$FILE_MIB"
PARTS="$(bench_winpath "$WORK/parts")\\"

# The split job writes the parts and two recovery parts; the first recovery part alone is the
# recovery part of a split with one (a smaller count's parts are the first of a larger one's).
result=$("$BENCH_WINE" "$BUILD/bin/split_bench.exe" "$(bench_winpath "$SRC")" "$PARTS" "$PART_BYTES" 2 \
  </dev/null 2>/dev/null | tr -d '\r')
case "$result" in ok*) ;; *) echo "the split failed: $result" >&2; exit 1 ;; esac
n=$(ls "$WORK/parts" | grep -c '^big\.[0-9]*$')
for r in 1 2; do
  result=$("$BENCH_WINE" "$BUILD/bin/package_bench.exe" big.dat "$PARTS" "$n" "$(bench_winpath "$STUB")" "$r" \
    </dev/null 2>/dev/null | tr -d '\r')
  case "$result" in ok*) ;; *) echo "writing the package failed: $result" >&2; exit 1 ;; esac
  mv "$WORK/parts/big_.exe" "$WORK/parts/r${r}_.exe"
done

NAMES=(intact rebuild solve)
# Runs case $1 (an index into NAMES) and sets RUN_NS and RUN_CPU; the files it moves aside come
# back after the run, and the result stays at $WORK/parts/big.dat.
run_one() {
  local package=r1_.exe aside=()
  case "$1" in
    1) aside=(big.005) ;;
    2) aside=(big.005 big.rec1); package=r2_.exe ;;
  esac
  for f in "${aside[@]}"; do mv "$WORK/parts/$f" "$WORK/aside/"; done
  rm -f "$WORK/parts/big.dat"
  read -r RUN_NS RUN_CPU <<<"$(cd "$WORK/parts" && bench_timed env -u DISPLAY "$BENCH_WINE" "$package")"
  for f in "${aside[@]}"; do mv "$WORK/aside/$f" "$WORK/parts/"; done
}

echo
echo "== $FILE_MIB MiB file in $n parts of 100 MiB and 2 recovery parts, $ROUNDS interleaved rounds (tmpfs) =="
echo "machine: $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
check_join() {
  cmp -s "$SRC" "$WORK/parts/big.dat" || { echo "the ${NAMES[$1]} join differs from the source" >&2; exit 1; }
}
bench_measure "$ROUNDS" "$BYTES" check_join
echo "median ratio rebuild/intact: $(bench_ratio "${MEDIAN[1]}" "${MEDIAN[0]}")  (target <= 2.00)"
echo "median ratio solve/intact: $(bench_ratio "${MEDIAN[2]}" "${MEDIAN[0]}")"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
mv "$WORK/parts/big.005" "$WORK/aside/"
echo "peak memory of a rebuild: wine process max RSS $(cd "$WORK/parts" && bench_time_rss_kib env -u DISPLAY "$BENCH_WINE" r1_.exe) KiB"
