#!/usr/bin/env bash
# Repair benchmark: a joiner package (under Wine, no display) re-assembling 1 GiB from 11 parts
# of 100 MiB written by the split job with its recovery parts, on tmpfs, in interleaved rounds
# (each round starts with the next case):
#   intact   the package with one recovery part, every part there (a plain verified join)
#   rebuild  the same package with big.005 missing: the part is rebuilt from the others and the
#            recovery part (plain parity, eight bytes a step)
#   solve    a package with two recovery parts, big.005 and the first recovery part missing: the
#            part is rebuilt through the second, whose coefficients multiply (SSSE3 where the
#            processor has it)
#   par2-1   the verified peer, natively: `par2 repair` of the same loss (big.005 missing) from
#            PAR2 volumes that `par2 create` made of the same parts (one slice a part, exponents 0
#            and 1: exponent 0 is plain parity, as the first recovery part)
#   par2-2   `par2 repair` with big.005 and the volume of exponent 0 missing (it multiplies)
# (when par2, Debian package par2, is installed; par2 uses every processor). MB/s figures are
# of the 1 GiB original in every case.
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
# The source, the parts and two recovery parts (and two PAR2 volumes), one result, and some slack.
bench_need_room /dev/shm $((3 * FILE_MIB + 768))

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
if command -v par2 >/dev/null; then
  (cd "$WORK/parts" && par2 create -q -q -s"$PART_BYTES" -c2 -n2 -f0 peer.par2 big.[0-9]* >/dev/null)
  PEER_VOL0=$(cd "$WORK/parts" && ls peer.vol0*.par2)
  NAMES+=(par2-1 par2-2)
fi
# Runs case $1 (an index into NAMES) and sets RUN_NS and RUN_CPU; the files it moves aside come
# back after the run, and the result stays at $WORK/parts/big.dat.
run_one() {
  local package=r1_.exe aside=()
  case "$1" in
    1 | 3) aside=(big.005) ;;
    2) aside=(big.005 big.rec1); package=r2_.exe ;;
    4) aside=(big.005 "$PEER_VOL0") ;;
  esac
  for f in "${aside[@]}"; do mv "$WORK/parts/$f" "$WORK/aside/"; done
  rm -f "$WORK/parts/big.dat"
  if [ "$1" -ge 3 ]; then
    read -r RUN_NS RUN_CPU <<<"$(cd "$WORK/parts" && bench_timed par2 repair -q -q peer.par2)"
    # The rebuilt part stays beside the original for the check.
    mv "$WORK/parts/big.005" "$WORK/parts/big.005.rebuilt"
  else
    read -r RUN_NS RUN_CPU <<<"$(cd "$WORK/parts" && bench_timed env -u DISPLAY "$BENCH_WINE" "$package")"
  fi
  for f in "${aside[@]}"; do mv "$WORK/aside/$f" "$WORK/parts/"; done
}

echo
echo "== $FILE_MIB MiB file in $n parts of 100 MiB and 2 recovery parts, $ROUNDS interleaved rounds (tmpfs) =="
echo "machine: $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
check_join() {
  if [ "$1" -ge 3 ]; then
    cmp -s "$WORK/parts/big.005" "$WORK/parts/big.005.rebuilt" ||
      { echo "the ${NAMES[$1]} repair differs from the part" >&2; exit 1; }
    rm -f "$WORK/parts/big.005.rebuilt"
    return
  fi
  cmp -s "$SRC" "$WORK/parts/big.dat" || { echo "the ${NAMES[$1]} join differs from the source" >&2; exit 1; }
}
bench_measure "$ROUNDS" "$BYTES" check_join
echo "median ratio rebuild/intact: $(bench_ratio "${MEDIAN[1]}" "${MEDIAN[0]}")  (target <= 2.00)"
echo "median ratio solve/intact: $(bench_ratio "${MEDIAN[2]}" "${MEDIAN[0]}")  (target <= 2.00)"
if [ ${#NAMES[@]} -gt 3 ]; then
  echo "median ratio rebuild/par2-1: $(bench_ratio "${MEDIAN[1]}" "${MEDIAN[3]}")"
  echo "median ratio solve/par2-2: $(bench_ratio "${MEDIAN[2]}" "${MEDIAN[4]}")"
fi
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
mv "$WORK/parts/big.005" "$WORK/aside/"
echo "peak memory of a rebuild: wine process max RSS $(cd "$WORK/parts" && bench_time_rss_kib env -u DISPLAY "$BENCH_WINE" r1_.exe) KiB"
