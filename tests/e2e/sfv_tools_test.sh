#!/usr/bin/env bash
# The checksum file Velkan writes, read by two independent SFV tools of the host: rhash -c and
# cksfv -f accept a whole set and both report a damaged part by name. A set with a Greek name
# (UTF-8 with a byte-order mark) is checked with rhash, which reads the mark; cksfv does not,
# which is shown, not hidden. Run by ctest in the 64-bit build (inside its Wine environment):
#   sfv_tools_test.sh path/to/sfv_split.exe
set -uo pipefail
splitter=$1
command -v rhash >/dev/null && command -v cksfv >/dev/null ||
  { echo "rhash and cksfv are needed (scripts/setup installs them)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# The Windows form of a Linux path (Wine's Z: drive is the root).
winpath() { printf 'Z:%s' "${1//\//\\}"; }

# Splits $1 (a file in $work) into parts of $2 bytes beside it.
split_set() {
  "${WINE64:-/usr/lib/wine/wine64}" "$splitter" "$(winpath "$work/$1")" "$(winpath "$work")\\" "$2" \
    >"$work/split.log" 2>&1 || { cat "$work/split.log"; return 1; }
}

# Flips one byte in the middle of a file.
damage() {
  local size byte
  size=$(stat -c %s "$1")
  byte=$(dd if="$1" bs=1 skip=$((size / 2)) count=1 2>/dev/null | od -An -tu1 | tr -d ' ')
  printf "$(printf '\\%03o' $(((byte + 1) % 256)))" |
    dd of="$1" bs=1 seek=$((size / 2)) conv=notrunc 2>/dev/null
}

cd "$work" || exit 1
head -c 250017 /dev/urandom >movie.bin
split_set movie.bin 100000 || { echo "FAIL: the split"; exit 1; }
[ -f movie.sfv ] || { echo "FAIL: no movie.sfv"; exit 1; }
echo "--- movie.sfv:"; cat -A movie.sfv | head -5

rhash -c movie.sfv >rhash.log 2>&1 || fail "rhash -c rejects a whole set: $(cat rhash.log)"
cksfv -f movie.sfv >cksfv.log 2>&1 || fail "cksfv -f rejects a whole set: $(cat cksfv.log)"
# Both checked every part (not an empty list read as fine).
for part in movie.000 movie.001 movie.002; do
  grep -q "$part" rhash.log || fail "rhash did not check $part: $(cat rhash.log)"
  grep -q "$part" cksfv.log || fail "cksfv did not check $part: $(cat cksfv.log)"
done

damage movie.001
if rhash -c movie.sfv >rhash.log 2>&1; then fail "rhash -c accepts a damaged part"; fi
grep -E "movie\.001.*ERR" rhash.log >/dev/null || fail "rhash does not name movie.001: $(cat rhash.log)"
if cksfv -f movie.sfv >cksfv.log 2>&1; then fail "cksfv -f accepts a damaged part"; fi
grep -E "movie\.001.*(different|BAD|bad)" cksfv.log >/dev/null ||
  fail "cksfv does not name movie.001: $(cat cksfv.log)"
echo "--- a damaged movie.001:"; cat rhash.log cksfv.log

# A name beyond ASCII: UTF-8 with a byte-order mark.
greek=$'\xce\xb1\xce\xb2\xce\xb3.bin'
head -c 30000 /dev/urandom >"$greek"
split_set "$greek" 10000 || { echo "FAIL: the split of the Greek name"; exit 1; }
sfv=$'\xce\xb1\xce\xb2\xce\xb3.sfv'
[ "$(head -c 3 "$sfv" | od -An -tx1 | tr -d ' ')" = efbbbf ] || fail "no byte-order mark"
rhash -c "$sfv" >rhash.log 2>&1 || fail "rhash -c rejects the UTF-8 list: $(cat rhash.log)"
grep -q $'\xce\xb1\xce\xb2\xce\xb3.002' rhash.log || fail "rhash did not check the last part"
damage $'\xce\xb1\xce\xb2\xce\xb3.000'
if rhash -c "$sfv" >rhash.log 2>&1; then fail "rhash -c accepts a damaged part (UTF-8)"; fi
echo "--- cksfv with the byte-order mark (it takes the mark for part of a name):"
cksfv -f "$sfv" 2>&1 | head -5

[ "$failures" -eq 0 ] && echo "PASSED" || { echo "$failures failures"; exit 1; }
