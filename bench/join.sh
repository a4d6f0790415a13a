#!/usr/bin/env bash
# Join benchmark: a joiner package (Orvik under Wine) against `cat` (native), rebuilding a 1 GiB
# file from ten parts on tmpfs, in interleaved rounds; prints MB/s of each and their ratio, and
# the joiner's peak memory. The joiner's time is the wall time of the whole Wine run, start-up
# included. Reports figures; never fails for being slow.
#   bench/join.sh [ROUNDS]      (default 5)
# Target: the package takes at most 1.4 x the time of `cat`.
set -euo pipefail
BENCH_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$BENCH_ROOT/bench/lib.sh"

ROUNDS=${1:-5}
FILE_MIB=1024
PARTS=10
BUILD="$BENCH_ROOT/build/bench-join"
WORK=/dev/shm/velkan-bench-join.$$

cleanup() {
  bench_wine_stop
  rm -rf "$WORK"
}
trap cleanup EXIT

echo "building Orvik (MinSizeRel, 64-bit) in build/bench-join ..."
mkdir -p "$BUILD"
bench_build "$BUILD" Orvik
STUB="$BUILD/bin/Orvik.exe"

bench_wine_start "$BUILD"
mkdir -p "$WORK/parts" "$WORK/cat"

# Four bytes of a 32-bit value, little-endian.
le32() {
  local v=$(($1 & 0xFFFFFFFF))
  printf "\\x$(printf %02x $((v & 255)))\\x$(printf %02x $((v >> 8 & 255)))"
  printf "\\x$(printf %02x $((v >> 16 & 255)))\\x$(printf %02x $((v >> 24 & 255)))"
}

SRC="$WORK/src.bin"
BYTES=$((FILE_MIB * 1024 * 1024))
bench_random_file "$SRC" "$FILE_MIB"
# Ten parts of (nearly) equal size, named as the splitter names them: big.000 ... big.009.
split -n "$PARTS" -d -a 3 "$SRC" "$WORK/parts/big."
PART_NAMES=()
for i in $(seq 0 $((PARTS - 1))); do PART_NAMES+=("$(printf 'big.%03d' "$i")"); done
LIST="big.dat|$(printf '%s|' "${PART_NAMES[@]}")"
STUB_SIZE=$(stat -c %s "$STUB")
{
  cat "$STUB"
  printf '%s' "$LIST"
  le32 -1          # date unknown: the joiner keeps the time of writing
  le32 0x20        # archive
  le32 "$STUB_SIZE"
} >"$WORK/parts/big_.exe"
PACKAGE=$(bench_winpath "$WORK/parts/big_.exe")

# One joiner run: prints its wall time in ns. Without DISPLAY the joiner shows no window and its
# message box returns at once, so the run ends by itself.
run_joiner() {
  rm -f "$WORK/parts/big.dat"
  local t0 t1 status=0
  t0=$(bench_now_ns)
  (cd "$WORK/parts" && env -u DISPLAY wine "$PACKAGE" >/dev/null 2>&1 </dev/null) || status=$?
  t1=$(bench_now_ns)
  if [ "$status" -ne 0 ]; then
    echo "joiner run failed with exit code $status" >&2
    return 1
  fi
  echo "$((t1 - t0))"
}

run_cat() {
  rm -f "$WORK/cat/big.dat"
  local t0 t1
  t0=$(bench_now_ns)
  (cd "$WORK/parts" && cat "${PART_NAMES[@]}" >"$WORK/cat/big.dat")
  t1=$(bench_now_ns)
  echo "$((t1 - t0))"
}

echo
echo "== $FILE_MIB MiB file from $PARTS parts, $ROUNDS interleaved rounds (tmpfs) =="
echo "package: $(stat -c %s "$WORK/parts/big_.exe") bytes" \
  "(Orvik.exe $STUB_SIZE bytes + list + trailer)"
# Warm-up of both (page cache, Wine's libraries), and a check of what each produced.
run_joiner >/dev/null
run_cat >/dev/null
if ! cmp -s "$SRC" "$WORK/parts/big.dat"; then
  echo "the joiner's file differs from the source" >&2
  exit 1
fi
if ! cmp -s "$SRC" "$WORK/cat/big.dat"; then
  echo "cat's file differs from the source" >&2
  exit 1
fi
echo "both results verified against the source"

joiner_ns=() cat_ns=()
for r in $(seq 1 "$ROUNDS"); do
  if [ $((r % 2)) -eq 1 ]; then
    j=$(run_joiner); c=$(run_cat)
  else
    c=$(run_cat); j=$(run_joiner)
  fi
  joiner_ns+=("$j"); cat_ns+=("$c")
  printf 'round %d: joiner %s MB/s, cat %s MB/s, ratio %s\n' "$r" \
    "$(bench_mbps "$BYTES" "$j")" "$(bench_mbps "$BYTES" "$c")" "$(bench_ratio "$j" "$c")"
done
J=$(bench_median "${joiner_ns[@]}")
C=$(bench_median "${cat_ns[@]}")
rm -f "$WORK/parts/big.dat"
JOINER_RSS=$(cd "$WORK/parts" && bench_time_rss_kib env -u DISPLAY wine "$PACKAGE")
echo "median: joiner $(bench_mbps "$BYTES" "$J") MB/s (wall, Wine start-up included)," \
  "cat $(bench_mbps "$BYTES" "$C") MB/s"
echo "ratio joiner/cat (time): $(bench_ratio "$J" "$C")  (target <= 1.40)"
# The fastest round of each is the least disturbed by other load on the machine.
JB=$(printf '%s\n' "${joiner_ns[@]}" | sort -n | head -1)
CB=$(printf '%s\n' "${cat_ns[@]}" | sort -n | head -1)
echo "best rounds: joiner $(bench_mbps "$BYTES" "$JB") MB/s," \
  "cat $(bench_mbps "$BYTES" "$CB") MB/s, ratio $(bench_ratio "$JB" "$CB")"
echo "peak memory: wine process max RSS ${JOINER_RSS} KiB"
