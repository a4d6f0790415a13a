#!/usr/bin/env bash
# PAR2 volumes of 4 GiB-class parts (the largest FAT32 file, 4 GiB - 1 bytes: 4 slices of 1 GiB
# a part), written by Velkan's PAR2 writer as the split feeds it (bench/par2_bench.cpp, write
# mode), checked by par2cmdline: `par2 verify` accepts the set, and `par2 repair` rebuilds a
# missing 4 GiB part exactly. The parts are sparse files (zeros but for the last part and a few
# marked bytes), so the set takes little disk until the repair writes the part back. Natively;
# takes a few minutes and about 4 GiB of disk under $TMPDIR (default /tmp).
#   tests/e2e/par2_big_parts.sh
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
command -v par2 >/dev/null || { echo "SKIPPED: par2 (Debian package par2) is not installed"; exit 0; }
WORK=$(mktemp -d "${TMPDIR:-/tmp}/velkan-par2-big.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
g++ -O2 -std=c++17 -I"$ROOT" -I"$ROOT/common" "$ROOT/bench/par2_bench.cpp" \
  "$ROOT/splitter/engine/Par2Writer.cpp" -o "$WORK/par2_bench"
PART=$((4 * 1024 * 1024 * 1024 - 1))
mkdir "$WORK/set"
for i in 0 1; do
  truncate -s "$PART" "$WORK/set/movie.00$i"
  # A few bytes that differ in every slice, so that a wrong slice order or constant shows.
  for s in 0 1 2 3; do
    printf 'part %d slice %d' "$i" "$s" |
      dd of="$WORK/set/movie.00$i" bs=1 seek=$((s * 1024 * 1024 * 1024 + 12345)) conv=notrunc status=none
  done
done
head -c 100000 /dev/urandom >"$WORK/set/movie.002"
sha1sum "$WORK/set/movie.001" | cut -d' ' -f1 >"$WORK/part1.sha1"
"$WORK/par2_bench" "$WORK/set" write 2
cd "$WORK/set"
start=$(date +%s)
par2 verify -q ours.par2 >"$WORK/verify.log" 2>&1 || { cat "$WORK/verify.log"; echo "FAILED: par2 verify"; exit 1; }
echo "par2 verify of the intact set: ok ($(($(date +%s) - start)) s)"
rm movie.001
start=$(date +%s)
par2 repair -q ours.par2 >"$WORK/repair.log" 2>&1 || { cat "$WORK/repair.log"; echo "FAILED: par2 repair"; exit 1; }
[ "$(sha1sum movie.001 | cut -d' ' -f1)" = "$(cat "$WORK/part1.sha1")" ] || { echo "FAILED: the rebuilt part differs"; exit 1; }
echo "par2 repair of the missing 4 GiB part: rebuilt exactly ($(($(date +%s) - start)) s)"
echo "PASSED"
