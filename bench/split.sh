#!/usr/bin/env bash
# Split benchmark: the engine's split job (under Wine), which computes every part's CRC-32 for
# the joiner package's integrity record as it splits, against `split -b` (native) and "plain",
# the simplest single-thread split computing each part's CRC-32 under Wine
# (bench/plain_split.cpp: no checks, record or re-assembler), on tmpfs, in
# interleaved rounds (each round starts with the next program), for a 100 MiB and a 1 GiB file
# in 100 MiB parts. Prints every round, then for each program the fastest, median and slowest
# round and the median CPU seconds (user + system), the median ratio, and peak memory. The
# engine's time is the wall time of the whole Wine run (its start-up, about 50 ms for this
# driver, included); the time inside the program (what a split costs in Velkan, already
# running) is printed beside it. Reports figures; never fails for being slow.
#   bench/split.sh [ROUNDS [REFERENCE_EXE]]      (default 5 rounds)
# REFERENCE_EXE: another split_bench.exe (of another commit, say), timed in the same rounds as
# "reference".
# Targets (1 GiB): the engine's median <= 0.9 x split -b's; its slowest round <= 1.5 x its median.
# Then the recovery parts: the engine's split of the 1 GiB file with r = 1 and r = 4 recovery
# parts against the same split with r = 0, in interleaved rounds of their own (targets: r = 1
# <= 1.5 x, r = 4 <= 3 x r = 0's median). SPLIT_BENCH_SECTIONS=recovery runs only that part,
# =plain only the first.
set -euo pipefail
BENCH_ROOT=$(cd "$(dirname "$0")/.." && pwd)
. "$BENCH_ROOT/bench/lib.sh"

ROUNDS=${1:-5}
REFERENCE=${2:-}
PART_MIB=100
BUILD="$BENCH_ROOT/build/bench"
WORK=/dev/shm/velkan-bench-split.$$

bench_need /usr/bin/time time
bench_need split coreutils
# The 1 GiB source, one set of parts at a time (and 4 recovery parts), and some slack.
bench_need_room /dev/shm $((2 * 1024 + 256 + 4 * PART_MIB))
if [ -n "$REFERENCE" ] && [ ! -f "$REFERENCE" ]; then
  echo "no reference program at $REFERENCE" >&2
  exit 1
fi

cleanup() {
  bench_wine_stop
  rm -rf "$WORK"
}
trap cleanup EXIT

echo "building split_bench (MinSizeRel, 64-bit) in build/bench ..."
mkdir -p "$BUILD"
bench_build "$BUILD" split_bench plain_split
EXE="$BUILD/bin/split_bench.exe"

bench_wine_start "$BUILD"
mkdir -p "$WORK/parts"


