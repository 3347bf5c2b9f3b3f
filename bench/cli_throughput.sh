#!/usr/bin/env bash
# Rows per second of polonaise-cli in batch mode: the initial expression with
# two values per row, over a generated file.
#   bench/cli_throughput.sh [BUILD_DIR] [ROWS]
set -euo pipefail
build=${1:-build}
rows=${2:-2000000}
cli="$build/app/cli/polonaise-cli"
data=$(mktemp)
trap 'rm -f "$data"' EXIT
awk -v n="$rows" 'BEGIN { srand(7); for (i = 0; i < n; i++) printf "%.6g %.6g\n", rand() * 100, 1 + rand() * 1000 }' > "$data"
for run in 1 2 3; do
  start=$(date +%s.%N)
  "$cli" "6 y 2 + 312 / - 12 +" "x y" < "$data" > /dev/null
  end=$(date +%s.%N)
  awk -v n="$rows" -v s="$start" -v e="$end" 'BEGIN { printf "run %d: %d rows in %.3f s, %.0f rows/s\n", '"$run"', n, e - s, n / (e - s) }'
done
