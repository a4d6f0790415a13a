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
# Set BENCH_ROOT before sourcing, to the repository root.

. "$BENCH_ROOT/scripts/lib/wine-env.sh"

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