# Runs a split_bench.exe once (with $2 recovery parts, default 0): sets RUN_NS, RUN_CPU, RUN_MS
# (inside the program), RUN_PEAK (its peak working set, bytes).
run_engine() {
  local exe=$1 recovery=${2:-0} out="$WORK/engine.out" figures status parts
  rm -f "$WORK"/parts/*
  # Its own verdict is its first word ("ok"), whatever the exit code Wine passes on.
  figures=$(bench_timed sh -c '"$0" "$1" "$2" "$3" "$4" "$5" >"$6" 2>"$6.err"; echo $? >"$6.rc"; exit 0' "$BENCH_WINE" "$exe" \
    "$(bench_winpath "$SRC")" "$(bench_winpath "$WORK/parts")\\" $((PART_MIB * 1024 * 1024)) "$recovery" "$out")
  read -r RUN_NS RUN_CPU <<<"$figures"
  status=
  read -r status RUN_MS parts RUN_PEAK < <(tr -d '\r' <"$out") || true
  if [ "$status" != ok ]; then
    echo "engine run failed: $(cat "$out" "$out.err")" >&2
    exit 1
  fi
  if [ "$(cat "$out.rc")" != 0 ]; then
    echo "(note: $exe said ok but exited with code $(cat "$out.rc"))" >&2
  fi
}

run_split() {
  local figures
  rm -f "$WORK"/parts/*
  figures=$(bench_timed split -b "${PART_MIB}M" -a 3 -d "$SRC" "$WORK/parts/part.")
  read -r RUN_NS RUN_CPU <<<"$figures"
  RUN_MS=
}

# The simplest single-thread split computing each part's CRC-32 under Wine (bench/plain_split.cpp),
# for what the engine's checks and safety cost beside it.
run_plain() {
  local figures
  rm -f "$WORK"/parts/*
  figures=$(bench_timed "$BENCH_WINE" "$BUILD/bin/plain_split.exe" "$(bench_winpath "$SRC")" \
    "$(bench_winpath "$WORK/parts")\\part." $((PART_MIB * 1024 * 1024)))
  read -r RUN_NS RUN_CPU <<<"$figures"
  RUN_MS=
}

NAMES=(engine "split -b" plain)
[ -n "$REFERENCE" ] && NAMES+=(reference)
run_one() {
  case "$1" in
    0) run_engine "$EXE" ;;
    1) run_split ;;
    2) run_plain ;;
    3) run_engine "$REFERENCE" ;;
  esac
}

# The figures inside the program, of the runs that have them (the engine's).
bench_after_run() {
  if [ -n "$RUN_MS" ]; then
    INNER[$1]="${INNER[$1]:-} $(awk -v m="$RUN_MS" 'BEGIN { printf "%.0f", m * 1e6 }')"
    PEAKS[$1]="${PEAKS[$1]:-} $RUN_PEAK"
    RUN_NOTE=", $RUN_MS ms in program"
  fi
}

# The figures inside the program under the contestant's summary.
bench_after_summary() {
  if [ -n "${INNER[$1]:-}" ]; then
    # shellcheck disable=SC2086
    echo "  inside the program: median $(bench_mbps "$BYTES" "$(bench_median ${INNER[$1]})") MB/s," \
      "peak working set $(($(bench_median ${PEAKS[$1]}) / 1024)) KiB (GetProcessMemoryInfo)"
  fi
}

# The parts left by the run of contestant $1, joined, against the source.
check_parts() {
  cat "$WORK"/parts/* | cmp -s - "$SRC" || { echo "the parts of ${NAMES[$1]} differ from the source" >&2; exit 1; }
}

SECTIONS=${SPLIT_BENCH_SECTIONS:-plain recovery}
for MIB in 100 1024; do
  case " $SECTIONS " in *" plain "*) ;; *) break ;; esac
  SRC="$WORK/src.bin"
  bench_random_file "$SRC" "$MIB"
  BYTES=$((MIB * 1024 * 1024))
  echo
  echo "== $MIB MiB file, ${PART_MIB} MiB parts, $ROUNDS interleaved rounds (tmpfs) =="
  echo "machine: $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
  unset INNER PEAKS
  declare -A INNER=() PEAKS=()
  bench_measure "$ROUNDS" "$BYTES" check_parts
  # shellcheck disable=SC2086
  engine_slowest=$(printf '%s\n' ${NS[0]} | sort -n | tail -1)
  # shellcheck disable=SC2086
  echo "median ratio engine/split -b: $(bench_ratio "${MEDIAN[0]}" "${MEDIAN[1]}") wall, Wine start-up" \
    "included; $(bench_ratio "$(bench_median ${INNER[0]})" "${MEDIAN[1]}") inside the program  (target <= 0.90)"
  echo "median ratio plain/split -b: $(bench_ratio "${MEDIAN[2]}" "${MEDIAN[1]}"); engine/plain: $(bench_ratio "${MEDIAN[0]}" "${MEDIAN[2]}")"
  echo "engine's slowest round / its median: $(bench_ratio "$engine_slowest" "${MEDIAN[0]}")  (target <= 1.50)"
  if [ -n "$REFERENCE" ]; then
    echo "median ratio engine/reference: $(bench_ratio "${MEDIAN[0]}" "${MEDIAN[3]}")"
  fi
  # Peak resident set of the whole Wine run and of split -b, from /usr/bin/time.
  rm -f "$WORK"/parts/*
  ENGINE_RSS=$(bench_time_rss_kib "$BENCH_WINE" "$EXE" "$(bench_winpath "$SRC")" "$(bench_winpath "$WORK/parts")\\" $((PART_MIB * 1024 * 1024)))
  rm -f "$WORK"/parts/*
  SPLIT_RSS=$(bench_time_rss_kib split -b "${PART_MIB}M" -a 3 -d "$SRC" "$WORK/parts/part.")
  echo "peak memory: engine wine process max RSS ${ENGINE_RSS} KiB; split -b max RSS ${SPLIT_RSS} KiB"
  rm -f "$SRC" "$WORK"/parts/*
done
# ---- Recovery parts: r = 0, 1 and 4 of the same split, interleaved ----
check_recovery() {
  local r=${RS[$1]} n
  cat "$WORK"/parts/src.[0-9][0-9][0-9] | cmp -s - "$SRC" ||
    { echo "the parts with r = $r differ from the source" >&2; exit 1; }
  n=$(find "$WORK/parts" -name 'src.rec*' | wc -l)
  [ "$n" = "$r" ] || { echo "r = $r wrote $n recovery parts" >&2; exit 1; }
}
if [[ " $SECTIONS " == *" recovery "* ]]; then
  MIB=1024
  SRC="$WORK/src.bin"
  bench_random_file "$SRC" "$MIB"
  BYTES=$((MIB * 1024 * 1024))
  RS=(0 1 4)
  echo
  echo "== recovery parts: $MIB MiB file, ${PART_MIB} MiB parts, r = ${RS[*]}, $ROUNDS interleaved rounds (tmpfs) =="
  echo "machine: $(nproc) processors, load average $(cut -d' ' -f1-3 /proc/loadavg)"
  NAMES=("r=${RS[0]}" "r=${RS[1]}" "r=${RS[2]}")
  run_one() { run_engine "$EXE" "${RS[$1]}"; }
  unset INNER PEAKS
  declare -A INNER=() PEAKS=() INNER_MEDIAN=()
  bench_measure "$ROUNDS" "$BYTES" check_recovery
  # The ratios of the time inside the program (a split in Velkan, already running).
  for i in 0 1 2; do
    # shellcheck disable=SC2086
    INNER_MEDIAN[$i]=$(bench_median ${INNER[$i]})
  done
  echo "median ratio inside the program r=1/r=0: $(bench_ratio "${INNER_MEDIAN[1]}" "${INNER_MEDIAN[0]}")  (target <= 1.50)"
  echo "median ratio inside the program r=4/r=0: $(bench_ratio "${INNER_MEDIAN[2]}" "${INNER_MEDIAN[0]}")  (target <= 3.00)"
  # shellcheck disable=SC2086
  echo "median ratio wall (Wine start-up included) r=1/r=0: $(bench_ratio "${MEDIAN[1]}" "${MEDIAN[0]}"); r=4/r=0: $(bench_ratio "${MEDIAN[2]}" "${MEDIAN[0]}")"
  rm -f "$SRC" "$WORK"/parts/*
  unset NS CPU INNER PEAKS MEDIAN MEDIAN_CPU INNER_MEDIAN
fi
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
