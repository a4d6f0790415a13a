#!/usr/bin/env bash
# The headers of this build's Velkan.exe and Orvik.exe pass pe_check; each fixture, built with one
# fault, fails it with that fault named. The joiner is still linked at a fixed base (see
# joiner/CMakeLists.txt): its missing random base is reported as known, every other rule holds.
#   pe_headers_test.sh PE_CHECK BITS VELKAN ORVIK [FIXTURE "EXPECTED FAULT"]...
set -uo pipefail
check=$1 bits=$2 velkan=$3 orvik=$4
shift 4
status=0
if ! "$check" "--$bits" "$velkan" --fixed-base "$orvik"; then
  echo "FAILED: the programs are not hardened"
  status=1
fi
while [ $# -ge 2 ]; do
  fixture=$1 expected=$2
  shift 2
  if out=$("$check" "--$bits" "$fixture"); then
    echo "FAILED: $fixture passed, expected: $expected"
    status=1
  elif ! grep -qF -- "$expected" <<<"$out"; then
    echo "FAILED: $fixture: expected \"$expected\", got:"
    echo "$out"
    status=1
  else
    echo "refused as expected: $(grep -F -- "$expected" <<<"$out")"
  fi
done
exit "$status"
