#!/usr/bin/env bash
# Join benchmark: a joiner package written by the engine's writer (with its integrity record, so
# every part's size and CRC are checked) under Wine, against `cat` (native, a kernel copy without
# any check), 7-Zip (native, `7zz x` extracting the same file from store-mode volumes of the same
# size: a CRC-checked join) and "plain", the simplest single-thread CRC-checked join under Wine
# (bench/plain_join.cpp: no window, no checks, no temporary file), rebuilding a 1 GiB file on
# tmpfs, in interleaved rounds (each round starts with the next program), for two part sizes:
# 100 MiB (11 parts) and 1 MiB (1,024 parts, where Wine's cost per opened file shows). Prints
# every round, then for each program the fastest, median and slowest round and the median CPU
# seconds (user + system), and the median ratios. The joiner's time is the wall time of the whole
# Wine run, start-up included; its CPU time is that of its own process (not of the shared
# wineserver). Ends with the fixed cost of a join: Wine's start-up of a console program and the
# joiner re-assembling a file of one byte. Reports figures; never
# fails for being slow.
#   bench/join.sh [ROUNDS [STUB...]]      (default 5 rounds)
# STUB: other joiner programs (Orvik.exe of another commit or variant, say), each packaged the
# same way and timed in the same rounds under its file name.
# Targets: median <= 1.5 x cat's and <= 0.8 x 7-Zip's (100 MiB parts), <= 1.3 x 7-Zip's (1 MiB
# parts); slowest round <= 1.5 x the joiner's own median; CPU <= 1.5 x cat's (100 MiB parts).
set -euo pipefail
BENCH_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$BENCH_ROOT/bench/lib.sh"

ROUNDS=${1:-5}
REFERENCES=("${@:2}")
FILE_MIB=1024
BUILD="$BENCH_ROOT/build/bench-join"
WORK=/dev/shm/velkan-bench-join.$$

bench_need /usr/bin/time time
bench_need 7zz 7zip
# The source, the parts, the 7-Zip volumes and one result at a time, and some slack.
bench_need_room /dev/shm $((4 * FILE_MIB + 256))
for stub in "${REFERENCES[@]}"; do
  [ -f "$stub" ] || { echo "no joiner program at $stub" >&2; exit 1; }
done

cleanup() {
  bench_wine_stop
  rm -rf "$WORK"
}
trap cleanup EXIT

echo "building Orvik and the package writer (MinSizeRel, 64-bit) in build/bench-join ..."
mkdir -p "$BUILD"
bench_build "$BUILD" Orvik package_bench plain_join
STUB="$BUILD/bin/Orvik.exe"

bench_wine_start "$BUILD"
mkdir -p "$WORK/parts" "$WORK/out" "$WORK/7z"
SRC="$WORK/src/big.dat"
mkdir -p "$WORK/src"
BYTES=$((FILE_MIB * 1024 * 1024))
bench_random_file "$SRC" "$FILE_MIB"


# Each run leaves its result at $OUTPUT; it is removed after the check or the round.
# Without DISPLAY the joiner shows no window and its message box returns at once.
run_joiner() {
  OUTPUT="$WORK/parts/big.dat"
  rm -f "$OUTPUT"
  (cd "$WORK/parts" && bench_timed env -u DISPLAY "$BENCH_WINE" "$1")
}
run_cat() {
  OUTPUT="$WORK/out/big.dat"
  rm -f "$OUTPUT"
  (cd "$WORK/parts" && bench_timed sh -c 'cat "$@" >"$0"' "$OUTPUT" "${PART_NAMES[@]}")
}
# The simplest single-thread CRC-checked join under Wine (bench/plain_join.cpp), for what the
# joiner's window, checks and safety cost beside it.
run_plain() {
  OUTPUT="$WORK/out/big.dat"
  rm -f "$OUTPUT"
  (cd "$WORK/parts" && bench_timed "$BENCH_WINE" "$BUILD/bin/plain_join.exe" "$(bench_winpath "$OUTPUT")" big. "$n")
}
run_7zip() {
  OUTPUT="$WORK/out/big.dat"
  rm -f "$OUTPUT"
  bench_timed 7zz x -y -o"$WORK/out" "$WORK/7z/big.7z.001"
}

# Each result goes once its run is timed.
bench_after_run() { rm -f "$OUTPUT"; }

NAMES=(joiner cat 7-Zip plain)
for stub in "${REFERENCES[@]}"; do NAMES+=("$(basename "$stub")"); done
# Runs contestant $1 (an index into NAMES); sets RUN_NS and RUN_CPU and OUTPUT, its result.
run_one() {
  local figures
  case "$1" in
    0) figures=$(run_joiner "$PACKAGE") ;;
    1) figures=$(run_cat) ;;
    2) figures=$(run_7zip) ;;
    3) figures=$(run_plain) ;;
    *) figures=$(run_joiner "$(bench_winpath "$WORK/parts/ref$1_.exe")") ;;
  esac
  read -r RUN_NS RUN_CPU <<<"$figures"
  case "$1" in 1 | 2 | 3) OUTPUT="$WORK/out/big.dat" ;; *) OUTPUT="$WORK/parts/big.dat" ;; esac
}

# The file that contestant $1 rebuilt, against the source (then removed).
check_output() {
  cmp -s "$SRC" "$OUTPUT" || { echo "the file of ${NAMES[$1]} differs from the source" >&2; exit 1; }
  rm -f "$OUTPUT"
}

