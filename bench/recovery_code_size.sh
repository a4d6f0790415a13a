#!/usr/bin/env bash
# Code size of the rebuilding side of the recovery code (common/recovery_code.h) as the joiner
# would carry it: bench/recovery_size_probe.cpp compiled with the joiner's compiler flags, for
# both Windows targets: as Velkan compiles it (full: AVX2, SSSE3 and the portable method with its
# table), as the joiner would (compact: SSSE3 and the plain portable method) and the plain
# portable method alone; and the same for the rebuild from PAR2 volumes (bench/par2_size_probe.cpp:
# PAR2's constants and the solver with row exchanges). Prints the bytes of code and of constant
# data of each object (the probe's own calls included).
#   bench/recovery_code_size.sh
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT
# The joiner's flags (joiner/CMakeLists.txt), with -Os beside its -Oz.
FLAGS="-fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-unwind-tables
  -fno-stack-protector -fno-ident -fno-function-sections -fno-tree-loop-distribute-patterns
  -fno-data-sections -malign-data=abi -fno-weak -std=c++17"
printf '%-6s %-8s %-4s %-9s %8s %8s\n' code target opt method text rdata
for probe in recovery par2; do
for target in i686 x86_64; do
  extra="-mincoming-stack-boundary=4 -mcmodel=small"
  [ $target = i686 ] && extra="-mpreferred-stack-boundary=2"
  for opt in -Oz -Os; do
    for method in full compact portable; do
      defs=""
      [ $method = compact ] && defs="-DRECOVERY_COMPACT"
      [ $method = portable ] && defs="-DRECOVERY_COMPACT -DRECOVERY_SCALAR_ONLY"
      obj="$OUT/$probe$target$opt$method.o"
      $target-w64-mingw32-g++ $opt $FLAGS $extra $defs -I"$ROOT/common" -c \
        "$ROOT/bench/${probe}_size_probe.cpp" -o "$obj"
      text=$($target-w64-mingw32-size -A "$obj" | awk '$1 == ".text" {print $2}')
      rdata=$($target-w64-mingw32-size -A "$obj" | awk '$1 ~ /^\.rdata/ {s += $2} END {print s + 0}')
      printf '%-6s %-8s %-4s %-9s %8s %8s\n' ${probe/recovery/cauchy} $target $opt $method \
        "$text" "$rdata"
    done
  done
done
done
