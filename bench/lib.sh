# Shared helpers of the bench/*.sh scripts (sourced). Generic: nothing here knows split or join.
#   bench_build DIR TARGET...        configure the 64-bit Windows build in DIR (release flags,
#                                    no tests) and build the targets
#   bench_wine_start DIR / bench_wine_stop
#                                    a private Wine prefix under DIR on a private Xvfb, warmed
#   bench_random_file PATH MIB       PATH filled with MIB mebibytes of random bytes
#   bench_winpath PATH               the Wine (Z:) form of an absolute Linux path
#   bench_now_ns                     monotonic-enough wall clock in nanoseconds
#   bench_median N...                median of integers
#   bench_mbps BYTES NS              MB/s (10^6 bytes per second), one decimal
#   bench_ratio A B                  A / B, two decimals
#   bench_time_rss_kib CMD...        runs CMD (output to files, not pipes) and prints its peak
#                                    resident set in KiB (the largest process of its tree)
#   bench_need PROGRAM PACKAGE       installs the Debian PACKAGE when PROGRAM (a path or a name)
#                                    is missing, or stops with a line naming the package
#   bench_need_room DIR MIB          stops with a line unless DIR has MIB mebibytes free (and the
#                                    memory for them when DIR is a tmpfs)
#   bench_timed CMD...               runs CMD; prints "<wall ns> <CPU seconds, user + system>"
#   bench_summary NAME BYTES NS...   "NAME: fastest ..., median ..., slowest ... s (MB/s)"
#   bench_rounds ROUNDS              ROUNDS interleaved rounds of the contestants named in NAMES
#                                    (round r starts with contestant r - 1): run_one I (which
#                                    sets RUN_NS and RUN_CPU), then bench_after_run I when the
#                                    script has one (it may set RUN_NOTE, more text for the
#                                    round's line); adds the figures to the caller's associative
#                                    arrays NS and CPU (space-separated) and prints each round
#   bench_measure ROUNDS BYTES CHECK a warm-up round (run_one I, then CHECK I, for each
#                                    contestant), then bench_rounds ROUNDS and bench_summaries
#                                    BYTES into fresh global NS, CPU, MEDIAN and MEDIAN_CPU
#   bench_summaries BYTES            after bench_rounds: for each contestant its bench_summary
#                                    and median CPU seconds, then bench_after_summary I when the
#                                    script has one; sets the caller's MEDIAN[I] (wall, ns) and
#                                    MEDIAN_CPU[I] (seconds)
#   BENCH_WINE                       the loader for the 64-bit drivers and packages: Wine's
#                                    64-bit loader itself where there is one (the `wine` command
#                                    starts the 32-bit loader first when 32-bit Wine is
#                                    installed, which here runs under an emulator and adds
#                                    seconds of wall time and CPU to every program's figures)
# Set BENCH_ROOT before sourcing, to the repository root.

. "$BENCH_ROOT/scripts/lib/wine-env.sh"

BENCH_WINE=wine
[ -x /usr/lib/wine/wine64 ] && BENCH_WINE=/usr/lib/wine/wine64

bench_build() {
  local dir=$1
  shift
  cmake -S "$BENCH_ROOT" -B "$dir" \
    -DCMAKE_TOOLCHAIN_FILE="$BENCH_ROOT/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=MinSizeRel -DVELKAN_TESTS=OFF >"$dir.configure.log" 2>&1 ||
    { cat "$dir.configure.log"; return 1; }
  cmake --build "$dir" -j2 --target "$@" >"$dir.build.log" 2>&1 ||
    { tail -40 "$dir.build.log"; return 1; }
}

bench_wine_start() { wine_env_start "$1"; }
bench_wine_stop() { wine_env_stop; }

bench_random_file() {
  head -c "$(($2 * 1024 * 1024))" /dev/urandom >"$1"
}

bench_winpath() {
  printf 'Z:%s' "${1//\//\\}"
}

bench_now_ns() { date +%s%N; }

