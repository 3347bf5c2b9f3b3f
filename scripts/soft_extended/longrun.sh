#!/usr/bin/env bash
# The long run of the software extended real against the x87 unit (x86-64):
# 10^9 operand sets per operation by default, the groups of operations side by
# side, then the count and the mismatches of every operation (and of the
# decimal texts, a fiftieth as many). Builds the Release tests in build/.
#
# Usage: scripts/soft_extended/longrun.sh [sets per operation] [parallel jobs]
set -euo pipefail
cd "$(dirname "$0")/../.."
sets=${1:-1000000000}
jobs=${2:-8}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build -j "$jobs" --target SoftExtended_test SoftExtended_text_test > /dev/null

groups=(Remainder EveryOperator WholeNumbers AddAndSubtract Sign Classification ToIntegers BinaryFormats
  PowersOfTwo FromIntegers SquareRoot Multiply Divide Text)
start=$SECONDS
printf '%s\n' "${groups[@]}" | xargs -P "$jobs" -I{} bash -c '
  if [ "$1" = Text ]; then
    POLONAISE_SOFT_SETS=$2 build/tests/SoftExtended_text_test > "$3/$1.log" 2>&1 || echo "$1 FAILED" >> "$3/failed"
  else
    POLONAISE_SOFT_SETS=$2 build/tests/SoftExtended_test --gtest_filter="*.$1" > "$3/$1.log" 2>&1 || echo "$1 FAILED" >> "$3/failed"
  fi' _ {} "$sets" "$logs"

grep -h -E '^[a-z0-9 -]+ [0-9]+ (sets|texts|values), [0-9]+ mismatches' "$logs"/*.log
echo "soft_extended longrun: $sets sets per operation, $((SECONDS - start)) s"
if [ -f "$logs/failed" ]; then
  cat "$logs/failed"
  grep -h -A12 'Failure' "$logs"/*.log | head -100
  exit 1
fi
