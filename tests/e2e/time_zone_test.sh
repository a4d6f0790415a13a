#!/usr/bin/env bash
# A package split under UTC and joined under New York's time (TZ) restores the original's
# last-write time exactly: its record carries the time in UTC. The same package without its
# record (the earlier format: the trailer's DOS date, local time without a zone, 2-second steps)
# is joined under the same zone to show that the zone reached the joiner: that time comes back
# 4 or 5 hours off (the system converts local time with the bias in force at the join, daylight
# saving or not). Run by ctest in the 64-bit build (inside its Wine environment):
#   time_zone_test.sh path/to/sfv_split.exe path/to/Orvik.exe
set -uo pipefail
splitter=$1
joiner=$2
wine64=${WINE64:-/usr/lib/wine/wine64}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
winpath() { printf 'Z:%s' "${1//\//\\}"; }
# Last-write time in 100 ns units since 1970 (what a FILETIME holds, from another origin).
ticks() { stat -c %.7Y "$1" | tr -d .; }
# Starts a package in the folder under the given zone and ends it once it has rebuilt movie.bin
# and set its time (its final box would wait for a click). The display stays set: a Wine program
# started without one would leave the shared Wine environment without windows for later tests.
join_under() {
  local pid i
  (cd "$work" && exec env TZ="$1" "$wine64" "$2" >"$work/join.log" 2>&1) &
  pid=$!
  for i in $(seq 1 300); do
    [ -f "$work/movie.bin" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  sleep 1  # the time and attributes follow the rename at once
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  [ -f "$work/movie.bin" ]
}

cd "$work" || exit 1
head -c 250017 /dev/urandom >movie.bin
cp movie.bin original.bin
touch -d '2023-07-01 12:00:01.2345678 UTC' movie.bin
expected=$(ticks movie.bin)
TZ=UTC "$wine64" "$splitter" "$(winpath "$work/movie.bin")" "$(winpath "$work")\\" 100000 \
  "$(winpath "$joiner")" >split.log 2>&1 || { cat split.log; echo "FAIL: the split"; exit 1; }
[ -f movie_.exe ] || { echo "FAIL: no package"; exit 1; }
rm movie.bin

join_under America/New_York movie_.exe || fail "the join failed: $(cat join.log)"
cmp -s movie.bin original.bin || fail "the rebuilt file differs"
got=$(ticks movie.bin)
echo "original $expected, rebuilt under New York time $got (100 ns since 1970)"
[ "$got" = "$expected" ] || fail "the time is $(((got - expected) / 10000000)) s off"

# The package without its record: stub | list | trailer, the list offset moved back.
size=$(stat -c %s movie_.exe)
offset=$(od -An -t d4 -j $((size - 4)) -N 4 movie_.exe | tr -d ' ')
record=$((16 + 12 * 3 + 8 + 8 + 20))
stub=$((offset - record))
{ head -c "$stub" movie_.exe; tail -c +$((offset + 1)) movie_.exe | head -c $((size - offset - 4))
  printf "$(printf '\\%03o\\%03o\\%03o\\%03o' $((stub & 255)) $((stub >> 8 & 255)) \
    $((stub >> 16 & 255)) $((stub >> 24 & 255)))"; } >old_.exe
rm movie.bin
join_under America/New_York old_.exe || fail "the join without a record failed: $(cat join.log)"
cmp -s movie.bin original.bin || fail "the file rebuilt without a record differs"
off=$((($(ticks movie.bin) - expected) / 10000000))
echo "without the record: $off s off"
[ "$off" -ge $((4 * 3600 - 2)) ] && [ "$off" -le $((5 * 3600)) ] ||
  fail "without the record the time is $off s off, not 4 or 5 hours: the zone did not reach the joiner"

[ "$failures" = 0 ] && echo "PASS" && exit 0
exit 1