for PART_MIB in 100 1; do
  rm -rf "$WORK"/parts/* "$WORK"/out/* "$WORK"/7z/*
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
  write_package() {  # stub, package name
    local result
    result=$("$BENCH_WINE" "$BUILD/bin/package_bench.exe" big.dat "$(bench_winpath "$WORK/parts")\\" "$n" \
      "$(bench_winpath "$1")" </dev/null 2>/dev/null | tr -d '\r')
    case "$result" in
      ok*) ;;
      *) echo "writing the package failed: $result" >&2; exit 1 ;;
    esac
    [ "$2" = big_.exe ] || mv "$WORK/parts/big_.exe" "$WORK/parts/$2"
  }
  for r in "${!REFERENCES[@]}"; do write_package "${REFERENCES[$r]}" "ref$((r + 4))_.exe"; done
  write_package "$STUB" big_.exe
  PACKAGE=$(bench_winpath "$WORK/parts/big_.exe")
  # 7-Zip's volumes of the same size, the file stored (no compression).
  (cd "$WORK/src" && 7zz a -mx0 -v"${PART_MIB}m" "$WORK/7z/big.7z" big.dat >/dev/null)

  echo
  echo "== $FILE_MIB MiB file in $n parts of $PART_MIB MiB ($(ls "$WORK/7z" | wc -l) 7-Zip volumes)," \
    "$ROUNDS interleaved rounds (tmpfs) =="
  # Figures taken while other programs keep the processors busy say little: show how busy.
  echo "machine: $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "package: $(stat -c %s "$WORK/parts/big_.exe") bytes (Orvik.exe $(stat -c %s "$STUB")" \
    "bytes + record + list + trailer)"
  bench_measure "$ROUNDS" "$BYTES" check_output
  # shellcheck disable=SC2086
  joiner_slowest=$(printf '%s\n' ${NS[0]} | sort -n | tail -1)
  if [ "$PART_MIB" -eq 100 ]; then
    echo "median ratio joiner/cat: $(bench_ratio "${MEDIAN[0]}" "${MEDIAN[1]}")  (target <= 1.50)"
    echo "median ratio joiner/7-Zip: $(bench_ratio "${MEDIAN[0]}" "${MEDIAN[2]}")  (target <= 0.80)"
    echo "CPU ratio joiner/cat: $(awk -v a="${MEDIAN_CPU[0]}" -v b="${MEDIAN_CPU[1]}" \
      'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')  (target <= 1.50)"
  else
    echo "median ratio joiner/cat: $(bench_ratio "${MEDIAN[0]}" "${MEDIAN[1]}")"
    echo "median ratio joiner/7-Zip: $(bench_ratio "${MEDIAN[0]}" "${MEDIAN[2]}")  (target <= 1.30)"
  fi
  echo "joiner's slowest round / its median: $(bench_ratio "$joiner_slowest" "${MEDIAN[0]}")  (target <= 1.50)"
  echo "median ratio plain/cat: $(bench_ratio "${MEDIAN[3]}" "${MEDIAN[1]}"); joiner/plain: $(bench_ratio "${MEDIAN[0]}" "${MEDIAN[3]}")"
  for ((i = 4; i < ${#NAMES[@]}; ++i)); do
    echo "median ratio joiner/${NAMES[$i]}: $(bench_ratio "${MEDIAN[0]}" "${MEDIAN[$i]}")"
  done
done
rm -f "$WORK/parts/big.dat"
# The fixed cost of a join, whatever the size: Wine starting and ending a console program
# (plain_join with no parts; part of every Wine figure above and of nothing native), and the
# joiner re-assembling a file of one byte from one part (a package of its own), in interleaved
# rounds. The difference is the joiner's start-up as a windowed program under Wine: loading the
# window system's libraries and the common controls its manifest names, and Wine's desktop
# process, which Wine starts for each windowed program run here (none keeps it alive between
# runs) and which, without a display, fails to start every time.
mkdir -p "$WORK/tiny"
head -c 1 "$SRC" >"$WORK/tiny/big.000"
result=$("$BENCH_WINE" "$BUILD/bin/package_bench.exe" big.dat "$(bench_winpath "$WORK/tiny")\\" 1 \
  "$(bench_winpath "$STUB")" </dev/null 2>/dev/null | tr -d '\r')
case "$result" in
  ok*) ;;
  *) echo "writing the one-byte package failed: $result" >&2; exit 1 ;;
esac
startups=()
tiny_joins=()
for i in 1 2 3 4 5; do
  read -r ns _ <<<"$(bench_timed "$BENCH_WINE" "$BUILD/bin/plain_join.exe" x x 0)"
  startups+=("$ns")
  rm -f "$WORK/tiny/big.dat"
  read -r ns _ <<<"$(cd "$WORK/tiny" && bench_timed env -u DISPLAY "$BENCH_WINE" "$(bench_winpath "$WORK/tiny/big_.exe")")"
  cmp -s "$WORK/tiny/big.000" "$WORK/tiny/big.dat" || { echo "the one-byte join failed" >&2; exit 1; }
  tiny_joins+=("$ns")
done
rm -f "$WORK/tiny/big.dat"
secs() { awk -v n="$1" 'BEGIN { printf "%.3f", n / 1e9 }'; }
rounds() { for ns in "$@"; do printf '%s s ' "$(secs "$ns")"; done; }
startup_median=$(bench_median "${startups[@]}")
tiny_median=$(bench_median "${tiny_joins[@]}")
echo "Wine start-up and exit of a console program: $(rounds "${startups[@]}")(median $(secs "$startup_median") s)"
echo "the joiner re-assembling one byte (its fixed cost): $(rounds "${tiny_joins[@]}")(median" \
  "$(secs "$tiny_median") s, $(secs $((tiny_median - startup_median))) s more than the console program)"
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "peak memory: wine process max RSS $(cd "$WORK/parts" && bench_time_rss_kib env -u DISPLAY "$BENCH_WINE" "$PACKAGE") KiB"
rm -f "$WORK/parts/big.dat"