bench_median() {
  printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

# The median of real numbers (CPU seconds, say).
bench_median_real() {
  printf '%s\n' "$@" | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

bench_mbps() {
  awk -v b="$1" -v ns="$2" 'BEGIN { printf "%.1f", (ns > 0 ? b / 1e6 / (ns / 1e9) : 0) }'
}

bench_ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'
}

bench_time_rss_kib() {
  local out
  out=$(mktemp)
  /usr/bin/time -f '%M' -o "$out" "$@" >/dev/null 2>&1 </dev/null || true
  tail -1 "$out"
  rm -f "$out"
}

bench_need() {
  local program=$1 package=$2
  if [ -x "$program" ] || command -v "$program" >/dev/null 2>&1; then return 0; fi
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null 2>&1; then
    echo "installing the Debian package $package (for $program) ..."
    apt-get install -y --no-install-recommends "$package" >/dev/null 2>&1 ||
      { apt-get update >/dev/null 2>&1 && apt-get install -y --no-install-recommends "$package" >/dev/null 2>&1; } || true
  fi
  if [ -x "$program" ] || command -v "$program" >/dev/null 2>&1; then return 0; fi
  echo "this benchmark needs $program: install the Debian package $package (apt-get install $package)" >&2
  exit 1
}

bench_need_room() {
  local dir=$1 mib=$2 free_kib mem_kib
  free_kib=$(df -Pk "$dir" | awk 'NR == 2 { print $4 }')
  if [ "$free_kib" -lt $((mib * 1024)) ]; then
    echo "this benchmark needs $mib MiB free in $dir; it has $((free_kib / 1024)) MiB" >&2
    exit 1
  fi
  # A tmpfs holds its files in memory: they must fit beside what the machine is using.
  if [ "$(df -P --output=fstype "$dir" 2>/dev/null | tail -1)" = tmpfs ] ||
     [ "$(stat -f -c %T "$dir")" = tmpfs ]; then
    mem_kib=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo)
    if [ "$mem_kib" -lt $((mib * 1024 + 512 * 1024)) ]; then
      echo "this benchmark needs $mib MiB of memory for its files in $dir (and 512 MiB more);" \
        "$((mem_kib / 1024)) MiB are available" >&2
      exit 1
    fi
  fi
}

bench_timed() {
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

bench_summary() {
  local name=$1 bytes=$2
  shift 2
  local sorted
  sorted=($(printf '%s\n' "$@" | sort -n))
  local fastest=${sorted[0]} slowest=${sorted[-1]} median
  median=$(bench_median "$@")
  printf '%s: fastest %s s, median %s s (%s MB/s), slowest %s s\n' "$name" \
    "$(awk -v n="$fastest" 'BEGIN { printf "%.3f", n / 1e9 }')" \
    "$(awk -v n="$median" 'BEGIN { printf "%.3f", n / 1e9 }')" "$(bench_mbps "$bytes" "$median")" \
    "$(awk -v n="$slowest" 'BEGIN { printf "%.3f", n / 1e9 }')"
}

bench_rounds() {
  local round s i k=${#NAMES[@]} line
  for round in $(seq 1 "$1"); do
    line="round $round:"
    for s in $(seq 0 $((k - 1))); do
      i=$(((round - 1 + s) % k))
      RUN_NOTE=
      run_one "$i"
      if declare -F bench_after_run >/dev/null; then bench_after_run "$i"; fi
      NS[$i]="${NS[$i]:-} $RUN_NS"
      CPU[$i]="${CPU[$i]:-} $RUN_CPU"
      line+=$(printf ' %s %.3f s (%s s CPU%s);' "${NAMES[$i]}" \
        "$(awk -v n="$RUN_NS" 'BEGIN { print n / 1e9 }')" "$RUN_CPU" "$RUN_NOTE")
    done
    echo "$line"
  done
}

bench_summaries() {
  local bytes=$1 i
  for i in "${!NAMES[@]}"; do
    # shellcheck disable=SC2086
    bench_summary "${NAMES[$i]}" "$bytes" ${NS[$i]}
    # shellcheck disable=SC2086
    MEDIAN[$i]=$(bench_median ${NS[$i]})
    # shellcheck disable=SC2086
    MEDIAN_CPU[$i]=$(bench_median_real ${CPU[$i]})
    echo "  CPU seconds (median) ${MEDIAN_CPU[$i]}"
    if declare -F bench_after_summary >/dev/null; then bench_after_summary "$i"; fi
  done
}

bench_measure() {
  local rounds=$1 bytes=$2 check=$3 i
  # Warm-up of each (page cache, Wine's libraries), and a check of what each produced.
  for i in "${!NAMES[@]}"; do
    run_one "$i"
    "$check" "$i"
  done
  echo "warm-up round: every contestant's result checked"
  unset NS CPU MEDIAN MEDIAN_CPU
  declare -gA NS=() CPU=() MEDIAN=() MEDIAN_CPU=()
  bench_rounds "$rounds"
  bench_summaries "$bytes"
}
