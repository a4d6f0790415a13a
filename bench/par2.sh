#!/usr/bin/env bash
# PAR2 recovery volumes of 1 GiB in 100 MiB parts (by default), natively on tmpfs: Velkan's
# writer as the split feeds it, against `par2 create` of the same recovery from the same parts,
# and a plain read of the parts, interleaved (bench/par2_bench.cpp, built -Os as the splitter
# is). Prints every round, medians, spreads and ratios; never fails for being slow.
#   bench/par2.sh [ROUNDS] [MiB] [PART_MiB] [R...]   (default 3 rounds, 1024, 100, r = 1 2 4)
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
command -v par2 >/dev/null || { echo "par2 (Debian package par2) is needed" >&2; exit 1; }
BASE=/dev/shm
[ -w "$BASE" ] || BASE=${TMPDIR:-/tmp}
OUT=$(mktemp -d "$BASE/velkan-par2-bench.XXXXXX")
trap 'rm -rf "$OUT"' EXIT
g++ -Os -std=c++17 -Wall -Wextra -I"$ROOT" -I"$ROOT/common" "$ROOT/bench/par2_bench.cpp" \
  "$ROOT/splitter/engine/Par2Writer.cpp" -o "$OUT/par2_bench"
ROUNDS=${1:-3}
MIB=${2:-1024}
PART=${3:-100}
shift $(($# < 3 ? $# : 3))
[ $# -gt 0 ] || set -- 1 2 4
head -c $((MIB << 20)) /dev/urandom > "$OUT/movie"
(cd "$OUT" && split -b $((PART << 20)) -d -a 3 movie movie. && rm movie)
"$OUT/par2_bench" "$OUT" "$ROUNDS" "$@"
